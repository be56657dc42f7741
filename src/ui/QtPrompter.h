#pragma once

#include "platform/Prompter.h"

#include <QPointer>
#include <QWidget>

// The prompter of the running workstation: real message boxes and file dialogs, each standing over the window
// the user works in, so it opens in front of it whether or not a window manager raises it.
class QtPrompter : public platform::Prompter {
public:
    Answer message(const QString& text, Icon icon, Buttons buttons, const Title& title) override;
    std::optional<QString> input(const QString& prompt, const Title& title, const QString& defaultText) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder) override;
    void beep() override;

private:
    QWidget* dialogParent();
    QPointer<QWidget> m_lastParent;
};
