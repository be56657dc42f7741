#include "platform/StorageScu.h"

#include "platform/DicomAssociation.h"
#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"
#include "platform/DicomToolkit.h"
#include "platform/StoreItemRead.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmnet/diutil.h>

#include <QElapsedTimer>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace platform {

using storeitems::Ready;
using storeitems::Scanned;

namespace {

// A presentation context ID is an odd number from 1 to 255.
constexpr size_t kMaxContexts = 128;

const E_TransferSyntax kUncompressed[] = {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit, EXS_BigEndianExplicit};

bool isUncompressed(E_TransferSyntax syntax)
{
    return syntax == EXS_LittleEndianExplicit || syntax == EXS_LittleEndianImplicit || syntax == EXS_BigEndianExplicit;
}

std::string uidOf(E_TransferSyntax syntax)
{
    return DcmXfer(syntax).getXferID();
}

// DcmSCU's C-STORE in its two halves, so that the next item is read while the node stores one.
class TwoStepStoreScu : public DcmSCU {
public:
    OFCondition sendStoreRequest(T_ASC_PresentationContextID context, DcmDataset& dataset, const Scanned& own)
    {
        T_DIMSE_Message message {};
        message.CommandField = DIMSE_C_STORE_RQ;
        T_DIMSE_C_StoreRQ& request = message.msg.CStoreRQ;
        request.MessageID = ++m_messageId;
        OFStandard::strlcpy(request.AffectedSOPClassUID, own.sopClass.c_str(), sizeof request.AffectedSOPClassUID);
        OFStandard::strlcpy(
            request.AffectedSOPInstanceUID, own.sopInstance.c_str(), sizeof request.AffectedSOPInstanceUID);
        request.DataSetType = DIMSE_DATASET_PRESENT;
        request.Priority = DIMSE_PRIORITY_MEDIUM;
        return sendDIMSEMessage(context, &message, &dataset);
    }

    OFCondition receiveStoreResponse(Uint16& status)
    {
        T_ASC_PresentationContextID context = 0;
        T_DIMSE_Message message {};
        const OFCondition received = receiveDIMSECommand(&context, &message, nullptr);
        if (received.bad())
            return received;
        if (message.CommandField != DIMSE_C_STORE_RSP || message.msg.CStoreRSP.MessageIDBeingRespondedTo != m_messageId)
            return DIMSE_BADCOMMANDTYPE;
        status = message.msg.CStoreRSP.DimseStatus;
        return EC_Normal;
    }

private:
    Uint16 m_messageId = 0;
};

// The presentation contexts of one association: per SOP class each compressed syntax on its own, and one
// context with the uncompressed syntaxes, the ones the items use first.
class ContextPlan {
public:
    size_t countWith(const Scanned& item) const
    {
        auto it = m_classes.find(item.sopClass);
        if (it == m_classes.end())
            return m_count + (isUncompressed(item.syntax) ? 1 : 2);
        if (isUncompressed(item.syntax) || it->second.compressed.count(item.syntax))
            return m_count;
        return m_count + 1;
    }

    void add(const Scanned& item)
    {
        m_count = countWith(item);
        auto [it, isNew] = m_classes.try_emplace(item.sopClass);
        if (isNew)
            m_order.push_back(item.sopClass);
        Syntaxes& syntaxes = it->second;
        if (!isUncompressed(item.syntax)) {
            if (syntaxes.compressed.insert(item.syntax).second)
                syntaxes.compressedOrder.push_back(item.syntax);
        } else if (std::find(syntaxes.uncompressed.begin(), syntaxes.uncompressed.end(), item.syntax)
            == syntaxes.uncompressed.end()) {
            syntaxes.uncompressed.push_back(item.syntax);
        }
    }

    bool empty() const { return m_order.empty(); }

    void propose(DcmSCU& scu) const
    {
        for (const std::string& sopClass : m_order) {
            const Syntaxes& syntaxes = m_classes.at(sopClass);
            for (E_TransferSyntax syntax : syntaxes.compressedOrder) {
                OFList<OFString> own;
                own.push_back(uidOf(syntax).c_str());
                scu.addPresentationContext(sopClass.c_str(), own);
            }
            std::vector<E_TransferSyntax> order = syntaxes.uncompressed;
            for (E_TransferSyntax syntax : {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit})
                if (std::find(order.begin(), order.end(), syntax) == order.end())
                    order.push_back(syntax);
            OFList<OFString> uncompressed;
            for (E_TransferSyntax syntax : order)
                uncompressed.push_back(uidOf(syntax).c_str());
            scu.addPresentationContext(sopClass.c_str(), uncompressed);
        }
    }

private:
    struct Syntaxes {
        std::set<E_TransferSyntax> compressed;
        std::vector<E_TransferSyntax> compressedOrder;
        std::vector<E_TransferSyntax> uncompressed;
    };
    std::map<std::string, Syntaxes> m_classes;
    std::vector<std::string> m_order;
    size_t m_count = 0;
};

// One open association and the sending of single items on it.
class Association {
public:
    Association(const DicomNode& node, const DicomTimeouts& timeouts, const ContextPlan& plan)
        : m_node(node), m_timeouts(timeouts)
    {
        dicom::configure(m_scu, node, timeouts);
        // Uncompressed data may go out in another uncompressed syntax than the one it was read in.
        m_scu.setDatasetConversionMode(OFTrue);
        plan.propose(m_scu);
    }

