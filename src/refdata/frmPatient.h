#pragma once

#include <QWidget>

class AppContext;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The workstation's own patient register: a list searched by last name, with adding, editing and deleting.
class frmPatient : public QWidget {
    Q_OBJECT
public:
    explicit frmPatient(AppContext& app);

    QLineEdit* txtSearch;
    QGroupBox* fraList;
    QTableWidget* fgridUser;
    QPushButton* btnSearch;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    // Lists the patients whose last name begins with the search text, in last-name order.
    void fgridUser_refresh();

    void btnEdit_Click();
    void btnDelete_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrid();
    QString currentPatientId() const;

    AppContext& m_app;
};
