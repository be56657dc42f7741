#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace platform {

// The prompter of the running workstation: real message boxes and file dialogs.
class QtPrompter : public Prompter {
public:
    Answer message(const QString& text, Icon icon, Buttons buttons, const Title& title) override;
    std::optional<QString> input(const QString& prompt, const Title& title, const QString& defaultText) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder) override;
    void beep() override;
};

}
