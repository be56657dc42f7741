/*
 * Builds the viewer window and keeps its tiling, current-image and selection state. buildControls
 * creates the viewer and the tool panel and connects every control, and Form_Load then restores
 * the window placement and the stored tiling. On close, Form_Unload saves the placement and
 * empties the image collection. Tiling flows both ways: the boxes, whether typed in, spun or set
 * by a tile button, call SetRC on the viewer, and showTiling writes the viewer's tiling back under
 * a guard so those writes do not tile again. The spinners are vertical scroll bars whose value
 * runs opposite to the count they set.
 */
#include "viewer/frmImageViewer.h"

#include "core/ops/LeadingNumber.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"
#include "viewer/DicomViewer.h"
#include "viewer/Information.h"
#include "viewer/ops/Annotations.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Application and section under which cmdRem stores the tiling counts and Form_Load reads them
// back.
const QString kSettingsApp = QStringLiteral("TevranTalvinorex");
const QString kSettingsSection = QStringLiteral("Viewer");

// A box's text as a 16-bit whole number, halves to even; nothing for text that is no number in that range.
std::optional<int> boxNumber(const QLineEdit* box)
{
    bool ok = false;
    const double value = box->text().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Worked numbers: "12.5" gives 12, "-3.2" gives -3, and "32767.6" rounds to 32768, which is
    // out of range and gives nothing.
    const double whole = std::nearbyint(value);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return int(whole);
}

void setBoxText(QLineEdit* box, const QString& text)
{
    // Writing only on a real difference avoids a textChanged signal, which would tile again or
    // move the current image.
    if (box->text() != text)
        box->setText(text);
}

QScrollBar* spinner(QWidget* parent, const QString& name, int minimum, int maximum, int value)
{
    auto* spin = named(new QScrollBar(Qt::Vertical, parent), name);
    // The range is set before the value so the value is not clamped to the default range first.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setFixedSize(17, 26);
    return spin;
}

}

frmImageViewer::frmImageViewer(AppContext& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmImageViewer"));
    setWindowTitle(QStringLiteral("DICOM Image Viewer"));
    // Must follow buildControls: Form_Load writes into the boxes and relies on the connections
    // made there to tile the viewer.
    buildControls();
    Form_Load();
}

frmImageViewer::~frmImageViewer() = default;

