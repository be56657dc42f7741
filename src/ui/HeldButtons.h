#pragma once

#include <QPointer>
#include <QPushButton>
#include <utility>
#include <vector>

// Buttons disabled for a while; released, each gets back the state it had, so a window's own rules still hold.
class HeldButtons {
public:
    void hold(std::initializer_list<QPushButton*> buttons)
    {
        for (QPushButton* button : buttons) {
            m_held.emplace_back(button, button->isEnabled());
            button->setEnabled(false);
        }
    }
    void release()
    {
        for (auto& [button, enabled] : m_held)
            if (button)
                button->setEnabled(enabled);
        m_held.clear();
    }

private:
    std::vector<std::pair<QPointer<QPushButton>, bool>> m_held;
};
