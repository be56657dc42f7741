#pragma once

#include <QDialog>

class AppContext;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The layout the add and edit dialogs of the coded interpretation library share: the exam, the text and the
// radiologist, with the dialog's own action button beside "&Cancel".
class ExamCodeDialog : public QDialog {
    Q_OBJECT
public:
    QFrame* fraMain;
    QLineEdit* txtExamId;
    QPushButton* btnExam;
    QLineEdit* txtExamName;
    QPlainTextEdit* txtDesc;
    QLineEdit* txtRadId;
    QPushButton* btnRadiologist;
    QLineEdit* txtRadName;
    QPushButton* btnCancel;

public slots:
    void done(int result) override;

protected:
    ExamCodeDialog(AppContext& app, const char* name, const QString& title, QPushButton* action);

    // The exam box's code names its exam; a code not in the catalogue empties both boxes.
    void examLookup();
    // The radiologist box's code names its doctor; for a code of no doctor the name stays empty while the code
    // stays, so that writing it can say what is wrong.
    void radiologistLookup();
    void showFailure(const QString& error);

    AppContext& m_app;
    QPushButton* m_action;
};
