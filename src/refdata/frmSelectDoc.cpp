/*
 * Gives the doctor picker its search and its Esc rule. Searches pass the fixed value "0" and the
 * search text to the hospital doctor search. Esc closes the picker only when nothing has focus, or
 * when the search box or the list has it.
 */
#include "refdata/frmSelectDoc.h"

#include "refdata/ops/DoctorSearch.h"
#include "ui/AppContext.h"

#include <QLineEdit>
#include <QTableWidget>

frmSelectDoc::frmSelectDoc(AppContext& app)
    : DoctorPicker(app, "frmSelectDoc", QStringLiteral(" Select Doctor "), "fgridDoc",
        QStringLiteral(" List of Doctors "), QStringLiteral("Last Name:"))
{
}

RefRows frmSelectDoc::search(const QString& text)
{
    return doctorsearch::spRADIOLOGY_SearchDoctors(m_app.db(), QStringLiteral("0"), text);
}

bool frmSelectDoc::escCloses(const QWidget* focus) const
{
    return !focus || focus == txtSearch || focus == grid;
}
