/*
 * Drives the two doctor pickers, frmSelectDoc and frmSelectRad, through the running app against a
 * seeded doctor table. SetUp inserts five doctors with mixed status, radiologist flag and null
 * name parts. pick stores a step for the named window, opens that window through app().windows,
 * and returns the PickedDoctor it hands back, or none. Both pickers can be driven as DoctorPicker,
 * so one step serves either window.
 */
#include "refdata/frmSelectDoc.h"
#include "refdata/frmSelectRad.h"
#include "refdata/ops/DoctorSearch.h"
#include "support/PickerSteps.h"
#include "support/SignedInFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class DoctorPickerTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // If the base SetUp failed there is no usable database, so the inserts are skipped.
        if (HasFatalFailure())
            return;
        insertDoctor("12", "HOUSE", "GREG", "M", "A", "N");
        insertDoctor("5", "O'BRIEN", "RADIA", "X", "A", "Y");
        insertDoctor("7", "ÖZTÜRK", "AYŞE", std::nullopt, "A", "Y");
        insertDoctor("8", "OLD", "RETIRED", "", "I", "Y");
        insertDoctor("9", "HOLMES", std::nullopt, std::nullopt, "A", "N");
    }

    void insertDoctor(const QString& id, const QString& last, const std::optional<QString>& first,
        const std::optional<QString>& middle, const QString& status, const QString& radiologist)
    {
        // std::nullopt becomes a null QVariant, so the column is stored as NULL rather than as an
        // empty string. Doctor 8 gets an empty middle name instead.
        auto orNull = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName, Status, "
                              "Radiologist) VALUES (?, ?, ?, ?, ?, ?)",
                            {id, last, orNull(first), orNull(middle), status, radiologist})
                        .ok());
    }

    template <class W> std::optional<PickedDoctor> pick(const QString& name, std::function<void(W&)> step)
    {
        // The step is wrapped by actOn for widget type W and stored in answers under the window's
        // name. That same name is then picked, and the result is empty when the window hands
        // nothing back.
        answers[name] = actOn<W>(std::move(step));
        return app().windows.pick<PickedDoctor>(name);
    }
};

TEST_P(DoctorPickerTest, TheDoctorSearchListsActiveDoctorsByTheBeginningOfTheLastName)
{
    struct Case {
        QString typed;
        QStringList names;
        QStringList codes;
    };
    // Active doctors are sorted by last name, and HOLMES stands alone because its first name is
    // null. ho and öz match the beginning of the last name regardless of case, and blanks act as
    // empty. %RI finds RI inside O'BRIEN. OLD matches only the inactive doctor, so the grid keeps
    // one blank row.
    const QVector<Case> cases = {
        {"", {"HOLMES", "HOUSE, GREG M", "O'BRIEN, RADIA X", "ÖZTÜRK, AYŞE"}, {"9", "12", "5", "7"}},
        {"ho", {"HOLMES", "HOUSE, GREG M"}, {"9", "12"}},
        {"öz", {"ÖZTÜRK, AYŞE"}, {"7"}},
        {"   ", {"HOLMES", "HOUSE, GREG M", "O'BRIEN, RADIA X", "ÖZTÜRK, AYŞE"}, {"9", "12", "5", "7"}},
        {"%RI", {"O'BRIEN, RADIA X"}, {"5"}},
        {"OLD", {""}, {""}},
    };
    for (const Case& c : cases) {
        QStringList names, codes, headings;
        QString title, frame;
        bool selectEnabled = false;
        pick<frmSelectDoc>("frmSelectDoc", [&](frmSelectDoc& w) {
            title = w.windowTitle();
            frame = w.fraList->title();
            for (int col = 0; col < w.grid->columnCount(); ++col)
                headings << w.grid->horizontalHeaderItem(col)->text();
            w.txtSearch->setFocus();
            typeText(w.txtSearch, c.typed);
            w.btnSearch->click();
            names = columnTexts(w.grid, 0);
            codes = columnTexts(w.grid, 1);
            selectEnabled = w.btnSelect->isEnabled();
        });
        EXPECT_EQ(names, c.names) << c.typed.toStdString();
        EXPECT_EQ(codes, c.codes) << c.typed.toStdString();
        // Select is enabled exactly when the grid holds real rows rather than the single blank
        // one.
        EXPECT_EQ(selectEnabled, c.codes != QStringList {""});
        EXPECT_EQ(title, " Select Doctor ");
        EXPECT_EQ(frame, " List of Doctors ");
        EXPECT_EQ(headings, (QStringList {"Full Name", "Code"}));
    }
    // The data layer's doctor search reads the same list; another scope than "0" keeps the radiologists.
    const RefRows radiologists = doctorsearch::spRADIOLOGY_SearchDoctors(db(), "1", "");
    EXPECT_EQ(radiologists.rows, (QVector<QStringList> {{"O'BRIEN, RADIA X", "5"}, {"ÖZTÜRK, AYŞE", "7"}}));
}

