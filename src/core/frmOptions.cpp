#include "core/frmOptions.h"

#include "core/ops/LeadingNumber.h"
#include "core/ops/TemporaryFolder.h"
#include "platform/Database.h"
#include "platform/DicomCodecs.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Where each stored box lives. The station's own application also holds the database connection, which no reset
// here may touch: only its "Main" section is the station's settings.
const QString kStation = QStringLiteral("Talvinorex");
const QString kStationSection = QStringLiteral("Main");
const QString kCompanyApp = QStringLiteral("RadovuRURI");
const QString kTempApp = QStringLiteral("TevranTalvinorex");

QString switchText(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QPushButton* button(const QString& caption, const char* name)
{
    auto* b = named(new QPushButton(caption), name);
    b->setAutoDefault(false);
    return b;
}

}

frmOptions::frmOptions(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Settings"));

    txtModalityCode = named(new QLineEdit, "txtModalityCode");
    txtCompanyName = named(new QLineEdit, "txtCompanyName");
    txtTempFolder = named(new QLineEdit, "txtTempFolder");
    chkUseHospPat = named(new QCheckBox(QStringLiteral("Use Hospital Patients")), "chkUseHospPat");
    chkUsePacsDBExamCodes = named(new QCheckBox(QStringLiteral("Use PACS DB Exam Codes")), "chkUsePacsDBExamCodes");
    chkDebugMode = named(new QCheckBox(QStringLiteral("Maintenance Mode")), "chkDebugMode");

    Command1 = named(new QPushButton(QStringLiteral("&OK")), "Command1");
    Command1->setDefault(true);
    cmdCancel = button(QStringLiteral("&Close"), "cmdCancel");
    cmdResetSettings = button(QStringLiteral("&Reset Settings"), "cmdResetSettings");
    cmdResetWindowPos = button(QStringLiteral("Reset Window Positions"), "cmdResetWindowPos");
    cmdServer = button(QStringLiteral("Server"), "cmdServer");
    cmdDICOM = button(QStringLiteral("DICOM Settings"), "cmdDICOM");
    cmdUpdateDB = button(QStringLiteral("Update DB"), "cmdUpdateDB");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Modality Code:"), txtModalityCode);
    form->addRow(QStringLiteral("Company Name:"), txtCompanyName);
    form->addRow(QStringLiteral("Temp Folder:"), txtTempFolder);
    form->addRow(chkUseHospPat);
    form->addRow(chkUsePacsDBExamCodes);
    form->addRow(chkDebugMode);
    auto* tools = new QVBoxLayout;
    for (QPushButton* b : {cmdServer, cmdDICOM, cmdResetSettings, cmdResetWindowPos, cmdUpdateDB})
        tools->addWidget(b);
    tools->addStretch();
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(Command1);
    closing->addWidget(cmdCancel);
    auto* grid = new QGridLayout(this);
    grid->addLayout(form, 0, 0);
    grid->addLayout(tools, 0, 1);
    grid->addLayout(closing, 1, 0, 1, 2);
    grid->setColumnMinimumWidth(0, 360);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, &frmOptions::Command1_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdResetSettings, &QPushButton::clicked, this, &frmOptions::cmdResetSettings_Click);
    connect(cmdResetWindowPos, &QPushButton::clicked, this, &frmOptions::cmdResetWindowPos_Click);
    connect(cmdServer, &QPushButton::clicked, this, [this] { m_app.windows.show(QStringLiteral("frmServer")); });
    connect(cmdDICOM, &QPushButton::clicked, this, [this] { m_app.windows.show(QStringLiteral("OptionsBox")); });
    connect(cmdUpdateDB, &QPushButton::clicked, this, &frmOptions::cmdUpdateDB_Click);
    // The toolkit's own lines go to standard error while maintenance mode is on, as the trace boxes show.
    connect(chkDebugMode, &QCheckBox::toggled, this, [](bool on) { platform::showToolkitLog(on); });
    connect(this, &QObject::destroyed, [] { platform::showToolkitLog(false); });

    loadSettings();
}

