#pragma once

#include <QString>
#include <optional>

namespace platform {

// Every message box, question, input box and file dialog of the workstation passes through this interface, so
// tests can read what is asked and answer it.
class Prompter {
public:
    enum class Icon { None, Critical, Question, Exclamation, Information };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
    enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

    // No title means the program's title; an empty title is an empty caption.
    using Title = std::optional<QString>;

    virtual ~Prompter() = default;

    virtual Answer message(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                           const Title& title = std::nullopt) = 0;
    // The text typed, or nothing when the user cancels.
    virtual std::optional<QString> input(const QString& prompt, const Title& title = std::nullopt,
                                         const QString& defaultText = {}) = 0;
    // The chosen path, or an empty text when the user cancels.
    virtual QString openFile(const QString& title, const QString& filter, const QString& folder = {}) = 0;
    virtual QString saveFile(const QString& title, const QString& filter, const QString& folder = {}) = 0;
    virtual void beep() = 0;

    bool askYesNo(const QString& text, const Title& title = std::nullopt, Icon icon = Icon::Question)
    {
        return message(text, icon, Buttons::YesNo, title) == Answer::Yes;
    }
};

inline const QString kProgramTitle = QStringLiteral("Talvinorex");

}
