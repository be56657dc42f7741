#include "ui/UpperCaseKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Each character as the keyboard sends it, letters beyond ASCII included.
void type(QLineEdit& box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
}

}

// Typed letters become the capitals of the user's own language: in Turkish the capital of i is İ, that of ı is I.
TEST(UpperCaseKeys, TypedLettersBecomeTheRegionsCapitals)
{
    const struct {
        const char* locale;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"C", "dela peña 2b", "DELA PEÑA 2B"},
        {"de_DE", "øre ärzte", "ØRE ÄRZTE"},
        {"tr_TR", "ismail ılık", "İSMAİL ILIK"},
        {"tr_TR", "İI", "İI"},
    };
    const QLocale saved;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QLineEdit box;
        installUpperCaseKeys(&box);
        type(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.text().toStdString(), c.shown) << c.locale;
    }
    QLocale::setDefault(saved);
}
