#include "support/ClipFixture.h"

#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"

#include <QThread>

QString recordTestClip(const QString& path, int milliseconds, int width, int height)
{
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", width, height, 30, 1});
    QString error = session.start();
    if (error.isEmpty())
        error = session.startRecording(path);
    if (!error.isEmpty())
        return error;
    QThread::msleep(milliseconds);
    return session.stopRecording();
}

void RecordedClipSuite::SetUpTestSuite()
{
    s_dir = new QTemporaryDir;
    s_clip = s_dir->filePath("clip.avi");
    ASSERT_EQ(recordTestClip(s_clip, 1000), "");
}

void RecordedClipSuite::TearDownTestSuite()
{
    delete s_dir;
    s_dir = nullptr;
}
