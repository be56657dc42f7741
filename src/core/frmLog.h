#pragma once

#include "core/ops/Log.h"

#include <QWidget>

class AppContext;
class QPlainTextEdit;

// The shared log window: progress and error lines of every subsystem, kept only while the window is loaded.
class frmLog : public QWidget, public Log {
    Q_OBJECT
public:
    explicit frmLog(AppContext& app);

    QPlainTextEdit* txtLog;

    // Adds a line after a line break, so a fresh log starts with an empty line.
    void append(const QString& text);
    QString text() const;
    // Appends the line and shows the window in front of the others, without taking the keyboard.
    void LogMessage(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_app;
};
