/*
 * Edits where saved images go: a root and a folder under it, plus a switch that is stored for the
 * next start. The constructor reads the three stored values into the boxes. btnOk_Click trims the
 * boxes, lets folderUsable check the joined folder and offer to create it, stores all three values
 * in one saveAll, and only when every value was stored copies the root and folder into the values
 * in use. An event filter on both boxes and the OK button turns Enter into a step to the next
 * control.
 */
#include "core/frmServer.h"

#include "core/ops/LeadingNumber.h"
#include "images/ops/ImageLocation.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

const QString kApplication = QStringLiteral("radovuRuri");
const QString kSection = QStringLiteral("ServerInfo");
// Caps both path boxes; the offered default root is compared with the box's length limit before it
// is used.
constexpr int kLongestBox = 50;

QLineEdit* pathBox(const char* name, const QString& tip)
{
    auto* box = named(new QLineEdit, name);
    box->setMaxLength(kLongestBox);
    box->setToolTip(tip);
    return box;
}

}

frmServer::frmServer(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmServer"));
    setWindowTitle(QStringLiteral("Image Location Configuration"));
    // CustomizeWindowHint drops the default title-bar buttons, so only the title and the close
    // button are shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Paths keep the letters as typed: file names are case-sensitive here.
    txtServerName = pathBox("txtServerName", QStringLiteral("ex : //server/share or /srv/images"));
    txtServerFolder = pathBox("txtServerFolder", QStringLiteral("ex : images/acquire"));
    chkOverrideImgPath = named(
        new QCheckBox(QStringLiteral("Override saved image path with current server name")), "chkOverrideImgPath");
    btnOk = named(new QPushButton(QStringLiteral("&OK")), "btnOk");
    btnOk->setAutoDefault(false);
    btnClose = named(new QPushButton(QStringLiteral("&Close")), "btnClose");
    btnClose->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server Name:"), txtServerName);
    form->addRow(QStringLiteral("Server Folder:"), txtServerFolder);
    form->addRow(chkOverrideImgPath);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtServerName->setMinimumWidth(320);

    // These filters send Enter to eventFilter before the boxes or the button handle it themselves.
    txtServerName->installEventFilter(this);
    txtServerFolder->installEventFilter(this);
    btnOk->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, &frmServer::btnOk_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    const platform::SettingsStore& s = m_app.settings;
    // Offered in the user's own data location: the system's temporary folder is often emptied at reboot. A path
    // longer than the box (and the file rows' column) holds is not offered cut short.
    const QString offered = QDir(m_app.dataFolder).filePath(QStringLiteral("images"));
    // A stored value always wins; only without one is the offered path used. If that path is, say,
    // 62 characters against the 50 allowed, the box starts empty instead.
    txtServerName->setText(s.get(kApplication, kSection, QStringLiteral("Server_Name"),
        offered.size() <= txtServerName->maxLength() ? offered : QString()));
    txtServerFolder->setText(s.get(kApplication, kSection, QStringLiteral("Server_Folder"), QStringLiteral("ACQUIRE")));
    chkOverrideImgPath->setChecked(switchedOn(s.get(kApplication, kSection, QStringLiteral("chkOverrideImgPath"))));
}

bool frmServer::folderUsable(const QString& serverName, const QString& serverFolder)
{
    // The values come trimmed, so a box of spaces counts as empty; focus goes to the root box
    // first when both are empty.
    if (serverName.isEmpty() || serverFolder.isEmpty()) {
        m_app.prompter.message(QStringLiteral("Give both the server name and the server folder."), Icon::Critical);
        (serverName.isEmpty() ? txtServerName : txtServerFolder)->setFocus();
        return false;
    }
    const QString folder = imagelocation::folderOf(serverName, serverFolder);
    imagelocation::Check check = imagelocation::check(folder);
    // Only a missing folder is offered for creation; any other problem goes straight to the
    // refusal below.
    if (check.missing) {
        if (!m_app.prompter.askYesNo(check.problem + QStringLiteral(" Create it?")))
            return false;
        if (const QString error = imagelocation::create(folder); !error.isEmpty()) {
            m_app.prompter.message(error, Icon::Critical);
            return false;
        }
        // Checked again after creating, so a folder that now exists but still fails the check is
        // refused below rather than kept.
        check = imagelocation::check(folder);
    }
    // Covers both a problem found at first and one that remains after creating.
    if (!check.problem.isEmpty()) {
        m_app.prompter.message(check.problem, Icon::Critical);
        return false;
    }
    return true;
}

// The override is read at start-up only, so the switch takes effect at the next start.
void frmServer::btnOk_Click()
{
    // The trimmed text is what gets checked, stored and used, so no stored value carries
    // surrounding spaces.
    const QString serverName = txtServerName->text().trimmed();
    const QString serverFolder = txtServerFolder->text().trimmed();
    if (!folderUsable(serverName, serverFolder))
        return;
    const QString notStored = m_app.settings.saveAll({
        {kApplication, kSection, QStringLiteral("Server_Name"), serverName},
        {kApplication, kSection, QStringLiteral("Server_Folder"), serverFolder},
        {kApplication, kSection, QStringLiteral("chkOverrideImgPath"),
            chkOverrideImgPath->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
    });
    // What was not stored is not used either: the next start would not find it.
    if (!notStored.isEmpty()) {
        m_app.prompter.message(notStored, Icon::Critical);
        return;
    }
    // The root and folder take effect at once; the override switch is only stored.
    m_app.g.gServerName = serverName;
    m_app.g.gServerFolder = serverFolder;
    m_app.prompter.message(
        QStringLiteral("Server Info successfully updated!"), Icon::Information, Buttons::Ok, QString());
    close();
}

bool frmServer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter leads from box to box to "&OK", which the next Enter presses (it is no auto-default, so that an
        // Enter in a box cannot press it first).
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on OK presses it; in the root box it moves to the folder box; in the folder
            // box it moves to OK.
            if (watched == btnOk)
                btnOk->click();
            else
                (watched == txtServerName ? static_cast<QWidget*>(txtServerFolder) : btnOk)->setFocus();
            // Consuming the key keeps the box's own Enter handling and the dialog's default button
            // from acting as well.
            return true;
        }
    }
    // Every other event is handled as usual.
    return QDialog::eventFilter(watched, event);
}
