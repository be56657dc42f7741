#include "app/WindowRegistry.h"
#include "core/modMain.h"
#include "platform/QtPrompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("Talvinorex");
    QApplication::setApplicationName("Talvinorex");

    platform::SettingsStore settings;
    platform::QtPrompter prompter;
    AppContext app(settings, prompter, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    registerWindows(app);

    if (!modMain::Main(app))
        return 0;
    return QApplication::exec();
}
