#pragma once

#include "core/ops/OpenStudy.h"
#include "core/ops/StudyLookups.h"
#include "core/ops/TransactionStore.h"
#include "refdata/ops/Picked.h"
#include "ui/HeldButtons.h"

#include <QPointer>
#include <QWidget>
#include <array>

class AppContext;
namespace platform {
class Database;
}
class InterpretationFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The study editor. It writes the study its boxes hold into the study session as the user opens, edits, saves
// and closes it, and shows the series and image number that capture and send advance there. Its pickers (patient, worklist, exam, doctor, technologist, radiologist) are opened by name through the window
// registry and answer with their typed choice.
class frmTransaction : public QWidget {
    Q_OBJECT
public:
    explicit frmTransaction(AppContext& app);

    // Puts the study's image list into the "Images" tab.
    void placeImageList(QWidget* list);

    // A new study: today's date, new UIDs, the signed-in user, the station's modality, series 1. An editor
    // that already shows a study is closed first, so the new one starts from empty boxes and an empty list.
    void NewTransaction();
    void NewTranDefault();
    void NewSeries();
    void LoadTransaction(const QString& TranNo);
    // Writes the study's row; false when it was not written (the reason is in the log window or was shown).
    bool SaveTrans();
    // Before images are made for the study (captured or converted): the study is validated and its row written,
    // and its patient and accession number can no longer be changed. False when it is not.
    bool HoldStudyForImages();
    // Last^First^Middle, untrimmed.
    QString GetPatName() const;
    // The study as the boxes show it now.
    OpenStudy openStudy() const;

    void txtExamId_LostFocus();
    void txtDocID_LostFocus();
    void txtTechID_LostFocus();
    void txtRadId_LostFocus();
    // The radiologist, doctor and technologist lookups, in that order.
    void RefreshDocs();
    void DefaultRadiologist();

    bool ValidateTransaction();
    void ShowPatient(const QString& key);
    void ClearPatient();
    void ReloadImages();
    // The next accession number, or "" when none was drawn (the reason has been shown).
    QString NextTransNo();
    void SetSavedState(bool saved);
    QString GetUserFullName(const QString& employeeCode);

    // The interpretation frame's operations (InterpretationFrame).
    bool ValidateInterpretation();
    bool SaveInterpretation();
    void SaveAndPrint();
    void PrintResult(const QString& title);

    QGroupBox* fraPatient;
    QLineEdit* txtHospNum;
    QLineEdit* txtPatientID;
    QPushButton* btnPatient;
    QPushButton* cmdWorklist;
    QLineEdit* txtLName;
    QLineEdit* txtFName;
    QLineEdit* txtMName;
    QLineEdit* txtBDate;
    QLineEdit* txtGender;

    QGroupBox* Frame1;
    QLineEdit* txtTransNo;
    QPushButton* btnRefresh;
    QLineEdit* txtExamId;
    QPushButton* btnExamID;
    QLineEdit* txtExamName;
    QLineEdit* txtDocID;
    QPushButton* btnDocID;
    QLineEdit* txtDocName;
    QLineEdit* txtTechID;
    QPushButton* btnTechID;
    QLineEdit* txtTechnologist;
    QLineEdit* txtUserId;
    QLineEdit* txtFileNo;
    QLineEdit* txtExamType;
    QLineEdit* txtTransDate;
    QLineEdit* txtStudyUID;
    QLineEdit* txtSeriesUID;
    QLineEdit* txtSeriesNum;
    QLineEdit* txtImgNum;
    QLabel* lblSaved;

    QPushButton* btnCancel;
    QPushButton* cmdSaveTrans;
    std::array<QPushButton*, 2> cmdCaptureImage;
    QPushButton* btnProceed;

    QTabWidget* SSTab1;
    // The "Images" tab's container and the image list placed in it.
    QWidget* fraImages;
    QPointer<QWidget> ctlImageList1;
    QGroupBox* fraInt;
    QLineEdit* txtRadId;
    QPushButton* btnRad;
    QLineEdit* txtRadName;
    QLineEdit* txtIntBy;
    QPlainTextEdit* txtInterpret;
    QPushButton* cmdCoded;
    QPushButton* cmdSave;
    QPushButton* cmdSavePrint;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HeldButtons m_heldDuringImport;
    void buildControls();
    void wireEvents();
    void loadStep();
    void tabOrEnter(QLineEdit* box);
    void btnRefresh_Click();
    void btnPatient_Click();
    void btnExamID_Click();
    void btnDocID_Click();
    void btnTechID_Click();
    void btnRad_Click();
    void cmdSaveTrans_Click();
    void cmdCaptureImage_Click(int index);
    void btnProceed_Click();
    void cmdWorklist_Click();
    void takeWorklistStudy(const PickedWorklistStudy& study);
    void showDatabaseError(const QString& description);
    // The study's row as the boxes hold it.
    TransactionRow studyRow() const;
    // Binds the editor to the study session: every change of a box the study is made of goes there, and the
    // series and image number advanced there come back into their boxes; until the editor closes.
    void bindSession();
    void publishStudy();
    void showSessionSeries();
    void showMessages(const QStringList& messages);
    // Asks what becomes of the study's new, unsaved images before the study goes: true when the editor may let
    // it go (they were saved or discarded, or there were none), false when the user stays with it.
    bool keepOrDropNewImages();

    // A code box, the name box beside it and the reference table its code is looked up in.
    struct CodeLookup {
        QLineEdit* code;
        QLineEdit* name;
        lookups::Name (*find)(platform::Database&, const QString&);
    };
    void lookUp(const CodeLookup& lookup);
    // Shows a code picker; a choice fills the code and name boxes and moves on to the next control (none: the
    // focus stays), a cancel goes back to the code box.
    template <class Picked>
    void pickCode(const QString& picker, const typename Picked::Request& request, QLineEdit* code, QLineEdit* name,
        QWidget* next);

    AppContext& m_app;
    InterpretationFrame* m_interpretation;
    // Set once the editor holds a study (new or loaded); a new study then starts in a fresh editor.
    bool m_holdsStudy = false;
    // The Study Time every image of the open study carries.
    QString m_studyTime;
    // True while the editor holds the session's study; false while values pass between it and the session, so none
    // comes back half changed.
    bool m_publishing = false;
};