TEST_P(DoctorPickerTest, TheRadiologistPickerListsRadiologistsUntilTheBoxIsCleared)
{
    QStringList first, all, title;
    bool checked = false;
    pick<frmSelectRad>("frmSelectRad", [&](frmSelectRad& w) {
        title << w.windowTitle();
        checked = w.chkAllDoctors->isChecked();
        first = columnTexts(w.grid, 1);
        // Unchecking the box does not reload the list, as the next EXPECT checks. The wider scope
        // takes effect only on the Search click.
        w.chkAllDoctors->setChecked(false);
        EXPECT_EQ(columnTexts(w.grid, 1), first) << "the box acts at the next search only";
        w.btnSearch->click();
        all = columnTexts(w.grid, 1);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(title, QStringList {" Select Radiologist "});
    EXPECT_EQ(first, (QStringList {"5", "7"}));
    // Clearing the box brings in 9 and 12 in the same last-name order, still without inactive 8.
    EXPECT_EQ(all, (QStringList {"9", "12", "5", "7"}));
}

TEST_P(DoctorPickerTest, SelectHandsBackTheCodeAndTheNameOfTheCurrentRowByEveryWay)
{
    // The three ways to choose the current row are the Select button, a double-click, and Return
    // on the grid. Each must give the same result.
    const std::vector<std::function<void(DoctorPicker&)>> ways = {
        [](DoctorPicker& w) {
            w.grid->setCurrentCell(1, 0);
            w.btnSelect->click();
        },
        [](DoctorPicker& w) { doubleClickRow(w.grid, 1); },
        [](DoctorPicker& w) {
            w.grid->setCurrentCell(1, 0);
            w.grid->setFocus();
            QTest::keyClick(w.grid, Qt::Key_Return);
        },
    };
    for (const auto& way : ways) {
        // Row 1 differs between the lists: code 12 among all doctors, code 7 among the
        // radiologists.
        const auto doctor = pick<DoctorPicker>("frmSelectDoc", way);
        ASSERT_TRUE(doctor.has_value());
        EXPECT_EQ(doctor->code, "12");
        EXPECT_EQ(doctor->name, "HOUSE, GREG M");
        const auto radiologist = pick<DoctorPicker>("frmSelectRad", way);
        ASSERT_TRUE(radiologist.has_value());
        EXPECT_EQ(radiologist->code, "7");
        EXPECT_EQ(radiologist->name, "ÖZTÜRK, AYŞE");
    }
}

TEST_P(DoctorPickerTest, EnterSearchesInPlaceAndDownOrSearchMovesToTheList)
{
    // Return in the search box searches and keeps focus there. Down then moves focus to the grid,
    // and a Search click does the same.
    pick<frmSelectDoc>("frmSelectDoc", [](frmSelectDoc& w) {
        w.txtSearch->setFocus();
        QTest::keyClicks(w.txtSearch, "hou");
        QTest::keyClick(w.txtSearch, Qt::Key_Return);
        EXPECT_EQ(columnTexts(w.grid, 1), QStringList {"12"});
        EXPECT_TRUE(w.txtSearch->hasFocus());
        QTest::keyClick(w.txtSearch, Qt::Key_Down);
        EXPECT_TRUE(w.grid->hasFocus());
        w.txtSearch->setFocus();
        w.btnSearch->click();
        EXPECT_TRUE(w.grid->hasFocus());
    });
}

TEST_P(DoctorPickerTest, EachPickerKeepsItsOwnEscRuleAndEveryCloseIsACancel)
{
    struct Case {
        QString picker;
        const char* focus;
        bool closes;
    };
    // The doctor picker closes on Esc only from the search box or the grid. The radiologist picker
    // closes from each widget listed here.
    const QVector<Case> cases = {
        {"frmSelectDoc", "txtSearch", true},
        {"frmSelectDoc", "fgridDoc", true},
        {"frmSelectDoc", "btnSearch", false},
        {"frmSelectDoc", "btnClose", false},
        {"frmSelectRad", "txtSearch", true},
        {"frmSelectRad", "btnSelect", true},
        {"frmSelectRad", "chkAllDoctors", true},
    };
    for (const Case& c : cases) {
        // A successful pick comes first, so the cancel below follows a handed-back value and must
        // not repeat it.
        ASSERT_TRUE(pick<DoctorPicker>(c.picker, [](DoctorPicker& w) { w.btnSelect->click(); }).has_value());
        bool open = false;
        const auto doctor = pick<DoctorPicker>(c.picker, [&](DoctorPicker& w) {
            auto* focus = w.findChild<QWidget*>(c.focus);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            open = w.isVisible();
            // The explicit close covers the cases where Esc left the window open. Either way no
            // doctor comes back.
            w.close();
        });
        EXPECT_EQ(open, !c.closes) << c.picker.toStdString() << " " << c.focus;
        EXPECT_FALSE(doctor.has_value()) << c.picker.toStdString() << " " << c.focus;
    }
}

TV_DB_TEST_SUITE(DoctorPickerTest);

}
