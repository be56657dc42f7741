/*
 * Tests the patient register window and its new-patient and edit dialogs against pacs.tblPatient.
 * The tests cover ID proposal, required fields, duplicate IDs, search, edit, Enter navigation,
 * empty birth dates and delete rules. onAdd and onEdit queue a step to run inside the next dialog
 * the register opens, and the test then presses the register's button that opens it. type sends
 * real key events, so the dialogs' own input handling (capitals, trimming) is what the stored row
 * shows. listed reads the grid, and stored reads the table row back for comparison.
 */
#include "platform/DateText.h"
#include "refdata/PatientFields.h"
#include "refdata/frmPatient.h"
#include "refdata/frmPatient_Add.h"
#include "refdata/frmPatient_Edit.h"
#include "refdata/frmSelectPatient.h"
#include "support/SignedInFixture.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

namespace {

class PatientRegisterTest : public SignedInFixture {
protected:
    // Shows the register and returns the window instance the window list holds for it.
    frmPatient& reg()
    {
        app().windows.show("frmPatient");
        return *app().windows.get<frmPatient>();
    }

    // Answers the new-patient dialog with the step, as a person would act on it.
    void onAdd(std::function<void(frmPatient_Add&)> step)
    {
        // The step is captured by value because this lambda runs later, when the dialog opens,
        // after onAdd has returned. Returning the dialog's result turns an accept or reject into
        // the answer.
        answers["frmPatient_Add"] = [step](QDialog& d) {
            d.show();
            step(static_cast<frmPatient_Add&>(d));
            return d.result();
        };
    }
    // Same as onAdd, for the edit dialog.
    void onEdit(std::function<void(frmPatient_Edit&)> step)
    {
        answers["frmPatient_Edit"] = [step](QDialog& d) {
            d.show();
            step(static_cast<frmPatient_Edit&>(d));
            return d.result();
        };
    }

