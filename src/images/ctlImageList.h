#pragma once

#include <QString>
#include <QWidget>

class AppContext;
class QTableWidget;

// The image list of the study editor: one row per file of the open study, "Saved" rows for the files stored on
// the image server (one tblFile row each) and "New" rows for files captured or imported since, still in a local
// folder. The grid is the list's only state.
class ctlImageList : public QWidget {
    Q_OBJECT
public:
    enum Column { Status, Type, FileName, Server, FolderServer, FileID, FileDir, ColumnCount };

    ctlImageList(AppContext& app, QWidget* parent);

    QTableWidget* grdFiles;

    // Appends one row. The arguments come in the callers' order, which differs from the columns'.
    void GrdFilesAddImage(const QString& Status, const QString& FileType, const QString& ServerName,
                          const QString& ServerFolder, const QString& FileDir, const QString& filename,
                          const QString& FileID);
    // The full path of a row's file (rows from 0); "" for a row of another status.
    QString GetFilePath(int row) const;
    QString cell(int row, Column column) const;
    int rowCount() const;

public slots:
    // Replaces every row by the stored files of the open study.
    void LoadImages();

private:
    void GrdFilesSetHeader();

    AppContext& m_app;
};