void frmImageViewer::buildControls()
{
    // Designed inner size 12660 x 11415 twips on a dark grey ground.
    resize(844, 761);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(dark);
    setAutoFillBackground(true);

    auto button = [](QWidget* parent, const QString& name, const QString& caption) {
        return named(new QPushButton(caption, parent), name);
    };

    Viewer = named(new DicomViewer(m_app.session().viewerImages(), this), "Viewer");

    fraTools = named(new QWidget(this), "fraTools");
    QPalette panel = QApplication::palette();
    panel.setColor(QPalette::Window, panel.color(QPalette::Window));
    fraTools->setPalette(panel);
    fraTools->setAutoFillBackground(true);
    fraTools->setFixedWidth(215);

    // The output buttons; their work comes with printing, sending and export.
    auto* output = new QGridLayout;
    cmdPrint = button(fraTools, QStringLiteral("cmdPrint"), QStringLiteral("Print"));
    cmdImageInfo = button(fraTools, QStringLiteral("cmdImageInfo"), QStringLiteral("Image Info"));
    cmdDICOMSendOne = button(fraTools, QStringLiteral("cmdDICOMSendOne"), QStringLiteral("Dicom Send"));
    cmdDicomSend = button(fraTools, QStringLiteral("cmdDicomSend"), QStringLiteral("Dicom Send All"));
    Export = button(fraTools, QStringLiteral("Export"), QStringLiteral("Export Image"));
    cmdExportDir = button(fraTools, QStringLiteral("cmdExportDir"), QStringLiteral("Export All"));
    FileWrite = button(fraTools, QStringLiteral("FileWrite"), QStringLiteral("Save as..."));
    cmdPrintAll = button(fraTools, QStringLiteral("cmdPrintAll"), QStringLiteral("Dicom Print"));
    QPushButton* const outputs[] = {cmdPrint, cmdImageInfo, cmdDICOMSendOne, cmdDicomSend,
                                    Export,   cmdExportDir, FileWrite,       cmdPrintAll};
    // Two buttons per row, e.g. i = 5 goes to row 2, column 1. All eight start disabled, and only
    // Image Info is enabled further down.
    for (int i = 0; i < 8; ++i) {
        QPushButton* b = outputs[i];
        b->setEnabled(false);
        b->setMinimumHeight(41);
        output->addWidget(b, i / 2, i % 2);
    }

    Frame3 = named(new QGroupBox(QStringLiteral("Tile"), fraTools), "Frame3");
    auto* tileGrid = new QGridLayout;
    QPushButton** tiles[] = {&cmnuTile1x1, &cmnuTile1x2, &cmnuTile1x3, &cmnuTile2x1, &cmnuTile2x2,
                             &cmnuTile2x3, &cmnuTile3x1, &cmnuTile3x2, &cmnuTile3x3};
    for (int i = 0; i < 9; ++i) {
        // r and c count from 1 and caption rows by columns, e.g. i = 5 gives r = 2, c = 3, caption
        // "2x3" in grid cell (1, 2), and SetRC(2, 3).
        const int r = i / 3 + 1, c = i % 3 + 1;
        const QString caption = QStringLiteral("%1x%2").arg(r).arg(c);
        *tiles[i] = button(Frame3, QStringLiteral("cmnuTile") + caption, caption);
        tileGrid->addWidget(*tiles[i], i / 3, i % 3);
        connect(*tiles[i], &QPushButton::clicked, this, [this, r, c] { SetRC(r, c); });
    }
    Columns = named(new QLineEdit(QStringLiteral("2"), Frame3), "Columns");
    Rows = named(new QLineEdit(QStringLiteral("2"), Frame3), "Rows");
    // A spinner value of 10 stands for a count of 1 (10 − 10 + 1). This value is set before any
    // connection, so the boxes keep their "2".
    ColSpin = spinner(Frame3, QStringLiteral("ColSpin"), 1, 10, 10);
    RowSpin = spinner(Frame3, QStringLiteral("RowSpin"), 1, 10, 10);
    cmdRem = button(Frame3, QStringLiteral("cmdRem"), QStringLiteral("Remember"));
    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("Columns:"), Frame3), 0, 0);
    counts->addWidget(Columns, 0, 1);
    counts->addWidget(ColSpin, 0, 2);
    counts->addWidget(new QLabel(QStringLiteral("Rows:"), Frame3), 1, 0);
    counts->addWidget(Rows, 1, 1);
    counts->addWidget(RowSpin, 1, 2);
    auto* tileLayout = new QVBoxLayout(Frame3);
    tileLayout->addLayout(tileGrid);
    tileLayout->addLayout(counts);
    tileLayout->addWidget(cmdRem);

    cmdClose = button(fraTools, QStringLiteral("cmdClose"), QStringLiteral("Close"));
    cmdClose->setMinimumHeight(41);

    // The current-image number is kept up to date but not shown.
    Frame2 = named(new QGroupBox(fraTools), "Frame2");
    current = named(new QLineEdit(Frame2), "current");
    // Starts with a 0..0 range, the value current_Change gives when there are no images.
    CurrentSpin = spinner(Frame2, QStringLiteral("CurrentSpin"), 0, 0, 0);
    auto* currentLayout = new QHBoxLayout(Frame2);
    currentLayout->addWidget(current);
    currentLayout->addWidget(CurrentSpin);
    currentLayout->addWidget(new QLabel(QStringLiteral("Current Image Number"), Frame2));
    Frame2->hide();

    auto* tools = new QVBoxLayout(fraTools);
    tools->addLayout(output);
    tools->addWidget(buildMouseFrame());
    tools->addWidget(buildDisplayFrame());
    tools->addStretch(1);
    tools->addWidget(Frame3);
    tools->addWidget(cmdClose);
    tools->addWidget(Frame2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 13, 28);
    layout->setSpacing(10);
    layout->addWidget(Viewer, 1);
    layout->addWidget(fraTools);

    connect(cmdClose, &QPushButton::clicked, this, &frmImageViewer::cmdClose_Click);
    connect(cmdRem, &QPushButton::clicked, this, &frmImageViewer::cmdRem_Click);
    connect(Rows, &QLineEdit::textChanged, this, &frmImageViewer::Rows_Change);
    connect(Columns, &QLineEdit::textChanged, this, &frmImageViewer::Columns_Change);
    connect(RowSpin, &QScrollBar::valueChanged, this, &frmImageViewer::RowSpin_Change);
    connect(ColSpin, &QScrollBar::valueChanged, this, &frmImageViewer::ColSpin_Change);
    connect(current, &QLineEdit::textChanged, this, &frmImageViewer::current_Change);
    connect(CurrentSpin, &QScrollBar::valueChanged, this, &frmImageViewer::CurrentSpin_Change);
    // Only focus-out is watched on these two boxes; it moves their spinners to match the typed
    // count.
    Rows->installEventFilter(this);
    Columns->installEventFilter(this);
    connect(Viewer, &DicomViewer::DblClick, this, &frmImageViewer::Viewer_DblClick);
    // The lambdas drop the arguments the handlers do not take.
    connect(Viewer, &DicomViewer::MouseDown, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers shift, int x, int y) { Viewer_MouseDown(shift, x, y); });
    connect(Viewer, &DicomViewer::MouseMove, this, &frmImageViewer::Viewer_MouseMove);
    connect(Viewer, &DicomViewer::MouseUp, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { Viewer_MouseUp(x, y); });
    connect(cmdImageInfo, &QPushButton::clicked, this, &frmImageViewer::cmdImageInfo_Click);
    cmdImageInfo->setEnabled(true);
    wireDicomButtons();
    connectOutputs();
    // Before the viewer refreshes its panel for the new image.
    connect(&Viewer->Images(), &ViewerImages::added, this, &frmImageViewer::Viewer_ImageAdded);
    connect(Viewer, &DicomViewer::LayoutChange, this, &frmImageViewer::Viewer_LayoutChange);
    connect(Viewer, &DicomViewer::ImageChange, this, &frmImageViewer::Viewer_ImageChange);
}

