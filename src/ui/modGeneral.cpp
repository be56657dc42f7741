#include "ui/modGeneral.h"

#include "platform/SettingsStore.h"
#include "ui/AppContext.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

namespace modGeneral {

namespace {
constexpr int kTwipsPerPixel = 15;
const QString kApp = QStringLiteral("PACS");
const QString kSection = QStringLiteral("WindowSize");

bool resizable(const QWidget& w)
{
    return w.minimumSize() != w.maximumSize();
}

// A window can be taken by its title bar when enough of its top strip lies on some screen.
constexpr int kGripWidth = 60;
constexpr int kGripHeight = 30;

bool reachable(const QRect& frame)
{
    const QRect strip(frame.topLeft(), QSize(frame.width(), kGripHeight));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = strip & screen->availableGeometry();
        if (seen.width() >= kGripWidth && seen.height() >= kGripHeight)
            return true;
    }
    return false;
}

// A position stored on a larger or another screen may now be off every screen: the window is moved onto the
// nearest one, as far as it fits, so the user can reach it; wholly: moved until all of it is on the screen.
QPoint inView(const QPoint& position, const QSize& size, bool wholly)
{
    const QRect frame(position, size);
    if (!wholly && reachable(frame))
        return position;
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return position;
    const QRect room = screen->availableGeometry();
    return {qBound(room.left(), position.x(), qMax(room.left(), room.right() + 1 - size.width())),
        qBound(room.top(), position.y(), qMax(room.top(), room.bottom() + 1 - size.height()))};
}

// A size stored on a larger screen is cut to the screen the window opens on, so none of it lies beyond reach.
QSize fitted(const QSize& size, const QPoint& position)
{
    const QScreen* screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? size.boundedTo(screen->availableGeometry().size()) : size;
}

// The leading number of a stored text, 0 when there is none.
long storedNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? static_cast<long>(v) : 0;
}
}

QString TimeStampName()
{
    return TimeStampName(QDateTime::currentDateTime());
}

QString TimeStampName(const QDateTime& at)
{
    const QTime t = at.time();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const QLocale locale;
    const QString designator = t.hour() < 12 ? locale.amText() : locale.pmText();
    return at.date().toString(QStringLiteral("yyyy_MM_dd_")) + QStringLiteral("%1_").arg(hour12, 2, 10, QChar('0'))
        + t.toString(QStringLiteral("mm_ss_")) + designator;
}

void RestoreWindowPlacement(AppContext& app, QWidget& window)
{
    const QString prefix = window.windowTitle();
    auto stored = [&](const char* what) { return storedNumber(app.settings.get(kApp, kSection, prefix + what)); };

    if (resizable(window)) {
        if (const long w = stored(" Width"); w > 0)
            window.resize(int(w / kTwipsPerPixel), window.height());
        if (const long h = stored(" Height"); h > 0)
            window.resize(window.width(), int(h / kTwipsPerPixel));
    }
    QPoint position = window.pos();
    if (const long left = stored(" Left"); left != 0)
        position.setX(int(left / kTwipsPerPixel));
    if (const long top = stored(" Top"); top != 0)
        position.setY(int(top / kTwipsPerPixel));
    // A window cut to the screen is moved to lie wholly on it.
    const bool cut = resizable(window) && fitted(window.size(), position) != window.size();
    if (cut)
        window.resize(fitted(window.size(), position));
    if (cut || position != window.pos())
        window.move(inView(position, window.size(), cut));
    if (stored(" WinState") > 0)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SaveWindowPlacement(AppContext& app, QWidget& window)
{
    const QString prefix = window.windowTitle();
    auto store = [&](const char* what, long value) {
        app.settings.save(kApp, kSection, prefix + what, QString::number(value));
    };
    store(" Width", long(window.width()) * kTwipsPerPixel);
    store(" Height", long(window.height()) * kTwipsPerPixel);
    store(" Left", long(window.x()) * kTwipsPerPixel);
    store(" Top", long(window.y()) * kTwipsPerPixel);
    if (!window.isMinimized())
        store(" WinState", window.isMaximized() ? 2 : 0);
}

}
