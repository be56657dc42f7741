#pragma once

#include "platform/ClipCodecs.h"

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class AppContext;
class QPushButton;

// The settings page of a clip encoder: one field per setting the encoder element lets the user change, within its
// range. Shown modally; the caller sets the settings and the values chosen before, and reads the chosen ones
// after OK.
class CodecSettingsPage : public QDialog {
    Q_OBJECT
public:
    using Values = std::vector<std::pair<QString, QString>>;

    explicit CodecSettingsPage(AppContext& app);

    void setSettings(const QString& codecName, std::vector<platform::EncoderSetting> settings, const Values& chosen);
    // The settings whose field differs from the encoder's own value, in GStreamer's text form.
    Values chosen() const;
    // The field of a setting; null when there is none of that name.
    QWidget* field(const QString& name) const;

    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    QWidget* m_fields = nullptr;
    std::vector<platform::EncoderSetting> m_settings;
    std::vector<QWidget*> m_editors;
};