void frmImageViewer::Form_Load()
{
    modGeneral::RestoreWindowPlacement(m_app, *this);
    mMouseMode = kSelectTool;
    mDrawing = false;

    // The stored tiling, 3 for a count that is missing or 0.
    double columns = leadingNumber(m_app.settings.get(kSettingsApp, kSettingsSection, QStringLiteral("TileColumns")));
    double rows = leadingNumber(m_app.settings.get(kSettingsApp, kSettingsSection, QStringLiteral("TileRows")));
    if (columns == 0)
        columns = 3;
    if (rows == 0)
        rows = 3;
    // QString::number prints a whole count without a decimal part, e.g. 3 gives "3".
    setBoxText(Columns, QString::number(columns));
    setBoxText(Rows, QString::number(rows));
    // A box that already held the stored count raised no change: tile from both boxes once more, so the viewer
    // shows the tiling the boxes show.
    Rows_Change();

    // The tiling a double-click in 1x1 returns to. It is taken from the boxes, falling back to the
    // viewer's own tiling for text that is not a number.
    mSavedRows = boxNumber(Rows).value_or(Viewer->Rows());
    mSavedColumns = boxNumber(Columns).value_or(Viewer->Columns());
    // Images captured while the window was not loaded are shown as if they had just come.
    if (Viewer->Images().Count() > 0) {
        Viewer_LayoutChange();
        Viewer_ImageChange();
    }
}

void frmImageViewer::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    // Accepting lets the close proceed after unloading; the window is never kept open here.
    event->accept();
}

void frmImageViewer::Form_Unload()
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    // The images and the selection go with the window: a later study must never be acted on through them.
    mSelectedImage.reset();
    mPanImage.reset();
    Viewer->Images().Clear();
}

void frmImageViewer::cmdClose_Click()
{
    close();
}

void frmImageViewer::cmdImageInfo_Click()
{
    // Nothing happens when the app context yields no Information window. NewData runs before show
    // so the window opens with fresh text.
    if (auto* info = m_app.windows.get<Information>()) {
        info->NewData();
        m_app.windows.show(QStringLiteral("Information"));
    }
}

void frmImageViewer::cmdRem_Click()
{
    // The boxes' text is stored as typed, not rounded. saveAll hands back a description of what
    // could not be stored, and an empty one means everything was saved.
    if (const QString notStored = m_app.settings.saveAll({
            {kSettingsApp, kSettingsSection, QStringLiteral("TileColumns"), Columns->text()},
            {kSettingsApp, kSettingsSection, QStringLiteral("TileRows"), Rows->text()},
        });
        !notStored.isEmpty())
        m_app.prompter.message(notStored, platform::Prompter::Icon::Critical);
}

void frmImageViewer::SetRC(int Rs, int Cs)
{
    // The viewer may take a different tiling than asked for, and showTiling puts what it actually
    // took into the boxes.
    Viewer->setTiling(Rs, Cs);
    showTiling();
}

void frmImageViewer::showTiling()
{
    // The guard is restored rather than cleared, so nested calls keep it. The chain SetRC →
    // showTiling → textChanged → Rows_Change returns early while it is set.
    const bool showing = mShowingTiling;
    mShowingTiling = true;
    setBoxText(Rows, QString::number(Viewer->Rows()));
    setBoxText(Columns, QString::number(Viewer->Columns()));
    mShowingTiling = showing;
}

void frmImageViewer::Rows_Change()
{
    if (mShowingTiling)
        return;
    const auto rows = boxNumber(Rows);
    const auto columns = boxNumber(Columns);
    // Both boxes must hold numbers, otherwise the viewer keeps its tiling; an emptied box while
    // typing therefore tiles nothing.
    if (rows && columns)
        SetRC(*rows, *columns);
}

