/*
 * Radiologist picker built on DoctorPicker, with a check box inserted at the top of the list frame
 * and ticked at start. A search passes the text and the box's state to the active-doctor search,
 * so while the box is ticked only radiologists are listed.
 */
#include "refdata/frmSelectRad.h"

#include "refdata/ops/DoctorSearch.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

frmSelectRad::frmSelectRad(AppContext& app)
    : DoctorPicker(app, "frmSelectRad", QStringLiteral(" Select Radiologist "), "fgridUser", QString(),
        QStringLiteral("&Last Name:"))
{
    chkAllDoctors = named(new QCheckBox(QStringLiteral("&Radiologist Only")), "chkAllDoctors");
    chkAllDoctors->setChecked(true);
    m_frameLayout->insertWidget(0, chkAllDoctors);
    // Tab from "&Close" moves on to the check box.
    setTabOrder(btnClose, chkAllDoctors);
}

RefRows frmSelectRad::search(const QString& text)
{
    return doctorsearch::activeDoctors(m_app.db(), text, chkAllDoctors->isChecked());
}