    ~Association()
    {
        if (m_scu.isConnected())
            m_scu.releaseAssociation();
    }

    QString open() { return dicom::associate(m_scu, m_node); }

    // The association ended because the node did not answer or take data in time.
    bool timedOut() const { return m_timedOut; }

    // Sends the C-STORE request of a ready item; sent tells whether an answer is awaited. "" while the association
    // is still usable, else why it ended.
    QString request(Ready& ready, const Scanned& scanned, StoreItemResult& result, bool& sent)
    {
        sent = false;
        const T_ASC_PresentationContextID context = writableContext(ready, result);
        if (!context) {
            if (ready.own.sopClass != scanned.sopClass)
                result.description =
                    QStringLiteral("Its file header names the SOP class %1 but its data set %2, for "
                                   "which the node accepted no transfer syntax.")
                        .arg(QString::fromStdString(scanned.sopClass), QString::fromStdString(ready.own.sopClass));
            return {};
        }
        QElapsedTimer waited;
        waited.start();
        const OFCondition condition = m_scu.sendStoreRequest(context, *ready.dataset, ready.own);
        if (condition.bad())
            return ended(condition, waited.elapsed(), result);
        sent = true;
        return {};
    }

    // Waits for the node's answer to the request sent; "" while the association is still usable, else why it
    // ended.
    QString answer(StoreItemResult& result)
    {
        Uint16 status = 0;
        QElapsedTimer waited;
        waited.start();
        const OFCondition condition = m_scu.receiveStoreResponse(status);
        if (condition.bad())
            return ended(condition, waited.elapsed(), result);
        result.status = status;
        if (StorageScu::isStoredStatus(status)) {
            result.outcome = StoreOutcome::Stored;
            if (status != 0)
                result.description = QStringLiteral("Stored with warning 0x%1 (%2).")
                                         .arg(status, 4, 16, QLatin1Char('0'))
                                         .arg(QString::fromLatin1(DU_cstoreStatusString(status)));
        } else {
            result.outcome = StoreOutcome::Failed;
            result.description = QStringLiteral("The node answered failure 0x%1 (%2).")
                                     .arg(status, 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(DU_cstoreStatusString(status)));
        }
        return {};
    }

private:
    // The accepted context the item can be written in, converting it when needed: the syntax it was saved in
    // first, then the uncompressed ones (decompressing a compressed item). 0 and the reason in result when there is
    // none, so an item that cannot go out is skipped before anything of it is sent.
    T_ASC_PresentationContextID writableContext(Ready& ready, StoreItemResult& result)
    {
        const Scanned& scanned = ready.own;
        bool accepted = false;
        std::vector<E_TransferSyntax> candidates {scanned.syntax};
        candidates.insert(candidates.end(), std::begin(kUncompressed), std::end(kUncompressed));
        for (E_TransferSyntax candidate : candidates) {
            const T_ASC_PresentationContextID context =
                m_scu.findPresentationContextID(scanned.sopClass.c_str(), uidOf(candidate).c_str());
            if (!context)
                continue;
            accepted = true;
            // The send's own data set: its pixels go out as they were saved, or decoded, never coded again.
            if (dicom::chooseSavedOrDecoded(*ready.dataset, candidate).good()
                && ready.dataset->canWriteXfer(candidate, scanned.syntax)) {
                ready.dataset->removeAllButCurrentRepresentations();
                return context;
            }
        }
        const QString syntaxName = QString::fromLatin1(DcmXfer(scanned.syntax).getXferName());
        result.description = accepted
            ? QStringLiteral("It cannot be written in any transfer syntax the node accepted (it is stored as %1).")
                  .arg(syntaxName)
            : QStringLiteral("The node accepted no transfer syntax for the SOP class %1.")
                  .arg(QString::fromStdString(scanned.sopClass));
        return 0;
    }

