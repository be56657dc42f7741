/*
 * Checks the video window and its media player control against real clips. The suite records them
 * once in a shared directory: the base suite supplies a 320x240 clip, and this suite adds a
 * 160x120 one. play() does what the image list does, setting the player's file before showing the
 * window. The tests cover decoding and on-screen drawing, error prompts for bad files, the
 * player's size on resize, the placement stored in settings when the window closes, and the
 * release of the player and its file on close, which is checked through /proc/self/fd.
 */
#include "viewer/frmVideo.h"

#include "support/AppFixture.h"
#include "support/ClipFixture.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"
#include "viewer/MediaPlayerControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// How many of this process's open files are the given file.
int openHandlesTo(const QString& path)
{
    // Each entry in /proc/self/fd is a symbolic link to an open file. Comparing canonical paths
    // lets links match however the path was written, and each match adds 1.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target;
    return count;
}

class VideoWindow : public RecordedClipSuite {
protected:
    static void SetUpTestSuite()
    {
        RecordedClipSuite::SetUpTestSuite();
        // If the base setup failed fatally, the second clip is not recorded.
        if (HasFatalFailure())
            return;
        s_small = s_dir->filePath("small.avi");
        ASSERT_EQ(recordTestClip(s_small, 500, 160, 120), "");
    }

    static inline QString s_small;

    AppFixture f;

    frmVideo* window() { return f.app->windows.get<frmVideo>(); }

    // What the image list does for a clip row: set the player's file and show the window.
    frmVideo* play(const QString& path)
    {
        frmVideo* w = window();
        // The file is set before the window is shown, in the same order the image list uses.
        w->Video->setFilename(path);
        f.app->windows.show("frmVideo");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    // Placement is read from the WindowSize group of the PACS section.
    QString stored(const QString& key) { return f.settings.get("PACS", "WindowSize", key); }
};

}

TEST_F(VideoWindow, LoadsHiddenWithItsPlayerAndNoFile)
{
    frmVideo* w = window();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Video");
    EXPECT_EQ(w->findChild<MediaPlayerControl*>("Video"), w->Video);
    EXPECT_EQ(w->Video->filename(), "");
    EXPECT_FALSE(w->Video->playButton->isEnabled());
    EXPECT_EQ(window(), w) << "later uses get the same window";
}

TEST_F(VideoWindow, PlaysTheClipInTheWindow)
{
    frmVideo* w = play(s_clip);
    EXPECT_EQ(w->Video->filename(), s_clip);
    EXPECT_TRUE(w->Video->isPlaying());
    EXPECT_GT(w->Video->durationMs(), 0);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !w->Video->screen->frame().isNull(); }));
    // 320x240 is the size of the base suite's clip.
    EXPECT_EQ(w->Video->screen->frame().size(), QSize(320, 240));
    ASSERT_TRUE(waitFor([&] { return w->Video->positionMs() > 0; }));

    // The test pattern's white bar is drawn inside the window, not only handed to the player.
    const QImage shown = w->grab().toImage();
    // The player's screen rectangle in window coordinates. The loop samples every fourth pixel
    // across the row at a quarter of its height and counts grey values above 150.
    const QRect screen(w->Video->screen->mapTo(w, QPoint(0, 0)), w->Video->screen->size());
    int bright = 0;
    for (int x = screen.left(); x < screen.right(); x += 4)
        bright += qGray(shown.pixel(x, screen.top() + screen.height() / 4)) > 150;
    EXPECT_GT(bright, 0);
}

TEST_F(VideoWindow, ASecondClipReplacesTheFirstInTheSameWindow)
{
    frmVideo* first = play(s_clip);
    ASSERT_TRUE(waitFor([&] { return !first->Video->screen->frame().isNull(); }));
    frmVideo* second = play(s_small);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->Video->filename(), s_small);
    EXPECT_TRUE(second->Video->isPlaying());
    EXPECT_TRUE(waitFor([&] { return second->Video->screen->frame().size() == QSize(160, 120); }));
}

