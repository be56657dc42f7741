#include "core/frmLog.h"

#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

frmLog::frmLog(AppContext& app) : QWidget(nullptr, Qt::Window), m_app(app)
{
    setObjectName("frmLog");
    setWindowTitle("Log");
    resize(480, 320);
    // A line brings the log in front of the window that wrote it (a send's result over the viewer), but leaves the
    // keyboard where the user is working.
    setAttribute(Qt::WA_ShowWithoutActivating);
    txtLog = named(new QPlainTextEdit(this), "txtLog");
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtLog);
    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void frmLog::append(const QString& text)
{
    // The log text is the old text, a line break and the new line: a fresh log opens with an empty line.
    if (txtLog->document()->isEmpty())
        txtLog->setPlainText("\n" + text);
    else
        txtLog->appendPlainText(text);
}

void frmLog::LogMessage(const QString& text)
{
    append(text);
    show();
    raise();
}

QString frmLog::text() const
{
    return txtLog->toPlainText();
}

void frmLog::closeEvent(QCloseEvent* event)
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    event->accept();
}