void frmImageViewer::Columns_Change()
{
    Rows_Change();
}

void frmImageViewer::RowSpin_Change()
{
    // With maximum 10, value 10 gives 1 and value 1 gives 10. The new text raises textChanged, and
    // Rows_Change then tiles.
    Rows->setText(QString::number(RowSpin->maximum() - RowSpin->value() + 1));
}

void frmImageViewer::ColSpin_Change()
{
    Columns->setText(QString::number(ColSpin->maximum() - ColSpin->value() + 1));
}

void frmImageViewer::Rows_LostFocus()
{
    // The inverse mapping: 4 rows gives value 7. QScrollBar clamps the value to 1..10, and a
    // changed value raises valueChanged, which writes the count back through RowSpin_Change. For
    // example, 12 rows gives -1, which is clamped to 1, which writes 10 back.
    if (const auto rows = boxNumber(Rows))
        RowSpin->setValue(RowSpin->maximum() - *rows + 1);
}

void frmImageViewer::Columns_LostFocus()
{
    if (const auto columns = boxNumber(Columns))
        ColSpin->setValue(ColSpin->maximum() - *columns + 1);
}

bool frmImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Focus-out goes to the handler of the box that lost it; key presses are intercepted only for
    // the level, width and zoom boxes.
    if (event->type() == QEvent::FocusOut) {
        if (watched == Rows)
            Rows_LostFocus();
        else if (watched == Columns)
            Columns_LostFocus();
        else if (watched == level1)
            level1_LostFocus();
        else if (watched == width1)
            width1_LostFocus();
        else if (watched == Zoom)
            Zoom_LostFocus();
    } else if (event->type() == QEvent::KeyPress && (watched == level1 || watched == width1 || watched == Zoom)) {
        // Returning true swallows the key so the box does not also handle it.
        if (numberBox_KeyDown(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmImageViewer::current_Change()
{
    const auto read = boxNumber(current);
    const int count = Viewer->Images().Count();
    // Any text is clamped to 1..count, and with no images to 0. For example, with 5 images "9"
    // gives 5 and "abc" gives 1. The box is rewritten only when it did not already show that
    // number.
    int n = std::max(1, read.value_or(0));
    if (n >= count)
        n = count;
    if (!read || *read != n)
        setBoxText(current, QString::number(n));
    Viewer->setCurrentIndex(n);
    // The spinner runs opposite to the number, and 0 stays 0 for an empty collection. Setting it
    // raises CurrentSpin_Change, which writes the text back.
    CurrentSpin->setValue(n == 0 ? 0 : CurrentSpin->maximum() - n + 1);
}

void frmImageViewer::CurrentSpin_Change()
{
    if (mCurrentSpinBusy)
        return;
    // Stops re-entry while the text write ripples through current_Change back into the spinner.
    mCurrentSpinBusy = true;
    current->setText(QString::number(CurrentSpin->maximum() - CurrentSpin->value() + 1));
    mCurrentSpinBusy = false;
}

void frmImageViewer::Viewer_DblClick()
{
    // A double-click toggles. In 1x1 it restores the saved tiling through the boxes and shows
    // image 1; otherwise it saves the boxes' tiling and shows the clicked image alone. Each
    // setText tiles on its own, so a saved 2x3 passes through 2x1 before reaching 2x3.
    if (Viewer->Rows() == 1 && Viewer->Columns() == 1) {
        Rows->setText(QString::number(mSavedRows));
        Columns->setText(QString::number(mSavedColumns));
        Viewer->setCurrentIndex(1);
        return;
    }
    mSavedRows = boxNumber(Rows).value_or(Viewer->Rows());
    mSavedColumns = boxNumber(Columns).value_or(Viewer->Columns());
    // The index is set before SetRC(1, 1) so the single tile shows the clicked image.
    Viewer->setCurrentIndex(mClickedIndex);
    SetRC(1, 1);
}

std::shared_ptr<ViewerImage> frmImageViewer::GetSelectedImage()
{
    // lock fails once the image has been destroyed, and the index check drops an image that is
    // still alive but no longer in this viewer's collection.
    if (auto selected = mSelectedImage.lock()) {
        if (Viewer->Images().indexOf(selected.get()) > 0)
            return selected;
    }
    mSelectedImage.reset();
    if (Viewer->Images().Count() > 0)
        return Viewer->CurrentImage();
    // The flag lives on the app context, so the message appears once per run even across recreated
    // viewer windows.
    if (!m_app.viewerToldNoImages) {
        m_app.viewerToldNoImages = true;
        m_app.prompter.message(QStringLiteral("No Images to manipulate!"));
    }
    // A new empty image on each call; it is not kept as the selection.
    return std::make_shared<ViewerImage>();
}