    QString ended(const OFCondition& condition, qint64 waitedMs, StoreItemResult& result)
    {
        // An A-ABORT would wait for a silent node to close its end; dropping the connection ends it at once.
        m_scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        m_timedOut = dicom::timedOut(condition, waitedMs, m_timeouts);
        const QString why = m_timedOut
            ? QStringLiteral("The association with the node %1 ended: the node did not answer or take data within "
                             "%2 seconds, so it is not opened again (%3).")
                  .arg(m_node.describe())
                  .arg(m_timeouts.dimse)
                  .arg(dicom::text(condition))
            : QStringLiteral("The association with the node %1 ended: %2").arg(m_node.describe(), dicom::text(condition));
        result.description = why;
        return why;
    }

    const DicomNode& m_node;
    const DicomTimeouts m_timeouts;
    bool m_timedOut = false;
    TwoStepStoreScu m_scu;
};

}

StoreItem StoreItem::image(DicomImage& image, const QString& label)
{
    image.completeHeader();
    StoreItem item = memory(*toolkitFile(image).getDataset(), label);
    item.characterSetAddedOnRead = image.characterSetAddedOnRead();
    return item;
}

int StoreResult::storedCount() const
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](auto& r) { return r.stored(); }));
}

StorageScu::StorageScu(DicomNode node, DicomTimeouts timeouts) : m_node(std::move(node)), m_timeouts(timeouts)
{
}

bool StorageScu::isStoredStatus(quint16 status)
{
    return status == 0x0000 || status == 0xB000 || status == 0xB006 || status == 0xB007;
}

StoreResult StorageScu::send(const QStringList& files, const Progress& progress)
{
    std::vector<StoreItem> items;
    items.reserve(static_cast<size_t>(files.size()));
    for (const QString& path : files)
        items.push_back(StoreItem::file(path));
    return send(items, progress);
}

StoreResult StorageScu::send(const std::vector<StoreItem>& items, const Progress& progress, AfterFailure afterFailure)
{
    registerDicomCodecs();
    StoreResult result;
    result.items.resize(items.size());
    result.error = m_node.check();

    // Read every item first: the association must propose each SOP class and syntax before the first store.
    std::vector<Scanned> scanned(items.size());
    std::vector<size_t> batchOf(items.size(), 0);
    std::vector<ContextPlan> plans(1);
    for (size_t i = 0; i < items.size(); ++i) {
        result.items[i].name = items[i].dataset ? items[i].label : items[i].path;
        scanned[i] = storeitems::scan(items[i], result.items[i]);
        if (!scanned[i].readable)
            continue;
        if (plans.back().countWith(scanned[i]) > kMaxContexts)
            plans.emplace_back();
        plans.back().add(scanned[i]);
        batchOf[i] = plans.size() - 1;
    }

    std::unique_ptr<Association> association;
    size_t openBatch = plans.size();
    bool reopened = false;
    auto openAssociation = [&](size_t batch) {
        association.reset();
        association = std::make_unique<Association>(m_node, m_timeouts, plans[batch]);
        openBatch = batch;
        result.error = association->open();
    };
    // The next item is read and checked while the node stores the current one.
    std::optional<Ready> next;
    size_t nextIndex = items.size();
    auto readyItem = [&](size_t i) {
        std::optional<Ready> ready = i == nextIndex ? std::move(next) : storeitems::prepare(items[i], result.items[i]);
        next.reset();
        nextIndex = items.size();
        return ready;
    };
    auto readNext = [&](size_t i) {
        if (i + 1 < items.size() && scanned[i + 1].readable) {
            nextIndex = i + 1;
            next = storeitems::prepare(items[nextIndex], result.items[nextIndex]);
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        StoreItemResult& item = result.items[i];
        if (scanned[i].readable && result.error.isEmpty() && batchOf[i] != openBatch)
            openAssociation(batchOf[i]);
        if (scanned[i].readable && result.error.isEmpty()) {
            std::optional<Ready> ready = readyItem(i);
            QString ended;
            bool sent = false;
            if (ready)
                ended = association->request(*ready, scanned[i], item, sent);
            if (sent) {
                ready.reset();
                readNext(i);
                ended = association->answer(item);
            }
            // An association lost mid-study is opened again once for the rest, when the next item goes out: a
            // send that stops here opens none. The item it was lost on is not sent again, since it may be what
            // the node could not take. One that timed out is not: the node would keep the next one waiting as long.
            if (!ended.isEmpty() && !reopened && !association->timedOut() && i + 1 < items.size()) {
                reopened = true;
                association.reset();
                openBatch = plans.size();
            } else {
                result.error = ended;
            }
        } else if (scanned[i].readable && item.description.isEmpty()) {
            item.description = result.error;
        }
        if (progress)
            progress(static_cast<int>(i), item);
        if (afterFailure == AfterFailure::Stop && !item.stored()) {
            for (size_t rest = i + 1; rest < items.size(); ++rest)
                result.items[rest].description = QStringLiteral("Not sent: the send stopped at %1.").arg(item.name);
            break;
        }
    }
    return result;
}

}
