#include "refdata/PatientFields.h"

#include "platform/DateText.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/modMain.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int kLongestName = 50;
// The picker's lowest date stands for "no birth date", shown blank, so a row stored without one keeps none.
const QDate kNoDate(1800, 1, 1);

QLineEdit* nameBox(const char* name)
{
    auto* box = named(new QLineEdit, name);
    box->setMaxLength(kLongestName);
    installUpperCaseKeys(box);
    return box;
}

// The chain ends on the dialog's button, which the next Enter presses: the dialog's buttons are no auto-defaults,
// so that an Enter in a box cannot press one before the chain has led there.
class EnterMovesFocus : public QObject {
public:
    EnterMovesFocus(QObject* owner, const QList<QPair<QWidget*, QWidget*>>& moves) : QObject(owner)
    {
        for (const auto& [from, to] : moves) {
            m_next.insert(from, to);
            from->installEventFilter(this);
        }
        for (const auto& [from, to] : moves)
            if (auto* button = qobject_cast<QAbstractButton*>(to); button && !m_next.contains(to))
                button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (QWidget* next = m_next.value(watched)) {
            next->setFocus();
            return true;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            button->click();
            return true;
        }
        return false;
    }

private:
    QHash<QObject*, QWidget*> m_next;
};

// An empty date (shown blank) begins at today once the user starts on it: its calendar opens at this month rather
// than at the picker's lowest date, and typing goes into the day of today's date rather than into the blank.
class EmptyDateStartsToday : public QObject {
public:
    explicit EmptyDateStartsToday(QDateEdit* edit) : QObject(edit), m_edit(edit), m_calendar(edit->calendarWidget())
    {
        edit->installEventFilter(this);
        m_calendar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QDate today = QDate::currentDate();
        if (watched == m_calendar && event->type() == QEvent::Show && m_edit->date() == kNoDate) {
            m_calendar->setCurrentPage(today.year(), today.month());
        } else if (watched == m_edit && event->type() == QEvent::KeyPress && m_edit->date() == kNoDate) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            if (!typed.isEmpty() && typed.at(0).isLetterOrNumber()) {
                m_edit->setDate(today);
                m_edit->setSelectedSection(m_edit->sectionAt(0));
            }
        }
        return false;
    }

private:
    QDateEdit* m_edit;
    QCalendarWidget* m_calendar;
};

}

PatientFields::PatientFields(const QString& female, const QString& male)
    : QGroupBox(QStringLiteral(" Personal Information "))
{
    setObjectName(QStringLiteral("fraPersonal"));
    txtLName = nameBox("txtLName");
    txtFName = nameBox("txtFName");
    txtMName = nameBox("txtMName");
    dtBDate = named(new QDateEdit, "dtBDate");
    dtBDate->setDisplayFormat(datetext::format());
    dtBDate->setCalendarPopup(true);
    dtBDate->setMinimumDate(kNoDate);
    dtBDate->setSpecialValueText(QStringLiteral(" "));
    // A patient added without a birth date is stored with none, never as born today.
    dtBDate->setDate(kNoDate);
    new EmptyDateStartsToday(dtBDate);
    optSex = {named(new QRadioButton(female), "optSex0"), named(new QRadioButton(male), "optSex1")};
    optSex[0]->setChecked(true);

    auto* sex = new QHBoxLayout;
    sex->addWidget(optSex[0]);
    sex->addWidget(optSex[1]);
    sex->addStretch();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Last Name:"), txtLName);
    form->addRow(QStringLiteral("First Name:"), txtFName);
    form->addRow(QStringLiteral("Middle Name:"), txtMName);
    form->addRow(QStringLiteral("BirthDate:"), dtBDate);
    form->addRow(QStringLiteral("Sex:"), sex);
}

patientstore::Patient PatientFields::patient(const QString& patientId) const
{
    return {patientId.trimmed(), txtLName->text().trimmed(), txtFName->text().trimmed(), txtMName->text().trimmed(),
        dtBDate->date() == kNoDate ? QDate() : dtBDate->date(),
        optSex[0]->isChecked() ? QStringLiteral("F") : QStringLiteral("M")};
}

void PatientFields::show(const patientstore::Patient& patient)
{
    txtLName->setText(patient.last);
    txtFName->setText(patient.first);
    txtMName->setText(patient.middle);
    dtBDate->setDate(patient.birth.isValid() ? patient.birth : kNoDate);
    optSex[patient.sex == QLatin1String("F") ? 0 : 1]->setChecked(true);
}

bool PatientFields::namesGiven(AppContext& app) const
{
    const QPair<QLineEdit*, const char*> required[] = {
        {txtFName, "First Name is required!"},
        {txtMName, "Middle Name is required!"},
        {txtLName, "Last Name is required!"},
    };
    for (const auto& [box, message] : required) {
        if (!modMain::Required(app.prompter, box->text().trimmed(), QString::fromLatin1(message))) {
            box->setFocus();
            return false;
        }
    }
    return true;
}

void moveFocusOnEnter(QObject* owner, const QList<QPair<QWidget*, QWidget*>>& moves)
{
    new EnterMovesFocus(owner, moves);
}
