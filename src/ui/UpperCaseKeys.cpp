#include "ui/UpperCaseKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

class UpperCaseFilter : public QObject {
public:
    explicit UpperCaseFilter(QLineEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // The user's own language gives the capital: in Turkish that of i is İ, not I (the capital of ı).
        const QString upper = QLocale().toUpper(text);
        if (text.isEmpty() || !text.at(0).isPrint() || upper == text
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (!m_box->isReadOnly())
            m_box->insert(upper);
        return true;
    }

private:
    QLineEdit* m_box;
};

}

void installUpperCaseKeys(QLineEdit* box)
{
    box->installEventFilter(new UpperCaseFilter(box));
}
