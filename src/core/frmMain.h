#pragma once

#include <QMainWindow>

class AppContext;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

// The main window: the study list of the station's modality with its filters, and the buttons that start or
// open a study. Closing it ends the program.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(AppContext& app);

    QFrame* fraTop;
    QLabel* lblLastname;
    QLineEdit* txtLastname;
    QRadioButton* optAll;
    QRadioButton* optSpecified;
    QDateEdit* dtPicker;
    QCheckBox* chkPendingResults;
    QPushButton* btnFilter;
    QTableWidget* fgridPacs;
    QFrame* fraCmd;
    QPushButton* cmdAcquire;
    QPushButton* sbtnView;
    QPushButton* sbtnPatient;
    QPushButton* cmdSelectSource;
    QPushButton* cmdTest;
    QPushButton* cmdOptions;
    QLabel* lblSource;
    QStatusBar* statBar;
    QLabel* statBarPanel1;
    QLabel* statBarPanel2; // says when more studies match than the list shows

    void Search_Exam();
    // The trimmed accession number of the grid's current row; empty when the list has no study.
    QString SelectedTransNo() const;

signals:
    // A listed study is to be opened in the study editor, or a new one started.
    void openStudyRequested(const QString& transNo);
    void newStudyRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setUpGrid();
    void OpenSelected();

    AppContext& m_app;
};
