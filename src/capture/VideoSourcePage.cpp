/*
 * Shows one row per picture control of a capture device: a name, a slider over the control's range
 * and the current value. A slider move sets the control on m_controls at once, so changes take
 * effect while the page is open. m_opened keeps the values as they were when the page was filled,
 * and reject() writes them back. lblControls, sldControls and lblValues each grow by one per row,
 * and clearRows() deletes all three before the page is filled again.
 */
#include "capture/VideoSourcePage.h"

#include "ui/Named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {

// Drivers name their controls "Brightness" or "BRIGHTNESS"; the page shows them the first way.
QString shownName(const QString& name)
{
    // A name with any lowercase letter is kept as it is; for example "WHITE_BALANCE" becomes
    // "White balance".
    if (name != name.toUpper())
        return name;
    QString text = name.toLower();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString sliderName(const QString& name)
{
    // The object name drops the spaces: "WHITE_BALANCE" gives "sldWhitebalance".
    QString text = shownName(name);
    text.remove(QLatin1Char(' '));
    return QStringLiteral("sld") + text;
}

}

VideoSourcePage::VideoSourcePage(AppContext&) : QDialog(nullptr)
{
    setObjectName("VideoSourcePage");
    setWindowTitle("Video Source");
    cmdOk = named(new QPushButton("OK", this), "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = named(new QPushButton("Cancel", this), "cmdCancel");

    m_rows = new QGridLayout;
    m_rows->setColumnMinimumWidth(1, 240);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_rows);
    layout->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VideoSourcePage::clearRows()
{
    // Deleting the widgets also removes them from the grid, so rows can be added again from row 0.
    qDeleteAll(lblControls);
    qDeleteAll(sldControls);
    qDeleteAll(lblValues);
    lblControls.clear();
    sldControls.clear();
    lblValues.clear();
}

void VideoSourcePage::setControls(const platform::CaptureControls& controls)
{
    clearRows();
    // Every change made on the page goes through this copy.
    m_controls = controls;
    m_opened = controls.list();
    for (const platform::CaptureControl& control : m_opened) {
        auto* label = new QLabel(shownName(control.name) + QLatin1Char(':'), this);
        auto* slider = named(new QSlider(Qt::Horizontal, this), sliderName(control.name));
        auto* value = new QLabel(QString::number(control.value), this);
        // Room for the widest value, so the sliders keep their width while one moves.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(
            QStringLiteral("-%1").arg(std::max(std::abs(control.minimum), std::abs(control.maximum)))));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        slider->setRange(control.minimum, control.maximum);
        slider->setValue(control.value);
        // A page step of a twentieth of the range, at least 1; for a range of 0 to 255 it is 12.
        slider->setPageStep(std::max(1, (control.maximum - control.minimum) / 20));
        // Each new row goes below the ones already added, counted by the sliders.
        const int row = int(sldControls.size());
        m_rows->addWidget(label, row, 0);
        m_rows->addWidget(slider, row, 1);
        m_rows->addWidget(value, row, 2);
        lblControls << label;
        sldControls << slider;
        lblValues << value;
        // The name is captured by value and the value label by pointer, so each slider updates
        // only its own control and its own label.
        connect(slider, &QSlider::valueChanged, this, [this, name = control.name, value](int v) {
            m_controls.set(name, v);
            value->setText(QString::number(v));
        });
    }
}

void VideoSourcePage::reject()
{
    // Cancel puts back every value read when the page was filled; OK keeps the values the sliders
    // set.
    for (const platform::CaptureControl& control : m_opened)
        m_controls.set(control.name, control.value);
    QDialog::reject();
}
