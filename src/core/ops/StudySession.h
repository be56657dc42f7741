#pragma once

#include "core/ops/OpenStudy.h"
#include "images/ops/ImageListFile.h"
#include "viewer/ops/ViewerImages.h"

#include <QObject>
#include <optional>
#include <vector>

// The study open in the workstation, as one model: the study the editor holds, its image list's rows and the
// viewer's images. The study editor writes the study; the image list and the viewer show the rows and the images;
// capture, send and the list's operations read and advance it. Windows bind to its signals; none reads another's
// boxes.
class StudySession : public QObject {
    Q_OBJECT
public:
    // The open study as the editor holds it; nothing when no editor holds one.
    const std::optional<OpenStudy>& study() const { return m_study; }
    // A study newly held (an editor loaded): its list starts empty.
    void open(const OpenStudy& study);
    // The held study as it now stands, after an edit; its rows stay.
    void update(const OpenStudy& study);
    // No study is held any more (the editor closed): its rows go with it; the viewer keeps its images.
    void close();

    // After a header filler advanced the study's image number. Nothing when no study is open.
    void setImageNumber(qint64 number);
    // A new series of the open study: the next series number (one that is no number counts as 0), a new series UID,
    // image number 0. Nothing when no study is open.
    void newSeries();

    // The image list's rows, in list order.
    const std::vector<ImageListRow>& rows() const { return m_rows; }
    // Appends a row to the open study's list; false when no study is open.
    bool addRow(const ImageListRow& row);
    // Replaces every row (the study's stored files loaded afresh).
    void setRows(std::vector<ImageListRow> rows);
    // Removes the row at a position from 0; false outside the list.
    bool removeRow(int index);
    // The rows of files not yet in the image store.
    int newRowCount() const;

    ViewerImages& viewerImages() { return m_viewerImages; }

    // A folder import adding rows to the open study: while it runs the windows hold back what would change or close
    // the study, and a window that closes the study asks it to stop first.
    void setImporting(bool importing);
    bool importing() const { return m_importing; }
    void stopImport() { m_stopImport = true; }
    bool importStopped() const { return m_stopImport; }

    // Before the open study is closed or replaced: a window still recording a clip for it finishes the clip now
    // and adds its row, so the study keeps it. Returns once they have.
    void finishRecordings() { emit finishingRecordings(); }

signals:
    // The study was opened, edited, advanced or closed.
    void studyChanged();
    // Any change of the rows; one of the three below tells which.
    void rowsChanged();
    void rowsReset();
    void rowAdded(int index);
    void rowRemoved(int index);
    void importingChanged(bool importing);
    void finishingRecordings();

private:
    std::optional<OpenStudy> m_study;
    std::vector<ImageListRow> m_rows;
    ViewerImages m_viewerImages;
    bool m_importing = false;
    bool m_stopImport = false;
};

// A row of the list that is a file not yet in the image store.
bool isNewRow(const ImageListRow& row);
