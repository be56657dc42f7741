/*
 * Implements the platform prompter with Qt's modal message box, input dialog and file dialogs,
 * translating the platform's icon, button and answer enums to and from Qt's. Every dialog gets its
 * parent from dialogParent. dialogParent remembers the last parent it chose, so a later dialog can
 * still stand over a visible window when no window is active. An unset title falls back to the
 * program's title.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

using platform::Prompter;

namespace {

QMessageBox::Icon toQt(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Critical:
        return QMessageBox::Critical;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    // None, and any value not listed, give no icon.
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Prompter::Buttons buttons)
{
    switch (buttons) {
    case Prompter::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Prompter::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Prompter::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompter::Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Prompter::Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    // Ok, and any value not listed, give a single OK button.
    case Prompter::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

Prompter::Answer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return Prompter::Answer::Cancel;
    case QMessageBox::Yes:
        return Prompter::Answer::Yes;
    case QMessageBox::No:
        return Prompter::Answer::No;
    case QMessageBox::Retry:
        return Prompter::Answer::Retry;
    case QMessageBox::Abort:
        return Prompter::Answer::Abort;
    case QMessageBox::Ignore:
        return Prompter::Answer::Ignore;
    // Ok, and any button code not listed above, map to Ok.
    default:
        return Prompter::Answer::Ok;
    }
}

QString caption(const Prompter::Title& title)
{
    // An unset title uses kProgramTitle.
    return title ? *title : platform::kProgramTitle;
}

}

// The top modal dialog, else the active window, else the window the last dialog stood over while it is shown:
// without a window manager nothing activates a window again when a dialog closes, so the active window may be
// none; Qt keeps its stack of modal dialogs itself. No window at all: no parent.
QWidget* QtPrompter::dialogParent()
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    // The remembered parent is used only while it is still shown. Because it is a QPointer, it
    // becomes null once that window is deleted.
    if (!parent && m_lastParent && m_lastParent->isVisible())
        parent = m_lastParent;
    // Whichever parent was found is remembered, keeping the fallback on the last window a dialog
    // stood over.
    if (parent)
        m_lastParent = parent;
    return parent;
}

Prompter::Answer QtPrompter::message(const QString& text, Icon icon, Buttons buttons, const Title& title)
{
    QMessageBox box(toQt(icon), caption(title), text, toQt(buttons), dialogParent());
    return fromQt(box.exec());
}

std::optional<QString> QtPrompter::input(const QString& prompt, const Title& title, const QString& defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialogParent(), caption(title), prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt, which keeps an accepted empty text distinct from cancelling.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtPrompter::openFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, folder, filter);
}

QString QtPrompter::saveFile(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, folder, filter);
}

void QtPrompter::beep()
{
    QApplication::beep();
}
