#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class ViewerImage;

// The viewer's image collection: the images of the open study, numbered from 1 in the order they were added.
// Capture and the image list add to it while the viewer window is hidden or shown; the viewer draws what it holds.
class ViewerImages : public QObject {
    Q_OBJECT
public:
    using Images = std::vector<std::shared_ptr<ViewerImage>>;

    int Count() const { return int(m_images.size()); }
    // The image at a number from 1; null outside 1 to Count.
    std::shared_ptr<ViewerImage> Item(int index) const;
    // Appends the image; an empty pointer, or an image the collection already holds (the same SOP Instance UID,
    // as a saved still opened from the image store), is not added.
    void Add(std::shared_ptr<ViewerImage> image);
    // Reads a DICOM file and appends its image; the error's description, or "" when it was added or already held.
    QString ReadFile(const QString& path);
    // False when no image has that number.
    bool Remove(int index);
    void Clear();

    // Whether an image with the SOP Instance UID is held; an empty UID finds none.
    bool holds(const QString& uid) const;
    // The number from 1 of the image, or 0 when the collection does not hold it.
    int indexOf(const ViewerImage* image) const;
    Images::const_iterator begin() const { return m_images.begin(); }
    Images::const_iterator end() const { return m_images.end(); }

signals:
    // An image joins the collection; raised before the change.
    void added(ViewerImage* image);
    void changed();

private:
    Images m_images;
    // The SOP Instance UIDs the images had when added, so most are found without reading every image's; an image
    // added without one gets one when it is first written or sent.
    QSet<QString> m_instanceUids;
    int m_addedWithoutUid = 0;
};