TEST_F(VideoWindow, AFileThatCannotBePlayedIsReportedAndTheWindowStaysUsable)
{
    const QString text = s_dir->filePath("notes.avi");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a video\n");
    }
    struct Case {
        QString path;
        // The missing file must give the exact message. The text file may give any non-empty one.
        QString message; // empty: any description
    } cases[] = {
        {s_dir->filePath("missing.avi"), "The video file " + s_dir->filePath("missing.avi") + " does not exist."},
        {text, {}},
    };
    for (const Case& c : cases) {
        f.prompter.clear();
        frmVideo* w = play(c.path);
        ASSERT_EQ(f.prompter.messages().size(), 1) << qPrintable(c.path);
        if (!c.message.isEmpty())
            EXPECT_EQ(f.prompter.messages().first(), c.message);
        EXPECT_FALSE(f.prompter.messages().first().isEmpty()) << qPrintable(c.path);
        // A title of nullopt means the prompt uses the program's own title.
        EXPECT_EQ(f.prompter.calls.first().title, std::nullopt) << "the program's title";
        EXPECT_FALSE(w->Video->isPlaying()) << qPrintable(c.path);
        EXPECT_EQ(w->Video->filename(), "") << qPrintable(c.path);
        EXPECT_TRUE(w->Video->screen->frame().isNull()) << qPrintable(c.path);
    }

    // A valid clip played afterwards adds no message, showing that the earlier failures left the
    // player usable.
    frmVideo* w = play(s_clip);
    EXPECT_EQ(f.prompter.messages().size(), 1) << "no further message";
    EXPECT_TRUE(w->Video->isPlaying());
}

TEST_F(VideoWindow, ThePlayerFillsTheWindowAndKeepsItsSizeWhenTheWindowIsTooSmall)
{
    frmVideo* w = play(s_clip);
    w->resize(600, 450);
    ASSERT_TRUE(waitFor([&] { return w->size() == QSize(600, 450); }));
    // The player fills the window less 13 px across and 33 px down. When the window shrinks to
    // 10x20, the player keeps that size and position.
    EXPECT_EQ(w->Video->size(), QSize(600 - 13, 450 - 33));
    const QPoint origin = w->Video->pos();

    w->resize(10, 20);
    ASSERT_TRUE(waitFor([&] { return w->size() == QSize(10, 20); }));
    EXPECT_EQ(w->Video->size(), QSize(600 - 13, 450 - 33));
    EXPECT_EQ(w->Video->pos(), origin);
}

TEST_F(VideoWindow, ClosingStoresThePlacementAndTheNextOpeningRestoresIt)
{
    frmVideo* w = play(s_clip);
    w->resize(600, 400);
    w->move(100, 80);
    ASSERT_TRUE(waitFor([&] { return w->size() == QSize(600, 400) && w->pos() == QPoint(100, 80); }));
    ASSERT_TRUE(w->close());

    // Each stored value is 15 times the pixel value: 600 → 9000, 400 → 6000, 100 → 1500 and 80 →
    // 1200.
    EXPECT_EQ(stored("Video Width"), "9000");
    EXPECT_EQ(stored("Video Height"), "6000");
    EXPECT_EQ(stored("Video Left"), "1500");
    EXPECT_EQ(stored("Video Top"), "1200");
    EXPECT_EQ(stored("Video WinState"), "0");

    frmVideo* next = window();
    // Closing destroys the window, so a new instance is created. It restores the stored size and
    // position and starts with no file.
    EXPECT_NE(next, w) << "closing unloads the window";
    EXPECT_EQ(next->size(), QSize(600, 400));
    EXPECT_EQ(next->pos(), QPoint(100, 80));
    EXPECT_EQ(next->Video->filename(), "");
}

TEST_F(VideoWindow, ClosingStopsPlaybackAndReleasesTheFile)
{
    frmVideo* w = play(s_clip);
    ASSERT_TRUE(waitFor([&] { return !w->Video->screen->frame().isNull(); }));
    // QPointer becomes null if the player is deleted, so the ASSERT below shows that the player
    // still exists after the close.
    QPointer<MediaPlayerControl> player = w->Video;
    ASSERT_GT(openHandlesTo(s_clip), 0);
    ASSERT_TRUE(w->close());

    ASSERT_TRUE(player);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->filename(), "");
    EXPECT_EQ(player->durationMs(), -1);
    // Frames already on their way are dropped, and no new ones come.
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(player->screen->frame().isNull());
    EXPECT_EQ(openHandlesTo(s_clip), 0);
}
