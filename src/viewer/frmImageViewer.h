#pragma once

#include "viewer/ops/ImageLabel.h"

#include <QWidget>
#include <array>
#include <memory>

class AppContext;
class DicomViewer;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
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
    // the viewer, else the current image. With no image at all it hands back an empty image, which operations can
    // act on without effect, and says so the first time in the program run only.
    std::shared_ptr<ViewerImage> GetSelectedImage();
    // Sets both enhance flags of the selected image and of every image: 0 to enhance, 1 not.
    void Image_Enhance(bool blnEnhance);
    // Draws the label on the viewer as a rubber band; drawing it again removes it.
    void LabelDraw(DicomViewer* v, const ImageLabel& l);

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
    QGroupBox* fraMouse;
    // The mouse tools by their number; 0, 2 and 6 are not offered.
    std::array<QToolButton*, 13> Mouse {};
    QGroupBox* fraDisplay;
    QLabel* LevelLabel;
    QLabel* WLLabel;
    QLabel* WidthLabel;
    QLabel* ZoomLabel;
    QSlider* LevelSlider;
    QSlider* WLSlider;
    QSlider* WidthSlider;
    QSlider* ZoomSlider;
    QLineEdit* level1;
    QLineEdit* width1;
    QLineEdit* Zoom;
    QCheckBox* optAllChange;
    QCheckBox* mnuDisplayEnhance;
    QCheckBox* StretchToFit;
    QCheckBox* AnatomicMarkers;
    QPushButton* btnChngAll;
    QPushButton* btnDefaultAll;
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
    QWidget* buildMouseFrame();
    QWidget* buildDisplayFrame();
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
    void Viewer_MouseDown(Qt::KeyboardModifiers shift, int x, int y);
    void Viewer_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void Viewer_MouseUp(int x, int y);
    void Viewer_LayoutChange();
    void Viewer_ImageChange();
    void Mouse_Click(int tool);
    void cmdImageInfo_Click();
    // The DICOM send and print buttons (frmImageViewerDicom.cpp).
    void wireDicomButtons();
    void cmdDICOMSendOne_Click();
    void cmdDicomSend_Click();
    void cmdPrintAll_Click();
    void LevelSlider_Scroll();
    void WidthSlider_Scroll();
    void WLSlider_Scroll();
    void ZoomSlider_Scroll();
    void level1_LostFocus();
    void width1_LostFocus();
    void Zoom_LostFocus();
    // Enter leaves the box for the viewer, Up and Down for its slider; true when the key was taken.
    bool numberBox_KeyDown(QLineEdit* box, int key);
    void btnChngAll_Click();
    void btnDefaultAll_Click();
    void StretchToFit_Click();
    // An image that comes while "Stretch to fit" is on is fitted like the images already there.
    void Viewer_ImageAdded(ViewerImage* image);
    void mnuDisplayEnhance_Click();
    void DrawSideMarkers();
    // The outputs to files and paper (frmImageViewerOutput.cpp).
    void connectOutputs();
    void FileWrite_Click();
    void Export_Click();
    void cmdExportDir_Click();
    void cmdPrint_Click();
    void showOutputFailure(const QString& error);
    // Attaches the label drawn to the image under its top left corner; false when there is none.
    bool attachLabel(int x, int y);

    // The selected image, and with "All Change" every image, in collection order.
    // A change of the window alone repaints only the pictures.
    template <class Change> void changeImages(bool allChange, Change change, bool windowOnly = false);
    // Refuses a box's text: says why and puts back the value it showed before.
    void refuseBoxText(QLineEdit* box, const QString& shown, const QString& why);

    // Writes the viewer's own tiling into the boxes; such writes do not tile again.
    void showTiling();

    AppContext& m_app;

    int mMouseMode = 1;
    bool mDrawing = false;
    ImageLabel mLabel;
    // Held weakly and checked against the collection, so the selection never outlives its image in the viewer.
    std::weak_ptr<ViewerImage> mSelectedImage;
    int mClickedIndex = 0;
    std::weak_ptr<ViewerImage> mPanImage;
    int mStartX = 0;
    int mStartY = 0;
    bool mInImageChange = false;
    // The zoom box's text before the user edits it, put back when the edit is refused.
    QString mZoomShown;
    int mSavedRows = 0;
    int mSavedColumns = 0;
    bool mShowingTiling = false;
    bool mCurrentSpinBusy = false;
};
