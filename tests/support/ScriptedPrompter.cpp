/*
 * Each Prompter call first appends a Call to the public calls vector and then answers. Message
 * boxes take the next queued Answer. Input boxes and both file dialogs draw from one shared queue
 * of texts, so their order in a test must match the order in which texts were typed. messages()
 * and beeps() only filter calls afterwards.
 */
#include "support/ScriptedPrompter.h"

namespace {
// The answer when nothing is queued: Yes for YesNo and YesNoCancel, Retry for RetryCancel, Abort
// for AbortRetryIgnore, and Ok for Ok and OkCancel.
platform::Prompter::Answer firstButton(platform::Prompter::Buttons buttons)
{
    using B = platform::Prompter::Buttons;
    using A = platform::Prompter::Answer;
    switch (buttons) {
    case B::YesNo:
    case B::YesNoCancel: return A::Yes;
    case B::RetryCancel: return A::Retry;
    case B::AbortRetryIgnore: return A::Abort;
    case B::Ok:
    case B::OkCancel: break;
    }
    return A::Ok;
}
}

platform::Prompter::Answer ScriptedPrompter::message(const QString& text, Icon icon, Buttons buttons,
                                                     const Title& title)
{
    calls.push_back({Call::Kind::Message, text, icon, buttons, title, {}});
    // A queued answer is returned whatever the buttons are, so a queued Retry also reaches a YesNo
    // box unchanged.
    return m_answers.isEmpty() ? firstButton(buttons) : m_answers.dequeue();
}

std::optional<QString> ScriptedPrompter::input(const QString& prompt, const Title& title, const QString&)
{
    calls.push_back({Call::Kind::Input, prompt, Icon::None, Buttons::OkCancel, title, {}});
    // A queued empty optional cancels just as an empty queue does.
    return m_texts.isEmpty() ? std::nullopt : m_texts.dequeue();
}

QString ScriptedPrompter::openFile(const QString& title, const QString& filter, const QString& folder)
{
    calls.push_back({Call::Kind::OpenFile, title, Icon::None, Buttons::OkCancel, title, filter, folder});
    // The dialog title is recorded both as the call's text and as its title. A queued empty
    // optional comes back as an empty string, the same as a cancelled dialog.
    return m_texts.isEmpty() ? QString() : m_texts.dequeue().value_or(QString());
}

QString ScriptedPrompter::saveFile(const QString& title, const QString& filter, const QString& folder)
{
    calls.push_back({Call::Kind::SaveFile, title, Icon::None, Buttons::OkCancel, title, filter, folder});
    return m_texts.isEmpty() ? QString() : m_texts.dequeue().value_or(QString());
}

void ScriptedPrompter::beep()
{
    calls.push_back({Call::Kind::Beep, {}, Icon::None, Buttons::Ok, std::nullopt, {}});
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == Call::Kind::Message)
            out << c.text;
    return out;
}

int ScriptedPrompter::beeps() const
{
    int n = 0;
    for (const Call& c : calls)
        n += c.kind == Call::Kind::Beep;
    return n;
}
