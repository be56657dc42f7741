#include "ui/Windows.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>

namespace {

// Marks a window closed when its close is accepted, so the next use loads it anew.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> onClosed) : QObject(parent), m_onClosed(std::move(onClosed)) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::Close)
            return false;
        // The window decides first: one that ignores its close (and hides instead) stays loaded.
        watched->event(event);
        if (event->isAccepted())
            m_onClosed();
        return true;
    }

private:
    std::function<void()> m_onClosed;
};

}

Windows::Windows(AppContext& app) : m_app(app), m_runModal([](QDialog& d) { return d.exec(); })
{
}

Windows::~Windows()
{
    closeAll();
}

void Windows::add(const QString& name, Factory factory)
{
    m_entries[name].factory = std::move(factory);
}

bool Windows::has(const QString& name) const
{
    return m_entries.contains(name);
}

bool Windows::isLoaded(const QString& name) const
{
    const auto it = m_entries.constFind(name);
    return it != m_entries.constEnd() && it->widget && !it->closed;
}

void Windows::watch(const QString& name, QWidget* widget)
{
    auto markClosed = [this, name] { m_entries[name].closed = true; };
    auto* watcher = new CloseWatcher(widget, markClosed);
    widget->installEventFilter(watcher);
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        QObject::connect(dialog, &QDialog::finished, watcher, markClosed);
}

QWidget* Windows::window(const QString& name)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return nullptr;
    if (it->widget && !it->closed)
        return it->widget;
    if (it->widget)
        it->widget->deleteLater();
    it->closed = false;
    QWidget* widget = it->factory(m_app);
    it->widget = widget;
    watch(name, widget);
    return widget;
}

void Windows::sayNotAvailable()
{
    m_app.prompter.message(QStringLiteral("This function is not available in this version of the workstation."),
        platform::Prompter::Icon::Information);
}

void Windows::show(const QString& name)
{
    // A button whose window this version does not have says so rather than doing nothing.
    if (!has(name))
        return sayNotAvailable();
    if (QWidget* w = window(name)) {
        // A minimized window would take what it is shown for out of sight: it comes back as it was before.
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void Windows::showWithoutFocus(const QString& name)
{
    QWidget* w = window(name);
    if (!w)
        return;
    const QPointer<QWidget> inUse = QApplication::activeWindow();
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // A window already open comes in front of the others, out of the taskbar if it was minimized.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    // Only this showing leaves the keyboard alone: a later show() activates as usual.
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Some platforms activate every window they show: the window in use then asks for the keyboard back.
    if (inUse && inUse != w)
        inUse->activateWindow();
}

int Windows::showModal(const QString& name)
{
    if (!has(name)) {
        sayNotAvailable();
        return 0;
    }
    auto* dialog = qobject_cast<QDialog*>(window(name));
    if (!dialog)
        return 0;
    const int result = m_runModal(*dialog);
    m_entries[name].closed = true;
    return result;
}

void Windows::closeAll()
{
    for (auto& entry : m_entries) {
        delete entry.widget.data();
        entry.widget.clear();
        entry.closed = false;
    }
}
