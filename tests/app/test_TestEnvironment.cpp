#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << text;
}

}

// A newcomer reads every warning in a test log as a fault: the environment the tests run in gives Qt what it asks.
TEST(TestEnvironment, QtFindsItsRuntimeFolderWithoutAWarning)
{
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(runtime.isEmpty());
    EXPECT_EQ(warnings, QStringList()) << warnings.join('\n').toStdString();
}
