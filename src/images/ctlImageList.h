#pragma once

#include "images/ops/DicomImport.h"
#include "images/ops/ImageListFile.h"
#include "images/ops/StudyRows.h"

#include <QString>
#include <QWidget>

class AppContext;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The image list of the study editor: one row per file of the open study, "Saved" rows for the files stored on
// the image server (one tblFile row each) and "New" rows for files captured or imported since, still in a local
// folder. The rows live in the study session; the grid shows them and holds nothing of its own.
class ctlImageList : public QWidget {
    Q_OBJECT
public:
    enum Column { Status, Type, FileName, Server, FolderServer, FileID, FileDir, ColumnCount };

    explicit ctlImageList(AppContext& app, QWidget* parent = nullptr);

    QTableWidget* grdFiles;
    QFrame* fra1;
    QPushButton* cmdSave;
    QPushButton* cmdOpenImage;
    QPushButton* cmdSendToPACS;
    QPushButton* cmdDel;
    QPushButton* cmdBurn;
    QPushButton* cmdImportnon;
    QPushButton* cmdImport;
    QCheckBox* chkImportFolder;
    QGroupBox* fraImport;
    QLineEdit* txtFolder;
    QPushButton* cmdImportFolder;
    QPlainTextEdit* Text1;

    // Appends one row to the open study's list. The arguments come in the callers' order, which differs from the
    // columns'.
    void GrdFilesAddImage(const QString& Status, const QString& FileType, const QString& ServerName,
                          const QString& ServerFolder, const QString& FileDir, const QString& filename,
                          const QString& FileID);
    // The full path of a row's file (rows from 0); "" for a row of another status.
    QString GetFilePath(int row) const;
    QString cell(int row, Column column) const;
    int rowCount() const;
    // The selected row, -1 when none.
    int selectedRow() const;

public slots:
    // Replaces every row by the stored files of the open study.
    void LoadImages();
    // Empties the viewer window's image container; the list stays as it is.
    void DeleteAll_Click();
    void Exam_CaptionSet() {}
    void cmdSave_Click();
    void cmdDel_Click();
    void cmdOpenImage_Click();
    void cmdSendToPACS_Click();
    // Stages every listed file in a folder named by the accession number and opens the burn window on it.
    void BurnCD2();
    // Imports one DICOM file where it lies; the viewer gets its image but is not shown.
    void cmdImportnon_Click();
    // Converts a picture or clip into an image of the open study and shows it in the viewer.
    void cmdImport_Click();
    // Imports the DICOM files of the folder in txtFolder, handling events after each.
    void cmdImportFolder_Click();

private:
    void GrdFilesSetHeader();
    QPushButton* addButton(const char* name, const QString& caption);
    // The grid follows the session's rows until the study it was made for is closed.
    void bindRows();
    void showRows();
    void showRow(int index);
    void say(const QStringList& messages);
    // Lists an imported file and hands its image to the viewer; false (and the reason said) when it failed.
    bool takeImported(const ImportedFile& file);
    // The same for a DICOM file imported where it lies, logging one of another patient.
    void takeImportedDicom(const ImportedFile& file);
    void appendProgress(const QString& line);

    AppContext& m_app;
};
