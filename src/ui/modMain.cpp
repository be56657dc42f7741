#include "ui/modMain.h"

#include "core/ops/Log.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace modMain {

bool MaintenanceMode(AppContext& app)
{
    return app.links().maintenanceMode();
}

void LogMessage(AppContext& app, const QString& text)
{
    app.links().log().LogMessage(text);
}

bool Required(platform::Prompter& prompter, const QString& value, const QString& message)
{
    if (!value.isEmpty())
        return true;
    prompter.message(message, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QString());
    return false;
}

int NumbersOnly(int keyAscii)
{
    const int upper = QChar(keyAscii).toUpper().unicode();
    if (upper >= 32 && !(upper >= '0' && upper <= '9'))
        return 0;
    return upper;
}

namespace {
class NumbersOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return !text.isEmpty() && NumbersOnly(text.at(0).unicode()) == 0;
    }
};
}

void installNumbersOnly(QLineEdit* box)
{
    box->installEventFilter(new NumbersOnlyFilter(box));
}

}

namespace modXCopy {

namespace {

// "description|pattern|..." pairs become the dialog's "description (pattern);;..." list. The dialog takes the last
// bracket of an entry as its patterns, so they always close the entry, even when the description has brackets of
// its own ("Video (avi)"); a description that already ends with them is not given them twice.
QString dialogFilter(const QString& filter)
{
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';'))
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        const QString description = parts[i].trimmed();
        const QString bracket = '(' + patterns.join(' ') + ')';
        entries << (description.endsWith(bracket) ? description : description + ' ' + bracket);
    }
    return entries.join(";;");
}

}

QString ShowOpenDialog(
    platform::Prompter& prompter, const QString& filter, const QString& title, const QString& initialFolder)
{
    return prompter.openFile(title, dialogFilter(filter), initialFolder);
}

QString ShowSaveDialog(platform::Prompter& prompter, const QString& filter, const QString& title)
{
    return prompter.saveFile(title, dialogFilter(filter));
}

}
