#pragma once

#include "platform/Prompter.h"

#include <QQueue>
#include <QVector>

// A person at the message boxes: records every call and answers from a queue. With the queue empty a message is
// answered with its first button (Ok, Yes, Retry or Abort), an input box and a file dialog are cancelled.
class ScriptedPrompter : public platform::Prompter {
public:
    struct Call {
        enum class Kind { Message, Input, OpenFile, SaveFile, Beep } kind;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Title title;
        QString filter;
        QString folder; // a file dialog's folder, or the path it proposes
    };

    Answer message(const QString& text, Icon icon, Buttons buttons, const Title& title) override;
    std::optional<QString> input(const QString& prompt, const Title& title, const QString& defaultText) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder) override;
    void beep() override;

    // Answers for the next message boxes, in order.
    void answer(Answer a) { m_answers.enqueue(a); }
    // Texts for the next input boxes and file dialogs; an empty optional cancels an input box.
    void type(std::optional<QString> text) { m_texts.enqueue(std::move(text)); }

    QVector<Call> calls;
    // The texts of the message boxes shown, in order.
    QStringList messages() const;
    int beeps() const;
    void clear() { calls.clear(); }

private:
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_texts;
};
