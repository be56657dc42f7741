// Redraw of a 3 x 3 page of the viewer after a window change, against DCMTK rendering the same images itself
// (DicomImage::getOutputData) in the same run. Rounds of the two alternate and medians are compared, so that a
// busy machine slows both alike. Also shows a redraw after the cells change size, which rescales every image, and
// drags of 60 steps: a window-level drag over the whole page and a zoom drag on one image, as redraws per second
// against DCMTK rendering the same area (setWindow, or createScaledImage of the cell's part, then getOutputData).
#include "platform/DicomImage.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <functional>
#include <vector>

namespace {

constexpr int kPage = 9;
constexpr int kRounds = 101;

std::unique_ptr<platform::DicomImage> makeImage(int columns, int rows, bool colour, int seed, int bits = 16)
{
    auto image = std::make_unique<platform::DicomImage>();
    DcmDataset* ds = image->fileFormat().getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertUint16(DCM_Rows, Uint16(rows));
    ds->putAndInsertUint16(DCM_Columns, Uint16(columns));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, colour ? 3 : 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, colour ? "RGB" : "MONOCHROME2");
    const bool bytes = colour || bits == 8;
    ds->putAndInsertUint16(DCM_BitsAllocated, bytes ? 8 : 16);
    ds->putAndInsertUint16(DCM_BitsStored, bytes ? 8 : 12);
    ds->putAndInsertUint16(DCM_HighBit, bytes ? 7 : 11);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (bytes && !colour) {
        std::vector<Uint8> px(size_t(columns) * rows);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = Uint8((i * 5 + size_t(seed) * 97 + i / 1021) & 0xff);
        ds->putAndInsertUint8Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    } else if (colour) {
        ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
        std::vector<Uint8> px(size_t(columns) * rows * 3);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = Uint8((i * 7 + size_t(seed) * 31 + i / 3071) & 0xff);
        ds->putAndInsertUint8Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    } else {
        std::vector<Uint16> px(size_t(columns) * rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                px[size_t(y) * columns + x] = Uint16((x * 5 + y * 3 + seed * 97) % 4096);
        ds->putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    }
    return image;
}

double millis(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Median times of the two, measured in alternating rounds after one round to warm up.
std::pair<double, double> compare(const std::function<void(int)>& ours, const std::function<void(int)>& toolkit)
{
    ours(-1);
    toolkit(-1);
    std::vector<double> a, b;
    for (int round = 0; round < kRounds; ++round) {
        a.push_back(millis([&] { ours(round); }));
        b.push_back(millis([&] { toolkit(round); }));
    }
    return {median(a), median(b)};
}

constexpr int kDragSteps = 60;

// Redraws per second of ours and of DCMTK over a drag, taking for each the median of alternating rounds.
void dragLine(const char* what, const std::function<void(int)>& ours, const std::function<void(int)>& toolkit)
{
    constexpr int kDrags = 7;
    const auto times = [&] {
        std::vector<double> a, b;
        for (int drag = 0; drag <= kDrags; ++drag) {
            const double oursMs = millis([&] {
                for (int step = 0; step < kDragSteps; ++step)
                    ours(step);
            });
            const double toolkitMs = millis([&] {
                for (int step = 0; step < kDragSteps; ++step)
                    toolkit(step);
            });
            if (drag > 0) { // the first drag warms up
                a.push_back(oursMs);
                b.push_back(toolkitMs);
            }
        }
        return std::pair(median(a), median(b));
    }();
    const double oursRate = kDragSteps * 1000 / times.first, toolkitRate = kDragSteps * 1000 / times.second;
    std::printf("  %s drag of %d steps: %8.1f redraws/s, DCMTK %8.1f/s, ratio %.2f (target >= 1.0)\n", what,
                kDragSteps, oursRate, toolkitRate, oursRate / toolkitRate);
}

// The window-level drag over a 3 x 3 page and the zoom drag on its first image, in a viewer of the window's size.
void drags(const char* name, int columns, int rows, int bits)
{
    std::vector<std::unique_ptr<platform::DicomImage>> files;
    std::vector<std::unique_ptr<DicomImage>> dcmtk;
    DicomViewer viewer;
    viewer.setTiling(3, 3);
    viewer.resize(601, 728);
    for (int i = 0; i < kPage; ++i) {
        files.push_back(makeImage(columns, rows, false, i, bits));
        dcmtk.push_back(std::make_unique<DicomImage>(&files.back()->fileFormat(), EXS_LittleEndianExplicit));
        QString error;
        viewer.Images().Add(ViewerImage::fromImage(makeImage(columns, rows, false, i, bits), &error));
    }
    QImage target(viewer.size(), QImage::Format_RGB32);
    const double base = bits == 8 ? 128 : 2048;
    std::printf("%s, 3x3 in a 601x728 viewer:\n", name);

    // Each step of the level drag windows every image of the page anew.
    volatile unsigned sink = 0;
    dragLine(
        "window level", [&](int step) {
            for (const auto& image : viewer.Images())
                image->display.WindowLevel = base + step;
            viewer.render(&target);
        },
        [&](int step) {
            for (auto& image : dcmtk) {
                image->setWindow(base + step, base);
                sink = sink + static_cast<const Uint8*>(image->getOutputData(8))[0];
            }
        });

    // Each step of the zoom drag draws the first image at a new zoom in its cell; DCMTK scales the part the cell
    // shows.
    const QSize cell = viewer.cellRect(0).size();
    const auto zoomAt = [](int step) { return std::pow(2.0, (step - 20) / 10.0); };
    dragLine(
        "zoom", [&](int step) {
            // A zoom changes one image: the viewer repaints its cell.
            viewer.Images().Item(1)->display.Zoom = zoomAt(step);
            viewer.render(&target, QPoint(), QRegion(viewer.cellRect(0)));
        },
        [&](int step) {
            const double zoom = zoomAt(step);
            const double shownW = std::min(double(columns), cell.width() / zoom);
            const double shownH = std::min(double(rows), cell.height() / zoom);
            const auto left = long((columns - shownW) / 2), top = long((rows - shownH) / 2);
            // DCMTK cannot clip and interpolate in one call: the part first, then its scaling.
            std::unique_ptr<DicomImage> part(dcmtk[0]->createClippedImage(left, top, ulong(shownW), ulong(shownH)));
            std::unique_ptr<DicomImage> scaled(part->createScaledImage(
                ulong(std::max(1.0, shownW * zoom)), ulong(std::max(1.0, shownH * zoom)), zoom > 1 ? 3 : 1));
            scaled->setWindow(base, base);
            sink = sink + static_cast<const Uint8*>(scaled->getOutputData(8))[0];
        });
}

void run(const char* name, int columns, int rows, bool colour)
{
    std::vector<std::unique_ptr<platform::DicomImage>> files;
    std::vector<std::unique_ptr<DicomImage>> dcmtk;
    DicomViewer viewer;
    viewer.setTiling(3, 3);
    for (int i = 0; i < kPage; ++i) {
        files.push_back(makeImage(columns, rows, colour, i));
        dcmtk.push_back(std::make_unique<DicomImage>(&files.back()->fileFormat(), EXS_LittleEndianExplicit));
        QString error;
        viewer.Images().Add(ViewerImage::fromImage(makeImage(columns, rows, colour, i), &error));
    }
    // DCMTK on its own: a window change, then every image of the page rendered to 8 bits.
    volatile unsigned sink = 0;
    auto toolkit = [&](int round) {
        for (auto& image : dcmtk) {
            if (image->isMonochrome())
                image->setWindow(2048 + round, 4000);
            sink = sink + static_cast<const Uint8*>(image->getOutputData(8))[0];
        }
    };

    // The viewer at the window's designed size, and a large one that shows the images nearly pixel for pixel.
    for (QSize size : {QSize(601, 728), QSize(1536, 1152)}) {
        for (bool stretch : {false, true}) {
            viewer.resize(size);
            QImage target(size, QImage::Format_RGB32);
            for (const auto& image : viewer.Images())
                image->display.StretchToFit = stretch;
            const auto windowChange = compare(
                [&](int round) {
                    for (const auto& image : viewer.Images())
                        image->display.WindowLevel = 2048 + round;
                    viewer.render(&target);
                },
                toolkit);
            const auto resized = compare(
                [&](int round) {
                    viewer.resize(round % 2 ? size : size - QSize(6, 6));
                    viewer.render(&target);
                },
                toolkit);
            std::printf("%s, 3x3 in a %dx%d viewer, %s:\n", name, size.width(), size.height(),
                        stretch ? "stretched to fit" : "zoom 1");
            std::printf("  redraw after a window change %8.3f ms, DCMTK getOutputData %8.3f ms, ratio %.2f\n",
                        windowChange.first, windowChange.second, windowChange.first / windowChange.second);
            std::printf("  redraw after a cell resize   %8.3f ms, DCMTK getOutputData %8.3f ms, ratio %.2f\n",
                        resized.first, resized.second, resized.first / resized.second);
        }
    }
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    run("RGB 1024x768, 8 bit", 1024, 768, true);
    run("MONOCHROME2 512x512, 16 bit", 512, 512, false);
    drags("MONOCHROME2 512x512, 16 bit", 512, 512, 16);
    drags("MONOCHROME2 1024x768, 8 bit", 1024, 768, 8);
    return 0;
}
