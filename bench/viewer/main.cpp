// Redraws of a 3 x 3 page of the viewer against DCMTK doing the same work in the same run: for each cell, the
// part of the image the cell shows, at the size the viewer draws it (createClippedImage, createScaledImage with
// the viewer's interpolation), windowed and rendered to 8 bits (setWindow, getOutputData). After a window change
// DCMTK keeps those parts, as the viewer keeps its scaled copies, and the viewer repaints what its own window
// change repaints (windowedArea); after a cell resize both make them anew. Rounds
// alternate, so a busy machine slows both alike; each line gives the median times, the median and worst ratio of
// the rounds and the peak memory so far. Drags of 60 steps (window level over the page, zoom on one image) are
// given as redraws per second against DCMTK over the same areas. Colour images are stills stored by the capture
// path (JPEG), read from their files by both; a colour picture has no window, so a window change is no work on
// either side and its line says so.
#include "BenchStats.h"
#include "StoredStills.h"
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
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
constexpr int kDragSteps = 60;
constexpr int kDrags = 7;

struct Kind {
    const char* name;
    int columns, rows;
    bool colour;
    int bits;
    double level, width; // the window the rounds move from
};

// A grey image built in memory.
std::unique_ptr<platform::DicomImage> makeImage(const Kind& kind, int seed)
{
    const int columns = kind.columns, rows = kind.rows;
    auto image = std::make_unique<platform::DicomImage>();
    DcmDataset* ds = platform::toolkitFile(*image).getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertUint16(DCM_Rows, Uint16(rows));
    ds->putAndInsertUint16(DCM_Columns, Uint16(columns));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    const bool bytes = kind.bits == 8;
    ds->putAndInsertUint16(DCM_BitsAllocated, bytes ? 8 : 16);
    ds->putAndInsertUint16(DCM_BitsStored, bytes ? 8 : 12);
    ds->putAndInsertUint16(DCM_HighBit, bytes ? 7 : 11);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (bytes) {
        std::vector<Uint8> px(size_t(columns) * rows);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = Uint8((i * 5 + size_t(seed) * 97 + i / 1021) & 0xff);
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

// A page of images, held twice: by the viewer, and as DCMTK images of their own. Colour images are read from
// stored stills by each.
struct Page {
    QTemporaryDir folder;
    std::vector<std::unique_ptr<platform::DicomImage>> files;
    std::vector<std::unique_ptr<DicomImage>> dcmtk;
    ViewerImages images;
    DicomViewer viewer {images};

    explicit Page(const Kind& kind)
    {
        viewer.setTiling(3, 3);
        const std::vector<ImageListFile> stills =
            kind.colour ? writeStills(folder.path(), QSize(kind.columns, kind.rows), kPage) : std::vector<ImageListFile>();
        for (int i = 0; i < kPage; ++i) {
            QString error;
            if (kind.colour) {
                files.push_back(std::make_unique<platform::DicomImage>());
                files.back()->read(stills[size_t(i)].path);
                viewer.Images().Add(ViewerImage::fromFile(stills[size_t(i)].path, &error));
            } else {
                files.push_back(makeImage(kind, i));
                viewer.Images().Add(ViewerImage::fromImage(makeImage(kind, i), &error));
            }
            DcmFileFormat& file = platform::toolkitFile(*files.back());
            dcmtk.push_back(std::make_unique<DicomImage>(&file, file.getDataset()->getOriginalXfer()));
        }
    }

    // What the cell of each image shows at the viewer's present size and display values.
    std::vector<ViewerImage::Region> regions() const
    {
        std::vector<ViewerImage::Region> shown;
        for (int i = 0; i < kPage; ++i) {
            ViewerImage::Region region;
            QPoint at;
            if (viewer.Images().Item(i + 1)->place(viewer.cellRect(i).size(), region, at))
                shown.push_back(region);
        }
        return shown;
    }
};

// DCMTK's picture of what a cell shows: the part, then its drawn size, with the viewer's interpolation (averaging
// down, bilinear up). The whole image unscaled is drawn from the image itself.
class ToolkitPart {
public:
    ToolkitPart(DicomImage& whole, const ViewerImage::Region& region) : m_image(&whole)
    {
        if (region.source != QRect(0, 0, int(whole.getWidth()), int(whole.getHeight())))
            take(m_image->createClippedImage(
                region.source.x(), region.source.y(), ulong(region.source.width()), ulong(region.source.height())));
        if (region.output != region.source.size()) {
            const bool magnified =
                region.output.width() > region.source.width() && region.output.height() > region.source.height();
            take(m_image->createScaledImage(
                ulong(region.output.width()), ulong(region.output.height()), magnified ? 3 : 1));
        }
    }

    // The window applied to a grey picture, then its 8-bit rendering.
    unsigned render(double level, double width) const
    {
        if (m_image->isMonochrome())
            m_image->setWindow(level, width);
        return static_cast<const Uint8*>(m_image->getOutputData(8))[0];
    }

private:
    void take(DicomImage* next)
    {
        m_owned.reset(next);
        m_image = next;
    }

    std::unique_ptr<DicomImage> m_owned;
    DicomImage* m_image;
};

double millis(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Comparison {
    double ours = 0, toolkit = 0; // medians, ms
    double ratio = 0, worst = 0;  // median and worst of the rounds' ratios
};

// Rounds of ours and DCMTK in turn, after two of each to warm up: one of each parity, as a cell resize alternates
// between two sizes and a colour still decodes its whole frame once more the first time it is shown at a second
// size (then keeps it), a first-paint cost no later round pays.
Comparison compare(int rounds, const std::function<void(int)>& ours, const std::function<void(int)>& toolkit)
{
    for (int warmUp : {-2, -1}) {
        ours(warmUp);
        toolkit(warmUp);
    }
    std::vector<double> a, b, ratios;
    for (int round = 0; round < rounds; ++round) {
        a.push_back(millis([&] { ours(round); }));
        b.push_back(millis([&] { toolkit(round); }));
        ratios.push_back(a.back() / b.back());
    }
    return {median(a), median(b), median(ratios), *std::max_element(ratios.begin(), ratios.end())};
}

// What the viewer's own window change repaints (DicomViewer::RefreshWindow): nothing when no grey picture is on the
// page. render() places the region's corner at the offset it is given.
void repaintWindowed(DicomViewer& viewer, QImage& target)
{
    const QRegion area = viewer.windowedArea();
    if (!area.isEmpty())
        viewer.render(&target, area.boundingRect().topLeft(), area);
}

void printLine(const char* what, const Comparison& c, const char* target)
{
    std::printf("  %-24s %8.3f ms, DCMTK %8.3f ms, ratio %5.2f, worst %5.2f%s, peak %ld MB\n", what, c.ours, c.toolkit,
        c.ratio, c.worst, target, peakKilobytes() / 1024);
}

// A window change and a cell resize of a 3 x 3 page, at zoom 1 and stretched to fit.
void redraws(const Kind& kind, QSize size, bool stretch)
{
    Page page(kind);
    DicomViewer& viewer = page.viewer;
    viewer.resize(size);
    for (const auto& image : viewer.Images())
        image->display.StretchToFit = stretch;
    QImage target(size, QImage::Format_RGB32);
    viewer.render(&target);
    volatile unsigned sink = 0;
    const auto levelAt = [&](int round) { return kind.level + round; };

    // The viewer's scaled copies are made by the first drawing; DCMTK's parts likewise before the rounds.
    std::vector<ToolkitPart> parts;
    const auto shown = page.regions();
    for (size_t i = 0; i < shown.size(); ++i)
        parts.emplace_back(*page.dcmtk[i], shown[i]);
    const Comparison windowChange = kind.colour ? Comparison() : compare(
        kRounds,
        [&](int round) {
            for (const auto& image : viewer.Images())
                image->display.WindowLevel = levelAt(round);
            repaintWindowed(viewer, target);
        },
        [&](int round) {
            for (const ToolkitPart& part : parts)
                sink = sink + part.render(levelAt(round), kind.width);
        });

    // Each round the cells change size, and both make every picture anew for its new cell.
    std::vector<ViewerImage::Region> regionsAt[2];
    for (int odd : {0, 1}) {
        viewer.resize(odd ? size : size - QSize(6, 6));
        regionsAt[odd] = page.regions();
    }
    const Comparison resized = compare(
        kRounds,
        [&](int round) {
            viewer.resize(round % 2 ? size : size - QSize(6, 6));
            viewer.render(&target);
        },
        [&](int round) {
            const auto& regions = regionsAt[round % 2 != 0];
            for (size_t i = 0; i < regions.size(); ++i)
                sink = sink + ToolkitPart(*page.dcmtk[i], regions[i]).render(levelAt(round), kind.width);
        });

    std::printf("%s, 3x3 in a %dx%d viewer, %s:\n", kind.name, size.width(), size.height(),
        stretch ? "stretched to fit" : "zoom 1");
    if (kind.colour)
        std::printf("  %-24s n/a: a colour picture has no window, neither side redraws\n", "redraw, window change");
    else
        printLine("redraw, window change", windowChange, " (target <= 1.0)");
    printLine("redraw, cell resize", resized, stretch ? " (target <= 2.0)" : "");
}

// Redraws per second of ours and of DCMTK over drags, from the median of alternating drags.
void dragLine(const char* what, const std::function<void(int)>& ours, const std::function<void(int)>& toolkit)
{
    const auto wholeDrag = [](const std::function<void(int)>& redraw) {
        return [&redraw](int) {
            for (int step = 0; step < kDragSteps; ++step)
                redraw(step);
        };
    };
    // The first drag of each warms up.
    const Comparison c = compare(kDrags, wholeDrag(ours), wholeDrag(toolkit));
    const double oursRate = kDragSteps * 1000 / c.ours, toolkitRate = kDragSteps * 1000 / c.toolkit;
    std::printf("  %s drag of %d steps: %8.1f redraws/s, DCMTK %8.1f/s, ratio %.2f, worst %.2f (target >= 1.0), "
                "peak %ld MB\n",
        what, kDragSteps, oursRate, toolkitRate, 1 / c.ratio, 1 / c.worst, peakKilobytes() / 1024);
}

// The window-level drag over a 3 x 3 page and the zoom drag on its first image, in a viewer of the window's size.
void drags(const Kind& kind)
{
    Page page(kind);
    DicomViewer& viewer = page.viewer;
    viewer.resize(601, 728);
    QImage target(viewer.size(), QImage::Format_RGB32);
    viewer.render(&target);
    std::printf("%s, 3x3 in a 601x728 viewer:\n", kind.name);

    // Each step of the level drag windows every image of the page anew.
    volatile unsigned sink = 0;
    std::vector<ToolkitPart> parts;
    const auto shown = page.regions();
    for (size_t i = 0; i < shown.size(); ++i)
        parts.emplace_back(*page.dcmtk[i], shown[i]);
    dragLine(
        "window level",
        [&](int step) {
            for (const auto& image : viewer.Images())
                image->display.WindowLevel = kind.level + step;
            repaintWindowed(viewer, target);
        },
        [&](int step) {
            for (const ToolkitPart& part : parts)
                sink = sink + part.render(kind.level + step, kind.width);
        });

    // Each step of the zoom drag draws the first image at a new zoom in its cell: the viewer repaints that cell,
    // DCMTK makes the part it shows at its drawn size.
    ViewerImage& first = *viewer.Images().Item(1);
    const QSize cell = viewer.cellRect(0).size();
    const auto zoomAt = [](int step) { return std::pow(2.0, (step - 20) / 10.0); };
    std::vector<ViewerImage::Region> zoomed;
    for (int step = 0; step < kDragSteps; ++step) {
        ViewerImage::Region region;
        QPoint at;
        first.display.Zoom = zoomAt(step);
        first.place(cell, region, at);
        zoomed.push_back(region);
    }
    dragLine(
        "zoom",
        [&](int step) {
            first.display.Zoom = zoomAt(step);
            viewer.render(&target, QPoint(), QRegion(viewer.cellRect(0)));
        },
        [&](int step) {
            sink = sink
                + ToolkitPart(*page.dcmtk[0], zoomed[size_t(step)])
                      .render(first.display.WindowLevel, first.display.WindowWidth);
        });
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Kind rgb {"stored JPEG colour still 1024x768", 1024, 768, true, 8, 128, 256};
    const Kind grey16 {"MONOCHROME2 512x512, 16 bit", 512, 512, false, 16, 2048, 4000};
    const Kind grey8 {"MONOCHROME2 1024x768, 8 bit", 1024, 768, false, 8, 128, 128};
    for (const Kind& kind : {rgb, grey16, grey8})
        for (QSize size : {QSize(601, 728), QSize(1536, 1152)})
            for (bool stretch : {false, true})
                redraws(kind, size, stretch);
    drags(grey16);
    drags(grey8);
    return 0;
}
