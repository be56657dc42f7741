// The image list's "&Open" of 1, 9 and 36 stored stills (written by the capture path, JPEG at the still quality)
// at 640x480 and 1920x1080, from the files to the painted cells: the rows' files become the viewer's images
// (LoadViewerImages, what Open runs) and a viewer of the window's size, tiled to show every one of them, paints
// them, at zoom 1 and stretched to fit. Against plain libjpeg-turbo decoding the same files to RGB in the same
// run: each file read, its JPEG stream found, decoded. Rounds alternate, so a busy machine slows both alike; each
// line gives the median times, the median and worst ratio of the rounds and the peak memory so far.
#include "BenchStats.h"
#include "StoredStills.h"
#include "images/ops/LoadViewerImages.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <turbojpeg.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 11;
const QSize kViewer(601, 728);

// What a plain decoder does with a stored still: the file read, the JPEG stream found after the pixel data's
// tag, decoded to RGB.
void plainDecode(tjhandle decoder, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray bytes = file.readAll();
    const qsizetype pixelData = bytes.lastIndexOf(QByteArray("\xE0\x7F\x10\x00", 4));
    const qsizetype start = bytes.indexOf(QByteArray("\xFF\xD8\xFF", 3), pixelData);
    const auto* jpeg = reinterpret_cast<const unsigned char*>(bytes.constData() + start);
    const unsigned long size = static_cast<unsigned long>(bytes.size() - start);
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (pixelData < 0 || start < 0
        || tjDecompressHeader3(decoder, jpeg, size, &width, &height, &subsampling, &colours) != 0) {
        std::fprintf(stderr, "no JPEG stream in %s\n", qPrintable(path));
        std::exit(1);
    }
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    if (tjDecompress2(decoder, jpeg, size, rgb.data(), width, 0, height, TJPF_RGB, 0) != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), tjGetErrorStr2(decoder));
        std::exit(1);
    }
}

double millis(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Rows and columns that show every image, as square as the count allows.
int tilesFor(int count)
{
    return int(std::ceil(std::sqrt(double(count))));
}

void openLine(const std::vector<ImageListFile>& rows, QSize size, bool stretch)
{
    const int count = int(rows.size());
    ViewerImages images;
    DicomViewer viewer(images);
    viewer.resize(kViewer);
    viewer.setTiling(tilesFor(count), tilesFor(count));
    QImage target(kViewer, QImage::Format_RGB32);
    tjhandle decoder = tjInitDecompress();

    const auto open = [&] {
        const QStringList problems = LoadViewerImages(images, rows);
        if (!problems.isEmpty() || images.Count() != count) {
            std::fprintf(stderr, "%s\n", qPrintable(problems.join(QLatin1Char('\n'))));
            std::exit(1);
        }
        if (stretch)
            for (const auto& image : images)
                image->display.StretchToFit = true;
        viewer.render(&target);
    };
    const auto decode = [&] {
        for (const ImageListFile& row : rows)
            plainDecode(decoder, row.path);
    };
    // One of each to warm up; a round's images are closed after it is timed, as closing the viewer drops them.
    open();
    images.Clear();
    decode();
    std::vector<double> ours, plain, ratios;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(millis(open));
        images.Clear();
        plain.push_back(millis(decode));
        ratios.push_back(ours.back() / plain.back());
    }
    tjDestroy(decoder);
    std::printf("  %2d still(s) %dx%d, %-16s %8.2f ms, libjpeg-turbo %8.2f ms, ratio %5.2f, worst %5.2f%s, peak %ld MB\n",
        count, size.width(), size.height(), stretch ? "stretched to fit" : "zoom 1", median(ours), median(plain),
        median(ratios), *std::max_element(ratios.begin(), ratios.end()),
        size.width() == 1920 ? " (target <= 2.0)" : "", peakKilobytes() / 1024);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Open of stored stills into a %dx%d viewer, against plain libjpeg-turbo decoding:\n", kViewer.width(),
        kViewer.height());
    for (const QSize size : {QSize(640, 480), QSize(1920, 1080)}) {
        QTemporaryDir folder;
        const std::vector<ImageListFile> all = writeStills(folder.path(), size, 36);
        for (const int count : {1, 9, 36}) {
            const std::vector<ImageListFile> rows(all.begin(), all.begin() + count);
            for (const bool stretch : {false, true})
                openLine(rows, size, stretch);
        }
    }
    return 0;
}
