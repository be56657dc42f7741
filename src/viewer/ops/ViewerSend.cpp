/*
 * Stores viewer images on the storage node of the options through a StorageScu and turns the
 * per-item results into a message for the window plus log lines. Each function checks the node
 * first and refuses an unusable one without sending. A status refusal by the node gives
 * refusedMessage with its status, another unstored item gives "Cannot Send" and whyNotSent, and
 * only full success logs kSendComplete. SendAllImages logs each patient name from the send's
 * progress callback and asks the send to stop after the first failure.
 */
#include "viewer/ops/ViewerSend.h"

#include "core/ops/Log.h"
#include "platform/DicomImage.h"
#include "platform/StorageScu.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <vector>

namespace {

const QString kSendComplete = QStringLiteral("Send Complete.");

QString refusedMessage(quint16 status)
{
    return QStringLiteral("Send failed - code %1").arg(status);
}

// Why an item the node did not refuse by status was not stored.
QString whyNotSent(const platform::StoreItemResult& item, const platform::StoreResult& result)
{
    // The item's own description wins; when it is empty, the whole send's error is used instead.
    return item.description.isEmpty() ? result.error : item.description;
}

}

ViewerSendOutcome SendSelectedImage(const DicomOptions& options, platform::DicomImage* image, Log& log)
{
    // A null image skips the send entirely and still logs "Send Complete.".
    if (image) {
        const platform::DicomNode node = storageNode(options);
        if (const QString unusable = node.check(); !unusable.isEmpty())
            return {QStringLiteral("Cannot Send.") + unusable};
        const platform::StoreResult result =
            platform::StorageScu(node).send({platform::StoreItem::image(*image, QStringLiteral("image"))});
        // The request holds a single item, so its result is read from the front.
        const platform::StoreItemResult& item = result.items.front();
        if (item.outcome == platform::StoreOutcome::Failed)
            return {refusedMessage(item.status)};
        if (!item.stored())
            return {QStringLiteral("Cannot Send.") + whyNotSent(item, result)};
    }
    log.LogMessage(kSendComplete);
    return {};
}

ViewerSendOutcome SendAllImages(const DicomOptions& options, const ViewerImages& images, Log& log)
{
    const platform::DicomNode node = storageNode(options);
    // Logs the two lines and returns an empty message, so the window shows no box for these
    // failures.
    auto cannotSend = [&log](const QString& why) {
        log.LogMessage(QStringLiteral("Cannot Send"));
        log.LogMessage(why);
        return ViewerSendOutcome {};
    };
    // The node is checked only when there are images, so an empty viewer with an unusable node is
    // not refused here.
    if (const QString unusable = node.check(); images.Count() > 0 && !unusable.isEmpty()) {
        log.LogMessage(images.Item(1)->dicom().patientName());
        return cannotSend(unusable);
    }
    std::vector<platform::StoreItem> items;
    std::vector<QString> patientNames;
    for (const auto& image : images) {
        patientNames.push_back(image->dicom().patientName());
        // Labels run "image 1", "image 2" and so on, because the size is taken before the push.
        items.push_back(platform::StoreItem::image(image->dicom(), QStringLiteral("image %1").arg(items.size() + 1)));
    }
    // The callback's index points into patientNames, which was filled in the same order as items.
    const platform::StoreResult result = platform::StorageScu(node).send(
        items, [&](int index, const platform::StoreItemResult&) { log.LogMessage(patientNames[size_t(index)]); },
        platform::StorageScu::AfterFailure::Stop);
    // The first item that was not stored ends the loop, and its message is returned.
    for (const platform::StoreItemResult& item : result.items) {
        if (item.outcome == platform::StoreOutcome::Failed)
            return {refusedMessage(item.status)};
        if (!item.stored())
            return cannotSend(whyNotSent(item, result));
    }
    log.LogMessage(kSendComplete);
    return {};
}