    static void type(QLineEdit* box, const QString& text)
    {
        // Focus first, so the key events land in this box.
        box->setFocus();
        for (const QChar c : text) {
            // The test library types ASCII keys only; other letters arrive as the text of a key.
            if (c.unicode() < 128)
                QTest::keyClick(box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Types into the ID box and the last, first and middle name boxes, in that order. Focus is
    // left in the middle name box.
    static void fill(
        frmPatient_Add& d, const QString& id, const QString& last, const QString& first, const QString& middle)
    {
        type(d.txtEmpID, id);
        type(d.fields->txtLName, last);
        type(d.fields->txtFName, first);
        type(d.fields->txtMName, middle);
    }

    // One string per grid row: the cells of column 1 onwards joined by "|". Column 0 is left out,
    // and a cell without an item counts as empty text.
    QStringList listed(frmPatient& r)
    {
        QStringList rows;
        for (int i = 0; i < r.fgridUser->rowCount(); ++i) {
            QStringList cells;
            for (int c = 1; c < r.fgridUser->columnCount(); ++c)
                cells << (r.fgridUser->item(i, c) ? r.fgridUser->item(i, c)->text() : QString());
            rows << cells.join('|');
        }
        return rows;
    }

    // The row's columns as texts, the birth date in ISO form; empty when there is no row.
    QStringList stored(const QString& id)
    {
        const platform::SqlResult r = db().query("SELECT name_last, name_first, name_middle, date_birth, sex_type, "
                                                 "by_created, by_updated FROM pacs.tblPatient WHERE patient_id = ?",
            {id});
        // A failed query is reported here, rather than being read as a missing row.
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        if (r.empty())
            return {};
        QStringList row;
        for (int c = 0; c < r.rows[0].size(); ++c)
            row << (c == 3 ? datetext::fromValue(r.rows[0][c]).toString(Qt::ISODate) : r.rows[0][c].toString());
        return row;
    }
};

}

TEST_P(PatientRegisterTest, GenerateProposesTheNextNumberAndAddTypesAPatientIn)
{
    // The IDs 9, 10 and A12 make the proposal 11. IDs are compared as numbers (as text, "9" is
    // higher and would give 10), and the non-numeric A12 is not counted (otherwise 13).
    dbrows::insertPatient(db(), {"9", "NINE", "A", "B", QDate(1970, 1, 1)});
    dbrows::insertPatient(db(), {"10", "TEN", "A", "B", QDate(1970, 1, 1)});
    dbrows::insertPatient(db(), {"A12", "LETTERS", "A", "B", QDate(1970, 1, 1)});
    frmPatient& r = reg();
    QString generated;
    bool firstNameFocused = false;
    onAdd([&](frmPatient_Add& d) {
        d.btnRefresh->click();
        generated = d.txtEmpID->text();
        firstNameFocused = d.focusWidget() == d.fields->txtFName;
        // No i: its capital is the user's language's (İ in Turkish), which the capitals' own test checks.
        type(d.fields->txtLName, "o'connor, jr");
        type(d.fields->txtFName, "zoë");
        type(d.fields->txtMName, "\"q\"");
        d.fields->dtBDate->setDate(QDate(1984, 2, 29));
        // optSex[1] is the male button; the row below stores "M".
        d.fields->optSex[1]->setChecked(true);
        d.btnAdd->click();
    });
    r.btnAdd->click();

    EXPECT_EQ(generated, "11");
    EXPECT_TRUE(firstNameFocused);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    // Names are stored in capitals. by_created holds the signed-in employee, and by_updated stays
    // empty on an add.
    EXPECT_EQ(stored("11"), (QStringList {"O'CONNOR, JR", "ZOË", "\"Q\"", "1984-02-29", "M", kEmployee, ""}));
    // The open register lists the new patient at once.
    EXPECT_TRUE(listed(r).contains("11|O'CONNOR, JR|ZOË|\"Q\"")) << listed(r).join('\n').toStdString();
}

TEST_P(PatientRegisterTest, RequiredFieldsAreCheckedInTheirOrderAndNothingIsStored)
{
    // The cases show the order of the checks: ID first, then first, middle and last name. Blank
    // text counts as missing. For a missing ID, focus stays where typing left it.
    const struct {
        QString id, last, first, middle;
        QString message;
        const char* focused;
    } cases[] = {
        {"", "A", "B", "C", "Patient ID is required!", "txtMName"},
        {"   ", "A", "B", "C", "Patient ID is required!", "txtMName"},
        {"5", "", "", "", "First Name is required!", "txtFName"},
        {"5", "", "B", " ", "Middle Name is required!", "txtMName"},
        {"5", " ", "B", "C", "Last Name is required!", "txtLName"},
    };
    for (const auto& c : cases) {
        prompter().clear();
        QString focused;
        onAdd([&](frmPatient_Add& d) {
            fill(d, c.id, c.last, c.first, c.middle);
            d.btnAdd->click();
            focused = d.focusWidget() ? d.focusWidget()->objectName() : QString();
            // Cancel closes the dialog so the next case starts with a fresh one and nothing is
            // stored.
            d.btnCancel->click();
        });
        reg().btnAdd->click();
        ASSERT_EQ(prompter().messages(), QStringList {c.message});
        EXPECT_EQ(prompter().calls[0].icon, Icon::Critical);
        EXPECT_EQ(prompter().calls[0].title, QString());
        EXPECT_EQ(focused, c.focused) << c.message.toStdString();
    }
    EXPECT_TRUE(db().query("SELECT patient_id FROM pacs.tblPatient").empty());
}

TEST_P(PatientRegisterTest, AnIdTakenIsRefusedAndTheDialogStaysWithWhatWasTyped)
{
    dbrows::insertPatient(db(), {"7", "SMITH", "ANN", "B", QDate(1970, 1, 2)});
    bool open = false;
    QString last;
    onAdd([&](frmPatient_Add& d) {
        // The leading space is trimmed, so " 7" clashes with the seeded 7. After the refusal,
        // Refresh proposes 8 and the second Add stores the typed names under it.
        fill(d, " 7", "OTHER", "X", "Y");
        d.btnAdd->click();
        open = d.isVisible();
        last = d.fields->txtLName->text();
        d.btnRefresh->click();
        d.btnAdd->click();
    });
    reg().btnAdd->click();
    ASSERT_EQ(prompter().messages(),
        QStringList {"Patient ID already exist!\nPlease click on refresh to get the latest ID."});
    EXPECT_EQ(prompter().calls[0].icon, Icon::Critical);
    EXPECT_TRUE(open);
    EXPECT_EQ(last, "OTHER");
    EXPECT_EQ(stored("7").value(0), "SMITH");
    EXPECT_EQ(stored("8").value(0), "OTHER");
}

TEST_P(PatientRegisterTest, SearchListsLastNamesBeginningWithTheTextInOrder)
{
    dbrows::insertPatient(db(), {"1", "SMYTHE", "B", "C", QDate(1970, 1, 2)});
    dbrows::insertPatient(db(), {"2", "SMITH", "A", "C", QDate(1970, 1, 2)});
    // GOLDSMITH contains the text but does not begin with it, so it must not be listed. SMITH is
    // listed before SMYTHE although inserted later.
    dbrows::insertPatient(db(), {"3", "GOLDSMITH", "C", "C", QDate(1970, 1, 2)});
    frmPatient& r = reg();
    // The register lists nothing until a search is made.
    EXPECT_EQ(r.fgridUser->rowCount(), 0);
    type(r.txtSearch, "sm");
    QTest::keyClick(r.txtSearch, Qt::Key_Return);
    EXPECT_EQ(listed(r), (QStringList {"2|SMITH|A|C", "1|SMYTHE|B|C"}));
    EXPECT_TRUE(r.fgridUser->isEnabled());

    r.txtSearch->setText("ZZ");
    r.btnSearch->click();
    EXPECT_EQ(r.fgridUser->rowCount(), 0);
    // A search with no rows leaves the grid empty and disabled.
    EXPECT_FALSE(r.fgridUser->isEnabled());
}

TEST_P(PatientRegisterTest, EditChangesThePersonButNeverTheId)
{
    dbrows::insertPatient(db(), {"4", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
    frmPatient& r = reg();
    // An empty search lists the one seeded patient; Enter on the grid then opens the edit dialog
    // for it.
    r.btnSearch->click();
    QString shownId, shownLast;
    QDate shownBirth;
    bool female = false, idReadOnly = false;
    onEdit([&](frmPatient_Edit& d) {
        shownId = d.txtEmpID->text();
        idReadOnly = d.txtEmpID->isReadOnly();
        shownLast = d.fields->txtLName->text();
        shownBirth = d.fields->dtBDate->date();
        // optSex[0] is the female button; the seed's "F" must show as checked.
        female = d.fields->optSex[0]->isChecked();
        d.fields->txtLName->clear();
        type(d.fields->txtLName, "jones");
        d.fields->dtBDate->setDate(QDate(1971, 12, 31));
        d.fields->optSex[1]->setChecked(true);
        d.btnUpdate->click();
    });
    QTest::keyClick(r.fgridUser, Qt::Key_Return);

    EXPECT_EQ(shownId, "4");
    EXPECT_TRUE(idReadOnly);
    EXPECT_EQ(shownLast, "SMITH");
    EXPECT_EQ(shownBirth, QDate(1970, 1, 2));
    EXPECT_TRUE(female);
    ASSERT_EQ(prompter().messages(), QStringList {"4 successfully updated!"});
    EXPECT_EQ(prompter().calls[0].icon, Icon::Information);
    // An update leaves by_created as it was and records the signed-in employee in by_updated.
    EXPECT_EQ(stored("4"), (QStringList {"JONES", "ANN", "B", "1971-12-31", "M", "", kEmployee}));
    EXPECT_EQ(listed(r), QStringList {"4|JONES|ANN|B"});
}

TEST_P(PatientRegisterTest, EnterLeadsThroughTheFieldsToTheButtonAndThenPressesIt)
{
    dbrows::insertPatient(db(), {"4", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
    frmPatient& r = reg();
    QStringList focusPath;
    // Focuses the widget and presses Return. It then records the name of the focused widget, or
    // "closed" if the dialog is gone.
    auto enterFrom = [&](QDialog& d, QWidget* w) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        focusPath << (d.isVisible() && d.focusWidget() ? d.focusWidget()->objectName() : QString("closed"));
    };
    onAdd([&](frmPatient_Add& d) {
        fill(d, "5", "roe", "rita", "m");
        enterFrom(d, d.fields->txtLName);
        enterFrom(d, d.fields->dtBDate);
        enterFrom(d, d.fields->optSex[0]);
        QTest::keyClick(d.btnAdd, Qt::Key_Return);
        focusPath << (d.isVisible() ? "open" : "closed");
    });
    r.btnAdd->click();
    // Return walks last name → birth date → first sex button → Add. Return on Add then presses it
    // and closes the dialog.
    EXPECT_EQ(focusPath, (QStringList {"dtBDate", "optSex0", "btnAdd", "closed"}));
    EXPECT_EQ(stored("5").value(0), "ROE");

    r.txtSearch->setText("SMITH");
    r.btnSearch->click();
    focusPath.clear();
    onEdit([&](frmPatient_Edit& d) {
        enterFrom(d, d.fields->txtLName);
        enterFrom(d, d.fields->dtBDate);
        enterFrom(d, d.fields->optSex[1]);
        QTest::keyClick(d.btnUpdate, Qt::Key_Return);
        focusPath << (d.isVisible() ? "open" : "closed");
    });
    QTest::keyClick(r.fgridUser, Qt::Key_Return);
    // Enter from the date lands on optSex0 here too, although the patient is female and the male
    // button is the one left from.
    EXPECT_EQ(focusPath, (QStringList {"dtBDate", "optSex0", "btnUpdate", "closed"}));
    EXPECT_EQ(prompter().messages().value(0), "4 successfully updated!");
}

TEST_P(PatientRegisterTest, ANewPatientsBirthDateStartsEmptyAndIsStoredAsNone)
{
    frmPatient& r = reg();
    QString shownDate;
    QDate calendarPage;
    onAdd([&](frmPatient_Add& d) {
        fill(d, "6", "roe", "rita", "m");
        shownDate = d.fields->dtBDate->text().trimmed();
        // Its calendar opens at this month, whatever the picker's lowest date.
        QDateEdit* date = d.fields->dtBDate;
        // Clicks near the right edge of the date box, where the drop-down opens the calendar.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 4, date->height() / 2));
        calendarPage = QDate(date->calendarWidget()->yearShown(), date->calendarWidget()->monthShown(), 1);
        // The calendar popup is hidden so the Add click reaches the dialog.
        date->calendarWidget()->window()->hide();
        d.btnAdd->click();
    });
    r.btnAdd->click();
    EXPECT_EQ(shownDate, "");
    EXPECT_EQ(calendarPage, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));

    // Typed into, the empty date takes the digits as the day of this month.
    QDate typed;
    onAdd([&](frmPatient_Add& d) {
        fill(d, "7", "roe", "rosa", "m");
        d.fields->dtBDate->setFocus();
        QTest::keyClicks(d.fields->dtBDate, "12");
        typed = d.fields->dtBDate->date();
        d.btnAdd->click();
    });
    r.btnAdd->click();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(typed, QDate(today.year(), today.month(), 12));
    EXPECT_EQ(stored("7").value(3), typed.toString(Qt::ISODate));
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    // Middle name "M", no birth date, and "F" because no sex button was chosen.
    EXPECT_EQ(stored("6"), (QStringList {"ROE", "RITA", "M", "", "F", kEmployee, ""}));
}

TEST_P(PatientRegisterTest, EditOfAPatientGoneMeanwhileSaysSoAndShowsNoDialog)
{
    dbrows::insertPatient(db(), {"4", "SMITH", "ANN", "B", QDate(1970, 1, 2)});
    frmPatient& r = reg();
    r.btnSearch->click();
    // The row is removed behind the register's back, so the grid still shows it when Edit is
    // pressed.
    ASSERT_TRUE(db().exec("DELETE FROM pacs.tblPatient").ok());
    r.btnEdit->click();
    EXPECT_EQ(prompter().messages(), QStringList {"Patient ID not found!"});
    // No modal dialog was shown at all.
    EXPECT_TRUE(modalShown.isEmpty());
}

TEST_P(PatientRegisterTest, EditAndDeleteWithoutARowSayThereIsNone)
{
    frmPatient& r = reg();
    // The table is empty, so the search leaves no row for Edit or Delete.
    r.btnSearch->click();
    r.btnEdit->click();
    r.btnDelete->click();
    EXPECT_EQ(prompter().messages(), (QStringList {"No record to edit!", "No record to delete!"}));
    for (const auto& call : prompter().calls) {
        EXPECT_EQ(call.icon, Icon::Critical);
        EXPECT_EQ(call.title, QString());
    }
    EXPECT_TRUE(modalShown.isEmpty());
}

TEST_P(PatientRegisterTest, DeleteIsRefusedForAPatientWithAStudyAndAskedFirstOtherwise)
{
    dbrows::insertPatient(db(), {"1", "AAA", "A", "A", QDate(1970, 1, 2)});
    dbrows::insertPatient(db(), {"2", "BBB", "B", "B", QDate(1970, 1, 2)});
    // A transaction row that refers to patient 1 makes that patient undeletable.
    dbrows::insertTransaction(db(), {"100", "1"});
    frmPatient& r = reg();
    r.btnSearch->click();

    r.fgridUser->setCurrentCell(0, 1);
    r.btnDelete->click();
    EXPECT_EQ(prompter().messages(),
        QStringList {"Record selected cannot be deleted because it is linked to another record!"});

    r.fgridUser->setCurrentCell(1, 1);
    prompter().clear();
    // Answering No must leave both rows listed and stored.
    prompter().answer(platform::Prompter::Answer::No);
    r.btnDelete->click();
    ASSERT_EQ(prompter().messages(), QStringList {"Selected Patient will be deleted.  Are you sure?"});
    EXPECT_EQ(prompter().calls[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompter().calls[0].icon, Icon::None);
    EXPECT_EQ(prompter().calls[0].title, QString());
    EXPECT_EQ(listed(r).size(), 2);

    prompter().answer(platform::Prompter::Answer::Yes);
    r.btnDelete->click();
    EXPECT_EQ(listed(r), QStringList {"1|AAA|A|A"});
    EXPECT_TRUE(stored("2").isEmpty());
    EXPECT_FALSE(stored("1").isEmpty());
}

TEST_P(PatientRegisterTest, ThePickersAddPatientTypesInAPatientItThenFinds)
{
    onAdd([](frmPatient_Add& d) {
        // With no patients, Refresh proposes 1. fill then types an empty ID, which keeps the
        // proposed one; the picker finds the patient as ID 1.
        d.btnRefresh->click();
        fill(d, "", "walk", "in", "x");
        d.btnAdd->click();
    });
    answers["frmSelectPatient"] = [](QDialog& d) {
        auto& picker = static_cast<frmSelectPatient&>(d);
        picker.show();
        picker.cmdNewPat->click();
        picker.txtSearch->setText("WALK");
        picker.btnSearch->click();
        picker.btnSelect->click();
        return picker.result();
    };
    // true makes the picker search the local register.
    const std::optional<PickedPatient> picked = app().windows.pick<PickedPatient>("frmSelectPatient", {true});
    // The add dialog opens from within the picker, after the picker itself.
    EXPECT_EQ(modalShown, (QStringList {"frmSelectPatient", "frmPatient_Add"}));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->patientId, "1");
    EXPECT_EQ(picked->lastName, "WALK");
    // The register was not open, and it stays so.
    EXPECT_FALSE(app().windows.isLoaded("frmPatient"));
}

TV_DB_TEST_SUITE(PatientRegisterTest);
