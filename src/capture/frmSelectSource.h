#pragma once

#include <QString>
#include <QWidget>

class AppContext;
class QListWidget;
class QPushButton;

// The capture source picker. Its list is built afresh whenever it becomes the active window; OK stores the chosen
// device name as the station's source and shows it on the main window. It hides instead of closing, so its
// results stay for the whole program run.
class frmSelectSource : public QWidget {
    Q_OBJECT
public:
    explicit frmSelectSource(AppContext& app);

    QListWidget* lstFilters;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    bool Oked = false;
    QString CameraName;

    // Rebuilds the device list; a single device is selected with OK focused.
    void Form_Activate();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdOk_Click();
    void cmdCancel_Click();

    AppContext& m_app;
};
