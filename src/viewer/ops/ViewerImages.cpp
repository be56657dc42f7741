/*
 * Holds the images in a vector numbered from 1, and keeps a set of the UIDs they were added with
 * beside a count of images added without one. Add checks holds, records the UID or bumps the
 * count, appends, then emits added and changed; Remove and Clear keep the set and the count in
 * step with the vector.
 */
#include "viewer/ops/ViewerImages.h"

#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <algorithm>

std::shared_ptr<ViewerImage> ViewerImages::Item(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_images[size_t(index - 1)];
}

void ViewerImages::Add(std::shared_ptr<ViewerImage> image)
{
    if (!image)
        return;
    const QString uid = image->dicom().instanceUid();
    if (holds(uid))
        return;
    if (uid.isEmpty())
        ++m_addedWithoutUid;
    else
        m_instanceUids.insert(uid);
    m_images.push_back(image);
    emit added(image.get());
    emit changed();
}

bool ViewerImages::holds(const QString& uid) const
{
    if (uid.isEmpty())
        return false;
    if (m_instanceUids.contains(uid))
        return true;
    // An image added without a UID may have been given one since, so the images are searched one
    // by one, but only while any such image is held.
    return m_addedWithoutUid > 0
        && std::any_of(m_images.begin(), m_images.end(),
            [&uid](const std::shared_ptr<ViewerImage>& held) { return held->dicom().instanceUid() == uid; });
}

QString ViewerImages::ReadFile(const QString& path)
{
    QString error;
    auto image = ViewerImage::fromFile(path, &error);
    if (!image)
        return error;
    Add(std::move(image));
    return {};
}

bool ViewerImages::Remove(int index)
{
    if (index < 1 || index > Count())
        return false;
    const auto removed = m_images.begin() + (index - 1);
    // A failed removal means the image was counted as added without a UID.
    if (!m_instanceUids.remove((*removed)->dicom().instanceUid()))
        --m_addedWithoutUid;
    m_images.erase(removed);
    emit changed();
    return true;
}

void ViewerImages::Clear()
{
    if (m_images.empty())
        return;
    m_images.clear();
    m_instanceUids.clear();
    m_addedWithoutUid = 0;
    emit changed();
}

int ViewerImages::indexOf(const ViewerImage* image) const
{
    const auto it = std::find_if(m_images.begin(), m_images.end(),
                                 [image](const std::shared_ptr<ViewerImage>& held) { return held.get() == image; });
    // The vector's position plus one, or 0 when the image is not found.
    return it == m_images.end() ? 0 : int(it - m_images.begin()) + 1;
}
