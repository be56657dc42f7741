#pragma once

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <functional>

// Answers a modal dialog of the window registry as a person would: shows it, lets the step act on it and
// returns its result (a dialog the step left open counts as cancelled).
template <class W> std::function<int(QDialog&)> actOn(std::function<void(W&)> step)
{
    return [step](QDialog& d) {
        auto& w = dynamic_cast<W&>(d);
        w.show();
        w.activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&w);
        step(w);
        return w.result();
    };
}

// Types the text key by key, letters beyond ASCII included (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// The texts of a grid column, top to bottom.
inline QStringList columnTexts(const QTableWidget* grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return texts;
}

inline QPoint rowPoint(QTableWidget* grid, int row, int column)
{
    return grid->visualItemRect(grid->item(row, column)).center();
}

inline void clickRow(QTableWidget* grid, int row, int column = 0)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, row, column));
}

inline void doubleClickRow(QTableWidget* grid, int row, int column = 0)
{
    // A double-click arrives after the press and release of its first click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, row, column));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, row, column));
}
