/*
 * Exam picker built on CataloguePicker. It lists the catalogue of one modality by exam name
 * prefix, lets the user add, rename and delete that modality's exams, and returns the chosen
 * exam's id and name. The base class calls list, addRow, updateRow and choose. setRequest sets
 * Modality before start, since each of those reads it.
 */
#include "refdata/frmExams.h"

#include "refdata/ops/ExamCatalogue.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"

#include <QLineEdit>
#include <QPushButton>

frmExams::frmExams(AppContext& app)
    : CataloguePicker(app,
        {"frmExams", QStringLiteral(" Exams"), QStringLiteral(" List of Exam "), QStringLiteral("&Exam Name:"),
            QStringLiteral("S&elect"), "fgridExam",
            {{QStringLiteral("Exam ID"), 1000}, {QStringLiteral("Exam Name"), 4000}, {QStringLiteral("Mod."), 500}},
            QSize(400, 260), QStringLiteral("ExamID"), examcatalogue::kIdLength, AfterSearch::ListTakesKeyboard})
{
    cmdDel = refgrid::button(QStringLiteral("Delete"), "cmdDel");
    txtExamNameAdd = named(new QLineEdit, "txtExamNameAdd");
    txtExamNameAdd->setMaxLength(examcatalogue::kNameLength);
    // The delete button joins the base's buttons, and the id and name boxes form the add/update
    // fields.
    arrange({cmdDel}, {{QStringLiteral("Exam ID:"), txtExamIDAdd}, {QStringLiteral("Exam Name:"), txtExamNameAdd}});
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });

    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void frmExams::setRequest(const PickedExam::Request& request)
{
    Modality = request.modality;
    start();
}

RefRows frmExams::list(const QString& search)
{
    return examcatalogue::list(m_app.db(), Modality, search);
}

QString frmExams::addRow()
{
    return examcatalogue::add(m_app.db(), Modality, txtExamIDAdd->text(), txtExamNameAdd->text());
}

QString frmExams::updateRow()
{
    return examcatalogue::rename(m_app.db(), Modality, txtExamIDAdd->text(), txtExamNameAdd->text());
}

void frmExams::choose()
{
    // Columns 0 and 1 hold the id and name; each is empty when no row is current.
    m_picked = PickedExam {refgrid::current(grid, 0), refgrid::current(grid, 1)};
}

void frmExams::cmdDel_Click()
{
    // Without a current row nothing happens, so the placeholder row of an empty list is never
    // removed.
    if (!refgrid::hasCurrentRow(grid))
        return;
    afterWrite(examcatalogue::remove(m_app.db(), Modality, refgrid::current(grid, 0)));
}

void frmExams::done(int result)
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    QDialog::done(result);
}
