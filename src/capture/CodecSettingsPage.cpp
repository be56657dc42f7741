/*
 * Builds a form of one editor per encoder setting and reads the edited values back. setSettings()
 * replaces the form; each editor starts from the caller's earlier value for that setting if there
 * is one, else from the setting's own value. m_settings and m_editors are filled together, so
 * index i of one matches index i of the other, and chosen() and field() depend on that. chosen()
 * reports only the settings whose editor now differs from the setting's own value.
 */
#include "capture/CodecSettingsPage.h"

#include "ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using platform::EncoderSetting;

namespace {

// Picks the editor by kind. A switch is checked only for the exact text "true"; a choice not in
// the list gives index -1, which is raised to 0, so the first choice shows.
QWidget* editorFor(const EncoderSetting& s, const QString& value)
{
    switch (s.kind) {
    case EncoderSetting::Kind::Switch: {
        auto* box = new QCheckBox;
        box->setChecked(value == QStringLiteral("true"));
        return box;
    }
    case EncoderSetting::Kind::Choice: {
        auto* box = new QComboBox;
        box->addItems(s.choices);
        box->setCurrentIndex(std::max<int>(0, int(s.choices.indexOf(value))));
        return box;
    }
    case EncoderSetting::Kind::Fraction: {
        auto* box = new QDoubleSpinBox;
        box->setDecimals(3);
        box->setRange(s.minimum, s.maximum);
        box->setValue(value.toDouble());
        return box;
    }
    case EncoderSetting::Kind::Whole:
        break;
    }
    // A whole number whose range passes a spin box's goes as a fraction box of no decimals.
    constexpr double kLargest = std::numeric_limits<int>::max();
    // Example: a range of 0 to 4294967295 passes int's largest value of 2147483647, so it goes to
    // a double box with no decimals rather than a QSpinBox.
    if (s.minimum < -kLargest || s.maximum > kLargest) {
        auto* box = new QDoubleSpinBox;
        box->setDecimals(0);
        box->setRange(s.minimum, s.maximum);
        box->setValue(value.toDouble());
        return box;
    }
    // Both bounds fit in int here, so the casts keep their values.
    auto* box = new QSpinBox;
    box->setRange(int(s.minimum), int(s.maximum));
    box->setValue(value.toInt());
    return box;
}

QString valueOf(const QWidget* editor)
{
    if (const auto* box = qobject_cast<const QCheckBox*>(editor))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto* box = qobject_cast<const QComboBox*>(editor))
        return box->currentText();
    if (const auto* box = qobject_cast<const QSpinBox*>(editor))
        return QString::number(box->value());
    if (const auto* box = qobject_cast<const QDoubleSpinBox*>(editor))
        return QString::number(box->value(), 'f', box->decimals());
    return {};
}

}

CodecSettingsPage::CodecSettingsPage(AppContext&) : QDialog(nullptr)
{
    setObjectName("CodecSettingsPage");
    setWindowTitle("Configure");
    resize(520, 480);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_fields = new QWidget;
    scroll->setWidget(m_fields);
    cmdOk = named(new QPushButton("OK", this), "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = named(new QPushButton("Cancel", this), "cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CodecSettingsPage::setSettings(const QString& codecName, std::vector<EncoderSetting> settings, const Values& chosen)
{
    setWindowTitle(QStringLiteral("Configure %1").arg(codecName));
    // The old layout and the direct child widgets go first, because a widget that already has a
    // layout cannot take a new one.
    delete m_fields->layout();
    qDeleteAll(m_fields->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_editors.clear();
    m_settings = std::move(settings);
    auto* form = new QFormLayout(m_fields);
    if (m_settings.empty())
        form->addRow(new QLabel(QStringLiteral("This encoder has no settings of its own.")));
    for (const EncoderSetting& s : m_settings) {
        QString value = s.value;
        // When a name appears more than once among the earlier values, the last one wins.
        for (const auto& [name, v] : chosen)
            if (name == s.name)
                value = v;
        QWidget* editor = named(editorFor(s, value), s.name);
        editor->setToolTip(s.about);
        form->addRow(s.caption + QLatin1Char(':'), editor);
        m_editors.push_back(editor);
    }
}

CodecSettingsPage::Values CodecSettingsPage::chosen() const
{
    Values values;
    for (size_t i = 0; i < m_settings.size(); ++i) {
        const QString value = valueOf(m_editors[i]);
        const EncoderSetting& s = m_settings[i];
        // Numbers are compared as values, so "0.500" from the editor equals an own value of "0.5"
        // and is not reported; other kinds compare text.
        const bool same = s.kind == EncoderSetting::Kind::Fraction || s.kind == EncoderSetting::Kind::Whole
            ? value.toDouble() == s.value.toDouble()
            : value == s.value;
        if (!same)
            values.emplace_back(s.name, value);
    }
    return values;
}

// Looks the name up in m_settings and returns the editor at the same index.
QWidget* CodecSettingsPage::field(const QString& name) const
{
    for (size_t i = 0; i < m_settings.size(); ++i)
        if (m_settings[i].name == name)
            return m_editors[i];
    return nullptr;
}
