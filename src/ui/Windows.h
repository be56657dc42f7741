#pragma once

#include "ui/Picker.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppContext;
class QDialog;

// The one place that creates and opens windows. Each window exists once: it is created hidden on first use
// (running its loading step) and unloaded when it closes, so the next use starts from its designed state.
// Subsystems register their windows by class name at start-up; a window that is not registered opens nothing.
class Windows {
public:
    using Factory = std::function<QWidget*(AppContext&)>;
    // Runs a modal dialog and returns its result; tests install one that answers without a person.
    using ModalRunner = std::function<int(QDialog&)>;

    explicit Windows(AppContext& app);
    ~Windows();

    void add(const QString& name, Factory factory);
    bool has(const QString& name) const;
    bool isLoaded(const QString& name) const;

    // The loaded window, loading it hidden when needed; null when no such window is registered.
    QWidget* window(const QString& name);
    template <class W> W* get()
    {
        return qobject_cast<W*>(window(QString::fromLatin1(W::staticMetaObject.className())));
    }

    // Shows the window, brings it forward and gives it the keyboard.
    // Shows the window; one that is not registered (a part this version lacks) is said to be not available.
    void show(const QString& name);
    // Tells the user a function of this version is not available.
    void sayNotAvailable();
    // Shows a window, or brings one already open in front, without taking the keyboard from the window in use.
    void showWithoutFocus(const QString& name);
    // Shows the window modally and returns its dialog result (0 when it is no dialog or not registered).
    int showModal(const QString& name);
    template <class W> int showModal() { return showModal(QString::fromLatin1(W::staticMetaObject.className())); }

    // Shows a picker modally with the caller's request and returns its choice: empty when it was cancelled,
    // closed, or no such picker is registered.
    template <class Picked>
    std::optional<Picked> pick(const QString& name, const typename Picked::Request& request = {})
    {
        QPointer<QWidget> widget = window(name);
        auto* picker = dynamic_cast<Picker<Picked>*>(widget.data());
        if (!picker)
            return std::nullopt;
        picker->setRequest(request);
        showModal(name);
        return widget ? picker->picked() : std::nullopt;
    }

    void setModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }
    // Runs a dialog that is no registered window (a print dialog) the same way, so tests answer it too.
    int runModal(QDialog& dialog) { return m_runModal(dialog); }
    void closeAll();

private:
    struct Entry {
        Factory factory;
        QPointer<QWidget> widget;
        bool closed = false;
    };
    void watch(const QString& name, QWidget* widget);

    AppContext& m_app;
    QHash<QString, Entry> m_entries;
    ModalRunner m_runModal;
};
