#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The image location: the server root and the folder under it that saved images go to, and the switch that reads
// stored files under this station's own root. The folder must exist and take files before it is kept.
class frmServer : public QDialog {
    Q_OBJECT
public:
    explicit frmServer(AppContext& app);

    QLineEdit* txtServerName;
    QLineEdit* txtServerFolder;
    QCheckBox* chkOverrideImgPath;
    QPushButton* btnOk;
    QPushButton* btnClose;

    void btnOk_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The folder is there and can be written, or the user was told why not.
    bool folderUsable(const QString& serverName, const QString& serverFolder);

    AppContext& m_app;
};
