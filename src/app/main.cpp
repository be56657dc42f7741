#include "app/Startup.h"
#include "app/WindowRegistry.h"
#include "platform/DicomCodecs.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <cstdio>

namespace {

enum Exit { Success = 0, Usage = 2 };

// The workstation takes no arguments of its own: --help and --version print and end, anything else is wrong
// usage. Arguments are read without a display, so both work in a terminal that has none.
int commandLine(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Talvinorex image-acquisition workstation. Started without arguments it opens the sign-in dialog.");
    const QCommandLineOption help({"h", "help"}, "Displays this help.");
    const QCommandLineOption version({"v", "version"}, "Displays the version.");
    parser.addOptions({help, version});

    QString problem;
    if (!parser.parse(QCoreApplication::arguments()))
        problem = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        problem = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());

    if (problem.isEmpty() && parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        return Success;
    }
    if (problem.isEmpty() && parser.isSet(version)) {
        std::printf("talvinorex %s\n", TALVINOREX_VERSION);
        return Success;
    }
    if (problem.isEmpty())
        problem = QStringLiteral("No argument is needed.");
    std::fprintf(stderr, "talvinorex: %s\n\n%s", qPrintable(problem), qPrintable(parser.helpText()));
    return Usage;
}

}

int main(int argc, char** argv)
{
    if (argc > 1)
        return commandLine(argc, argv);

    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("Talvinorex");
    QApplication::setApplicationName("Talvinorex");
    // Every path that reads or writes pixels finds every codec, whichever runs first.
    platform::registerDicomCodecs();
    // The toolkit's own lines are for maintenance: the program reports what went wrong in its own words.
    platform::showToolkitLog(false);

    platform::SettingsStore settings;
    QtPrompter prompter;
    AppContext app(settings, prompter, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    registerWindows(app);

    if (!modMain::Main(app))
        return 0;
    return QApplication::exec();
}
