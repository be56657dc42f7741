#pragma once

#include <QObject>

class AppContext;
class frmTransaction;
class QPushButton;

// The study editor's interpretation frame: its three buttons, saving the interpretation into the study's row and
// printing the result report. The editor owns it and offers its operations under their own names.
class InterpretationFrame : public QObject {
    Q_OBJECT
public:
    InterpretationFrame(AppContext& app, frmTransaction& editor);

    QPushButton* cmdCoded;
    QPushButton* cmdSave;
    QPushButton* cmdSavePrint;

    bool ValidateInterpretation();
    // True when the interpretation passed validation and was written into the study's row; the "by:" box then
    // shows who saved it and when.
    bool SaveInterpretation();
    void SaveAndPrint();
    void PrintResult(const QString& title);

    void cmdCoded_Click();
    void cmdSave_Click();

private:
    // The "by:" box: the interpreter's full name and the date of the interpretation as stored.
    void showInterpreter(const QString& transNo);

    AppContext& m_app;
    frmTransaction& m_editor;
};
