#pragma once

#include <QWidget>

class AppContext;
class QPlainTextEdit;

// The shared log window: progress and error lines of every subsystem, kept only while the window is loaded.
class frmLog : public QWidget {
    Q_OBJECT
public:
    explicit frmLog(AppContext& app);

    QPlainTextEdit* txtLog;

    // Adds a line after a line break, so a fresh log starts with an empty line.
    void append(const QString& text);
    QString text() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_app;
};
