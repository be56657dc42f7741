/*
 * Builds the five-tab options dialog and keeps seven of its line edits in the settings store under
 * one application and section name. storedBoxes is the one list of those boxes with their keys and
 * defaults. loadStored reads that list when the dialog is built, and cmdOK_Click writes it back in
 * a single saveAll call. values() gathers the current text of the boxes the senders use into
 * DicomOptions, and currentDicomOptions reads it from whatever dialog app.windows.get returns.
 */
#include "core/OptionsBox.h"

#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Every stored key lives under this pair; frmMain reads its "Source" value under the same two
// literal names.
const QString kApplication = QStringLiteral("RADOVURURI");
const QString kSection = QStringLiteral("ACQUIRE");

QLineEdit* lineEdit(const char* name, const QString& text = {})
{
    return named(new QLineEdit(text), name);
}

QComboBox* comboBox(const char* name, const QStringList& items)
{
    // Editable without insertion: typed text becomes currentText, and so reaches values(), without
    // being added to the list; the first item is the starting value.
    auto* box = named(new QComboBox, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

QGroupBox* frame(const QString& caption, QLayout* layout)
{
    auto* box = new QGroupBox(caption);
    box->setLayout(layout);
    return box;
}

QWidget* page(QLayout* layout)
{
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

QFormLayout* nodeForm(QLineEdit* node, QLineEdit* port, QLineEdit* ae)
{
    // Each call makes a new form, so the storage, query, worklist and printer pages each get their
    // own three rows; the printer page adds a fourth to its copy.
    auto* form = new QFormLayout;
    form->addRow("Node Name or IP Address", node);
    form->addRow("Port Number", port);
    form->addRow("AE Name", ae);
    return form;
}

}

OptionsBox::OptionsBox(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName("OptionsBox");
    setWindowTitle("Options");

    WindowAll = named(new QCheckBox("Window All Images together?"), "WindowAll");
    CopyAllFrames = named(new QCheckBox("Copy all Frames as separate images"), "CopyAllFrames");
    auto* viewerPage = new QVBoxLayout;
    viewerPage->addWidget(WindowAll);
    viewerPage->addWidget(CopyAllFrames);
    viewerPage->addStretch();

    AEName = lineEdit("AEName");
    // The listen port starts at 1111, the port that MoveWarning's text names for LOCAL.
    Port = lineEdit("Port", "1111");
    auto* scpPage = new QFormLayout;
    scpPage->addRow("This Application Entitiy Title", AEName);
    scpPage->addRow("Port to Listen On:", Port);

    StorageNode = lineEdit("StorageNode");
    StoragePort = lineEdit("StoragePort");
    StorageAE = lineEdit("StorageAE");
    Async = named(new QCheckBox("Send requests asynchronously"), "Async");
    auto* storagePage = new QVBoxLayout;
    storagePage->addWidget(frame("Remote SCP", nodeForm(StorageNode, StoragePort, StorageAE)));
    storagePage->addWidget(Async);
    storagePage->addWidget(new QLabel("See Query SCU page for local AE title used"));
    storagePage->addStretch();

    // These query and print defaults are not stored; they come back at every construction of the
    // dialog.
    RemoteNode = lineEdit("RemoteNode", kLocalHostName);
    RemotePort = lineEdit("RemotePort", "104");
    RemoteAE = lineEdit("RemoteAE", "REMOTE_AET");
    CallingAE = lineEdit("CallingAE", "LOCAL");
    MoveDestination = lineEdit("MoveDestination", "LOCAL");
    auto* localForm = new QFormLayout;
    localForm->addRow("Calling AE Name to Use", CallingAE);
    localForm->addRow("Move Destination", MoveDestination);
    StudyRoot = named(new QRadioButton("Study"), "StudyRoot");
    PatientRoot = named(new QRadioButton("Patient"), "PatientRoot");
    // frame() moves each set of radio buttons into its own group box, and auto-exclusive buttons
    // only exclude siblings under the same parent. The query root and the retrieve method are
    // therefore chosen independently, starting at Patient and C-GET.
    PatientRoot->setChecked(true);
    auto* rootFrame = new QVBoxLayout;
    rootFrame->addWidget(StudyRoot);
    rootFrame->addWidget(PatientRoot);
    A_CMOVE = named(new QRadioButton("Asynchronous C-MOVE"), "A_CMOVE");
    S_CMOVE = named(new QRadioButton("Synchronous C-MOVE"), "S_CMOVE");
    CGET = named(new QRadioButton("C-GET"), "CGET");
    CGET->setChecked(true);
    auto* retrieveFrame = new QVBoxLayout;
    retrieveFrame->addWidget(A_CMOVE);
    retrieveFrame->addWidget(S_CMOVE);
    retrieveFrame->addWidget(CGET);
    wRemoteNode = lineEdit("wRemoteNode");
    wRemotePort = lineEdit("wRemotePort");
    wRemoteAE = lineEdit("wRemoteAE");
    txtBranchCode = lineEdit("txtBranchCode");
    auto* branchRow = new QFormLayout;
    branchRow->addRow("Branch Code:", txtBranchCode);
    auto* queryGrid = new QGridLayout;
    queryGrid->addWidget(frame("Remote SCP", nodeForm(RemoteNode, RemotePort, RemoteAE)), 0, 0);
    queryGrid->addWidget(frame("Local AE", localForm), 0, 1);
    queryGrid->addWidget(frame("Query Root", rootFrame), 1, 0);
    queryGrid->addWidget(frame("Retrieve Method", retrieveFrame), 1, 1);
    queryGrid->addWidget(frame("Worklist", nodeForm(wRemoteNode, wRemotePort, wRemoteAE)), 2, 0);
    queryGrid->addLayout(branchRow, 2, 1, Qt::AlignTop);

    PrintNode = lineEdit("PrintNode", kLocalHostName);
    PrintPort = lineEdit("PrintPort", "104");
    PrintAE = lineEdit("PrintAE", "DOZA");
    PrintCallingAE = lineEdit("PrintCallingAE", "DOZA");
    auto* printerForm = nodeForm(PrintNode, PrintPort, PrintAE);
    printerForm->addRow("Calling AE Name to Use", PrintCallingAE);
    // The C++ escape gives a single backslash, so the first item reads STANDARD, a backslash and
    // 1,1.
    PrintFormat = comboBox("PrintFormat", {"STANDARD\\1,1", "STANDARD\\2,3"});
    PrintOrientation = comboBox("PrintOrientation", {"PORTRAIT", "LANDSCAPE"});
    FilmSize = comboBox("FilmSize", {"8INX10IN", "14INx17IN"});
    Magnification = comboBox("Magnification", {"NONE", "CUBIC", "LINEAR"});
    auto* filmForm = new QFormLayout;
    filmForm->addRow("Print Format Name", PrintFormat);
    filmForm->addRow("Orientation", PrintOrientation);
    filmForm->addRow("Film Size", FilmSize);
    filmForm->addRow("Magnifaction Type", Magnification);
    auto* printPage = new QVBoxLayout;
    printPage->addWidget(frame("Printer", printerForm));
    printPage->addLayout(filmForm);
    printPage->addStretch();

    tabOptions = named(new QTabWidget, "tabOptions");
    tabOptions->addTab(page(viewerPage), "Viewer");
    tabOptions->addTab(page(scpPage), "General SCP");
    tabOptions->addTab(page(storagePage), "Storage && Verification SCU");
    tabOptions->addTab(page(queryGrid), "Query SCU");
    tabOptions->addTab(page(printPage), "Printing");

    cmdOK = named(new QPushButton("OK"), "cmdOK");
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabOptions);
    layout->addLayout(buttons);
    // The dialog's size follows the layout's size hint and cannot be changed by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &OptionsBox::cmdOK_Click);
    // The clicked signal fires only on a user's click, so setting a radio button from code shows
    // no warning.
    connect(A_CMOVE, &QRadioButton::clicked, this, &OptionsBox::MoveWarning);
    connect(S_CMOVE, &QRadioButton::clicked, this, &OptionsBox::MoveWarning);

    // Must come after every stored box exists, because storedBoxes hands out the pointers that
    // loadStored dereferences.
    loadStored();
}

// Built afresh at each call from the live boxes. Loading and saving walk the same list, so a box
// added here is both read and stored under its key, and starts at its default when the store has
// no value for that key.
QList<OptionsBox::StoredBox> OptionsBox::storedBoxes() const
{
    return {
        {StorageNode, "StorageServer", kDefaultDicomNode},
        {StoragePort, "StoragePort", "104"},
        {StorageAE, "StorageAEName", "TEVRAN"},
        {wRemoteNode, "wRemoteNode", kDefaultDicomNode},
        {wRemotePort, "wRemotePort", "105"},
        {wRemoteAE, "wRemoteAE", "TEVRAN"},
        {txtBranchCode, "txtBranchCode", ""},
    };
}

void OptionsBox::loadStored()
{
    for (const StoredBox& stored : storedBoxes())
        stored.box->setText(m_app.settings.get(kApplication, kSection, stored.key, stored.defaultValue));
}

// Every box takes any text: a sender, the worklist query and the printer check the node they use when they use
// it, so a box that nothing uses (the listen port, the query node) never stands in the way.
void OptionsBox::cmdOK_Click()
{
    // All values are gathered first and handed over in one call; a non-empty returned text is the
    // reason for the failure.
    QVector<platform::SettingsValue> values;
    for (const StoredBox& stored : storedBoxes())
        values.append({kApplication, kSection, stored.key, stored.box->text()});
    if (const QString notStored = m_app.settings.saveAll(values); !notStored.isEmpty()) {
        // On failure the dialog stays open with the typed text, so the user can retry OK.
        m_app.prompter.message(notStored, platform::Prompter::Icon::Critical);
        return;
    }
    // Hiding rather than closing keeps the dialog loaded, so values() goes on returning what was
    // typed.
    hide();
}

void OptionsBox::MoveWarning()
{
    // The destination quoted is the Move Destination box's text at the moment of the click.
    m_app.prompter.message(
        "You have requested use of a C-MOVE operation.  Please note that this can ONLY work if the SCP has been set "
        "up to 'know' your AET title, and to associate it with your IP address and listening port.  If the "
        "supplied Access server is running on the same machine, then this is OK, as it associates LOCAL = "
        + kLocalHostName
        + "/1111, but if using another server, then this information MUST be set up on that server, as the DICOM "
          "C-MOVE protocol allows no method of specifying the destination other than the AE title, which for you "
          "currently is '"
        + MoveDestination->text() + "'");
}

DicomOptions OptionsBox::values() const
{
    // The braces fill DicomOptions in order, so this list must follow its members. CallingAE,
    // PrintCallingAE and the film settings are not stored and so always start from their designed
    // values.
    return {
        StorageNode->text(),
        StoragePort->text(),
        StorageAE->text(),
        CallingAE->text(),
        wRemoteNode->text(),
        wRemotePort->text(),
        wRemoteAE->text(),
        txtBranchCode->text(),
        PrintNode->text(),
        PrintPort->text(),
        PrintAE->text(),
        PrintCallingAE->text(),
        PrintFormat->currentText(),
        PrintOrientation->currentText(),
        FilmSize->currentText(),
        Magnification->currentText(),
    };
}

DicomOptions currentDicomOptions(AppContext& app)
{
    // Without the dialog every value is empty, which each sender refuses with its reason.
    const auto* options = app.windows.get<OptionsBox>();
    // When no dialog comes back, default-built options are returned, and each sender refuses them
    // with its own reason.
    return options ? options->values() : DicomOptions{};
}
