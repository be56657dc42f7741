/*
 * Sends the image list to a DICOM storage node and logs the outcome. buildSendList turns each row
 * that holds an image into a store item: a DICOM file by its path, any other picture imported and
 * given the open study's header and kept in memory, while rows that cannot be sent get their line.
 * SendStudy checks the node before converting anything, sends every item on one association, maps
 * each item's result back to its row through rowOfItem, and logs the lines in list order and then
 * the total.
 */
#include "images/ops/StudySend.h"

#include "core/ops/FillDicomHeader.h"
#include "core/ops/Log.h"
#include "platform/DicomImage.h"
#include "platform/StorageScu.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

const QString kNoAssociation = QStringLiteral("Not sent: no association with the node.");

QString notStoredLine(const QString& name, const QString& why)
{
    return QStringLiteral("Not stored: %1 - %2").arg(name, why);
}

// A row whose image was not stored, and the line that names it and says why.
struct NotStored {
    // Set for a row that holds an image which did not reach the node.
    bool notStored = false;
    QString line;
};

// What goes on the association, and for each row of the list whether its image was not stored.
struct SendList {
    std::vector<platform::StoreItem> items;
    // Parallel to items: rowOfItem[i] is the list index of items[i].
    std::vector<size_t> rowOfItem;
    // Converted pictures, which the items point into.
    std::vector<std::unique_ptr<platform::DicomImage>> pictures;
    // One entry per file, at the file's own index; a row that holds no image keeps the default and
    // logs nothing.
    std::vector<NotStored> rows;
};

SendList buildSendList(
    const std::vector<ImageListFile>& files, std::optional<OpenStudy>& study, const QString& companyName)
{
    SendList list;
    // Sizing to the file list lets every row be reached by its own index.
    list.rows.resize(files.size());
    for (size_t row = 0; row < files.size(); ++row) {
        const ImageListFile& file = files[row];
        const ImageListKind kind = kindOf(file.type);
        if (!holdsImage(kind))
            continue;
        // A missing file counts as not stored without any attempt to send it.
        if (!QFileInfo(file.path).isFile()) {
            list.rows[row] = {true, cannotReadMessage(file.path)};
            continue;
        }
        if (kind == ImageListKind::Image) {
            list.items.push_back(platform::StoreItem::file(file.path));
            list.rowOfItem.push_back(row);
            continue;
        }
        // The picture lives on the heap and its pointer moves into pictures, so the item's
        // reference stays valid as the vectors grow.
        auto picture = std::make_unique<platform::DicomImage>();
        // The upper-cased type names the import format.
        platform::DicomResult r = picture->importFile(file.path, file.type.toUpper());
        // The header is filled only after a successful import; with no open study the picture
        // fails with its own message.
        if (r.ok())
            r = study ? modMain::FillDicomHeader(*study, companyName, *picture)
                      : platform::DicomResult::failure(QStringLiteral("No study is open."));
        if (!r.ok()) {
            list.rows[row] = {true, notStoredLine(file.path, r.error)};
            continue;
        }
        list.items.push_back(platform::StoreItem::image(*picture, file.path));
        list.rowOfItem.push_back(row);
        list.pictures.push_back(std::move(picture));
    }
    return list;
}

}

void SendStudy(const platform::DicomNode& node, const std::vector<ImageListFile>& files,
    std::optional<OpenStudy>& study, const QString& companyName, Log& sink)
{
    if (files.empty())
        return;
    auto log = [&sink](const QString& line) { sink.LogMessage(line); };
    log(QStringLiteral("Sending to: %1 | %2 | %3 | %4").arg(node.host, node.port, node.callingAe, node.calledAe));

    // The count takes in rows that later fail to read or convert, and is the total the outcome
    // reports.
    const int images = int(
        std::count_if(files.begin(), files.end(), [](const ImageListFile& f) { return holdsImage(kindOf(f.type)); }));
    auto logOutcome = [&log, images](int notStored) {
        if (notStored == 0)
            log(QStringLiteral("Send Complete."));
        else
            log(QStringLiteral("Send incomplete: %1 of %2 images not stored.").arg(notStored).arg(images));
    };
    // A node that cannot be used is found before any picture is converted, so no image number is spent on it.
    if (const QString unusable = node.check(); images > 0 && !unusable.isEmpty()) {
        for (const ImageListFile& file : files)
            if (holdsImage(kindOf(file.type)))
                log(notStoredLine(file.path, kNoAssociation));
        log(QStringLiteral("Cannot Send.") + unusable);
        logOutcome(images);
        return;
    }

    SendList list = buildSendList(files, study, companyName);
    platform::StoreResult result;
    // No association is opened when nothing can be sent.
    if (!list.items.empty())
        result = platform::StorageScu(node).send(list.items);
    for (size_t i = 0; i < result.items.size(); ++i) {
        const platform::StoreItemResult& item = result.items[i];
        // Items that a broken or refused association never reached are named; its error is told once below.
        const bool unreached = item.outcome == platform::StoreOutcome::NotSent && item.description == result.error;
        const QString why = unreached ? kNoAssociation : item.description;
        // This indexing relies on result.items following the order of list.items; a stored item
        // leaves its row unmarked.
        if (!item.stored())
            list.rows[list.rowOfItem[i]] = {true, notStoredLine(item.name, why)};
    }
    int notStored = 0;
    // Lines come out in list order, not send order; each true flag counts as 1.
    for (const NotStored& row : list.rows) {
        notStored += row.notStored;
        if (!row.line.isEmpty())
            log(row.line);
    }
    if (!result.error.isEmpty())
        log(QStringLiteral("Cannot Send.") + result.error);
    // For example, 5 images with one missing file and one refused item log "Send incomplete: 2 of
    // 5 images not stored.".
    logOutcome(notStored);
}