void frmOptions::loadSettings()
{
    platform::SettingsStore& s = m_app.settings;
    txtModalityCode->setText(s.get(kStation, kStationSection, QStringLiteral("AcquireModalityCode"), "US"));
    // Start-up takes exam codes from the station's table whatever is stored, so the box shows the source in use:
    // an OK meant for another box must not switch the coded library to the hospital's exam table.
    chkUsePacsDBExamCodes->setChecked(m_app.g.gUsePacsDBExamCodes == 1);
    chkUseHospPat->setChecked(switchedOn(s.get(kStation, kStationSection, QStringLiteral("chkUseHospPat"))));
    // With nothing stored the box shows the folder in use (the per-user one start-up made), not the shared system
    // folder: an OK that only meant to change another box must not move patient images where other users can read.
    const QString inUse = m_app.g.gTempFolder.isEmpty() ? QDir::tempPath() : m_app.g.gTempFolder;
    txtTempFolder->setText(s.get(kTempApp, QStringLiteral("Codec"), QStringLiteral("TempFolder"), inUse));
    txtCompanyName->setText(s.get(kCompanyApp, kStationSection, QStringLiteral("CompanyName")));
    chkDebugMode->setChecked(false);
}

// The modality takes effect for new studies at once (they read the stored code); the study list, the server folder
// level and the worklist keep the modality of the start until the next one. The temporary folder is used at once,
// so it is made now, or refused while the dialog stays open to correct it.
void frmOptions::Command1_Click()
{
    const QString tempFolder = temporaryFolder(txtTempFolder->text(), m_app.dataFolder);
    if (tempFolder != m_app.g.gTempFolder) {
        if (const QString problem = readyTemporaryFolder(tempFolder, m_app.dataFolder); !problem.isEmpty()) {
            m_app.prompter.message(
                problem + QStringLiteral(" Nothing was stored."), platform::Prompter::Icon::Exclamation);
            txtTempFolder->setFocus();
            return;
        }
    }
    const QString notStored = m_app.settings.saveAll({
        {kStation, kStationSection, QStringLiteral("AcquireModalityCode"), txtModalityCode->text()},
        {kStation, kStationSection, QStringLiteral("UsePacsDBExamCodes"), switchText(chkUsePacsDBExamCodes)},
        {kStation, kStationSection, QStringLiteral("chkUseHospPat"), switchText(chkUseHospPat)},
        {kTempApp, QStringLiteral("Codec"), QStringLiteral("TempFolder"), txtTempFolder->text()},
        {kCompanyApp, kStationSection, QStringLiteral("CompanyName"), txtCompanyName->text()},
    });
    // What was not stored is not used either: the next start would not find it.
    if (!notStored.isEmpty()) {
        m_app.prompter.message(notStored, platform::Prompter::Icon::Critical);
        return;
    }
    m_app.g.gUsePacsDBExamCodes = chkUsePacsDBExamCodes->isChecked() ? 1 : 0;
    m_app.g.gUseHospPat = chkUseHospPat->isChecked() ? 1 : 0;
    m_app.g.gTempFolder = tempFolder;
    m_app.g.gCompanyName = txtCompanyName->text();
    close();
}

// The boxes and the values in use stay until the dialog or the program loads again.
void frmOptions::cmdResetSettings_Click()
{
    if (!m_app.prompter.askYesNo(QStringLiteral("Reset the station's modality code and its two switches to their "
                                                "defaults? The database connection is kept.")))
        return;
    if (const QString error = m_app.settings.deleteSection(kStation, kStationSection); !error.isEmpty())
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
}

void frmOptions::cmdResetWindowPos_Click()
{
    if (const QString error = m_app.settings.deleteSection(QStringLiteral("PACS"), QStringLiteral("WindowSize"));
        !error.isEmpty())
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
}

void frmOptions::cmdUpdateDB_Click()
{
    QString error;
    {
        const WaitCursor wait;
        error = m_app.db().addMissingColumns();
    }
    if (!error.isEmpty())
        modMain::LogMessage(m_app, error);
    m_app.prompter.message(QStringLiteral("Done."));
}
