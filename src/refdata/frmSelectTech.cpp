/*
 * Technologist picker built on CataloguePicker. The constructor hands the base its window and grid
 * names, four grid columns with widths in twips, a size, the "UserID" id column, the id length,
 * and the rule that focus stays put after a search. It then adds three name boxes, each limited to
 * the store's name length. The list, add and update hooks pass the search text or the four boxes
 * to the technologists store and return what it returns. choose copies the current row's four
 * columns into m_picked.
 */
#include "refdata/frmSelectTech.h"

#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QLineEdit>

namespace {

QLineEdit* box(const char* name, int limit)
{
    // Creates a named line edit limited to the given number of characters.
    auto* b = named(new QLineEdit, name);
    b->setMaxLength(limit);
    return b;
}

}

frmSelectTech::frmSelectTech(AppContext& app)
    : CataloguePicker(app,
        {"frmSelectTech", QStringLiteral(" Technologist "), QStringLiteral(" List of Technologists "),
            QStringLiteral("Last Name:"), QStringLiteral("Select"), "fgridUser",
            {{QStringLiteral("User ID"), 1200}, {QStringLiteral("Last Name"), 1700},
                {QStringLiteral("First Name"), 1700}, {QStringLiteral("Middle Name"), 1700}},
            QSize(430, 240), QStringLiteral("UserID"), technologists::kIdLength, AfterSearch::FocusStays})
{
    txtExamNameLast = box("txtExamNameLast", technologists::kNameLength);
    txtExamNameFirst = box("txtExamNameFirst", technologists::kNameLength);
    txtExamNameMiddle = box("txtExamNameMiddle", technologists::kNameLength);
    // The layout rows put the id box first, then the last, first and middle name boxes.
    arrange({}, {{QStringLiteral("ID:"), txtExamIDAdd}, {QStringLiteral("Last Name:"), txtExamNameLast},
                    {QStringLiteral("First Name:"), txtExamNameFirst},
                    {QStringLiteral("Middle Name:"), txtExamNameMiddle}});
}

RefRows frmSelectTech::list(const QString& search)
{
    return technologists::list(m_app.db(), search);
}

technologists::Technologist frmSelectTech::boxes() const
{
    // The box text is passed as typed, without trimming, in the order id, last name, first name,
    // middle name.
    return {txtExamIDAdd->text(), txtExamNameLast->text(), txtExamNameFirst->text(), txtExamNameMiddle->text()};
}

QString frmSelectTech::addRow()
{
    return technologists::add(m_app.db(), boxes());
}

QString frmSelectTech::updateRow()
{
    // Update goes through the store's rename with the same four boxes as add.
    return technologists::rename(m_app.db(), boxes());
}

void frmSelectTech::choose()
{
    // Columns 0 to 3 are the User ID, last, first and middle name columns given to the base.
    m_picked = PickedTechnologist {
        refgrid::current(grid, 0), refgrid::current(grid, 1), refgrid::current(grid, 2), refgrid::current(grid, 3)};
}
