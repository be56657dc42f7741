#pragma once

#include <QWidget>
#include <memory>

class AppContext;
class DicomViewer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class ViewerImage;

// The viewer window: the open study's images tiled in its viewer control, with the tool panel at its right edge.
// Closing it discards its images and its selection; the next use creates it hidden with an empty collection.
class frmImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit frmImageViewer(AppContext& app, QWidget* parent = nullptr);
    ~frmImageViewer() override;

    // Tiles the viewer and shows the tiling it took in the boxes.
    void SetRC(int Rs, int Cs);
    // The image that viewer operations act on: the image last clicked with the Select tool while it is still in
    // the viewer, else the current image. With no image at all it says so and hands back an empty image, which
    // operations can act on without effect.
    std::shared_ptr<ViewerImage> GetSelectedImage();

    DicomViewer* Viewer;
    QWidget* fraTools;
    QPushButton* cmdPrint;
    QPushButton* cmdImageInfo;
    QPushButton* cmdDICOMSendOne;
    QPushButton* cmdDicomSend;
    QPushButton* Export;
    QPushButton* cmdExportDir;
    QPushButton* FileWrite;
    QPushButton* cmdPrintAll;
    QGroupBox* Frame3;
    QPushButton* cmnuTile1x1;
    QPushButton* cmnuTile1x2;
    QPushButton* cmnuTile1x3;
    QPushButton* cmnuTile2x1;
    QPushButton* cmnuTile2x2;
    QPushButton* cmnuTile2x3;
    QPushButton* cmnuTile3x1;
    QPushButton* cmnuTile3x2;
    QPushButton* cmnuTile3x3;
    QLineEdit* Columns;
    QScrollBar* ColSpin;
    QLineEdit* Rows;
    QScrollBar* RowSpin;
    QPushButton* cmdRem;
    QPushButton* cmdClose;
    QGroupBox* Frame2;
    QLineEdit* current;
    QScrollBar* CurrentSpin;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void cmdClose_Click();
    void cmdRem_Click();
    void Rows_Change();
    void Rows_LostFocus();
    void RowSpin_Change();
    void Columns_Change();
    void Columns_LostFocus();
    void ColSpin_Change();
    void current_Change();
    void CurrentSpin_Change();
    void Viewer_DblClick();
    void Viewer_MouseDown(int x, int y);
    void Viewer_LayoutChange();
    void Viewer_ImageChange();

    // Writes the viewer's own tiling into the boxes; such writes do not tile again.
    void showTiling();

    AppContext& m_app;

    static constexpr int kSelectTool = 1;
    int mMouseMode = kSelectTool;
    // Held weakly and checked against the collection, so the selection never outlives its image in the viewer.
    std::weak_ptr<ViewerImage> mSelectedImage;
    int mClickedIndex = 0;
    int mSavedRows = 0;
    int mSavedColumns = 0;
    bool mShowingTiling = false;
    bool mCurrentSpinBusy = false;
};
