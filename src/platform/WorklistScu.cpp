/*
 * Runs one modality worklist C-FIND against a node and turns each answer into a grid row. find
 * checks the node, opens an association proposing the worklist model uncompressed, and sends the
 * keys built by keysOf. FindScu hands each pending answer to a callback, which converts it with
 * itemOf, appends it to result.items and passes it to the caller. The first answer without a
 * scheduled procedure step sets result.error, and later answers are then ignored. The final
 * status, checked after the association is released, decides whether the query failed.
 */
#include "platform/WorklistScu.h"

#include "platform/DateText.h"
#include "platform/DicomAssociation.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>

#include <QDate>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

// Bytes that are not valid in the answer's repertoire (UTF-8 after conversion, else the default ASCII) are read
// as ISO 8859-1, as peers that leave out their character set mean them.
QString value(DcmItem& item, const DcmTagKey& tag)
{
    OFString text;
    item.findAndGetOFStringArray(tag, text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder records any invalid sequence, so the whole value is decoded again as Latin-1 if
    // even one byte is bad; pure ASCII gives the same text either way.
    const QString decoded = utf8(QByteArrayView(text.c_str(), qsizetype(text.length())));
    if (!utf8.hasError())
        return decoded.trimmed();
    return QString::fromLatin1(text.c_str(), qsizetype(text.length())).trimmed();
}

bool hasEightBitText(DcmItem& item)
{
    for (const DcmTagKey& tag : {DCM_PatientName, DCM_ReferringPhysicianName, DCM_RequestedProcedureDescription,
             DCM_InstitutionName, DCM_PatientID, DCM_AccessionNumber}) {
        OFString text;
        item.findAndGetOFStringArray(tag, text);
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
            return true;
    }
    return false;
}

QString displayDate(const QString& dicom)
{
    // Text that is not a valid yyyyMMdd date (empty or partial) is shown as the node sent it.
    const QDate date = QDate::fromString(dicom, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? datetext::text(date) : dicom;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

void put(DcmItem& item, const DcmTagKey& tag, const QString& text)
{
    // Text goes in as UTF-8 bytes, and an empty text makes an empty key, which asks the node to
    // return that attribute.
    item.putAndInsertString(tag, text.toUtf8().constData());
}

std::unique_ptr<DcmDataset> keysOf(const WorklistQuery& query, const QString& date)
{
    auto keys = std::make_unique<DcmDataset>();
    const QStringList typed {
        query.patientName, query.patientId, query.accessionNumber, query.branchCode, query.modality};
    // ISO_IR 192 declares UTF-8; when every typed value is ASCII, no character set is sent.
    if (!std::all_of(typed.begin(), typed.end(), isAscii))
        keys->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    // The trailing * makes the name a prefix match: "SMITH" becomes "SMITH*", and an empty name
    // becomes "*", which matches every patient.
    put(*keys, DCM_PatientName, query.patientName + QLatin1Char('*'));
    put(*keys, DCM_PatientID, query.patientId);
    put(*keys, DCM_StudyDate, {});
    put(*keys, DCM_AccessionNumber, query.accessionNumber);
    put(*keys, DCM_InstitutionName, query.branchCode);
    put(*keys, DCM_Modality, {});
    put(*keys, DCM_PatientSex, {});
    put(*keys, DCM_ReferringPhysicianName, {});
    put(*keys, DCM_RequestedProcedureID, {});
    put(*keys, DCM_RequestedProcedureDescription, {});
    put(*keys, DCM_PatientBirthDate, {});
    DcmItem* step = nullptr;
    keys->findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step);
    // The date goes only in the scheduled step, and an empty one matches any date; the typed
    // modality filters in the step, while the top-level Modality key only asks for it back.
    put(*step, DCM_ScheduledProcedureStepStartDate, date);
    put(*step, DCM_ScheduledProcedureStepStartTime, {});
    put(*step, DCM_Modality, query.modality);
    return keys;
}

// An answer as the grid shows it; false when it has no scheduled procedure step. undeclared is set when the
// answer holds 8-bit texts without a character set.
bool itemOf(DcmDataset& answer, WorklistItem& item, bool& undeclared)
{
    // Texts in another character set become UTF-8; an answer that cannot be converted keeps its bytes.
    if (answer.tagExistsWithValue(DCM_SpecificCharacterSet))
        answer.convertToUTF8();
    else
        undeclared = hasEightBitText(answer);
    DcmItem* step = nullptr;
    // Only the first step item is read; without one, the caller reports the answer.
    if (answer.findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).bad() || !step)
        return false;
    item.accessionNumber = value(answer, DCM_AccessionNumber);
    item.patientId = value(answer, DCM_PatientID);
    item.patientName = value(answer, DCM_PatientName);
    item.sex = value(answer, DCM_PatientSex);
    item.birthDate = displayDate(value(answer, DCM_PatientBirthDate));
    item.referringPhysician = value(answer, DCM_ReferringPhysicianName);
    item.modality = value(answer, DCM_Modality);
    // Modality and date fall back to the scheduled step's values when the top level has none, so a
    // node that fills only the step still shows them.
    if (item.modality.isEmpty())
        item.modality = value(*step, DCM_Modality);
    item.procedureCode = value(answer, DCM_RequestedProcedureID);
    item.procedureDescription = value(answer, DCM_RequestedProcedureDescription);
    item.date = value(answer, DCM_StudyDate);
    if (item.date.isEmpty())
        item.date = value(*step, DCM_ScheduledProcedureStepStartDate);
    item.date = displayDate(item.date);
    return true;
}

// Hands each pending answer on as it arrives and keeps the final status.
class FindScu : public DcmSCU {
public:
    std::function<void(DcmDataset&)> onAnswer;
    bool finished = false;
    Uint16 finalStatus = 0;

protected:
    OFCondition handleFINDResponse(
        const T_ASC_PresentationContextID context, QRResponse* response, OFBool& waitForNextResponse) override
    {
        const OFCondition handled = DcmSCU::handleFINDResponse(context, response, waitForNextResponse);
        if (DICOM_PENDING_STATUS(response->m_status)) {
            if (response->m_dataset)
                onAnswer(*response->m_dataset);
        } else {
            // Any status that is not pending ends the query; finished tells find that the final
            // response came, and finalStatus keeps it for the failure message.
            finished = true;
            finalStatus = response->m_status;
        }
        return handled;
    }
};

}

QStringList WorklistItem::columns() const
{
    return {accessionNumber, patientId, patientName, sex, birthDate, referringPhysician, modality, procedureCode,
        procedureDescription, date, QString(), QString()};
}

WorklistScu::WorklistScu(DicomNode node, DicomTimeouts timeouts) : m_node(std::move(node)), m_timeouts(timeouts)
{
}

WorklistResult WorklistScu::find(const WorklistQuery& query, const AnswerCallback& onAnswer)
{
    WorklistResult result;
    result.error = m_node.check();
    if (!result.error.isEmpty())
        return result;
    // An invalid studyDate leaves the date key empty, which matches any scheduled date.
    const QString date = query.studyDate.isValid() ? query.studyDate.toString(QStringLiteral("yyyyMMdd")) : QString();

    FindScu scu;
    dicom::configure(scu, m_node, m_timeouts);
    dicom::proposeUncompressed(scu, UID_FINDModalityWorklistInformationModel);
    // result is captured by reference, so the answers build up in it while sendFINDRequest runs.
    scu.onAnswer = [&](DcmDataset& answer) {
        if (!result.error.isEmpty())
            return;
        WorklistItem item;
        bool undeclared = false;
        if (!itemOf(answer, item, undeclared)) {
            result.error = QStringLiteral("The worklist node %1 sent an answer without a scheduled procedure step.")
                               .arg(m_node.describe());
            return;
        }
        // notes is filled only here, so it is empty only up to the first undeclared answer, which
        // gives the single note.
        if (undeclared && result.notes.isEmpty())
            result.notes << QStringLiteral("The worklist node %1 sends names with accented letters without a "
                                           "character set (0008,0005); they were read as ISO 8859-1 (Latin-1).")
                                .arg(m_node.describe());
        result.items.push_back(item);
        if (onAnswer)
            onAnswer(result.items.back());
    };

    result.error = dicom::associate(scu, m_node);
    if (!result.error.isEmpty())
        return result;
    // An empty transfer syntax takes any accepted context of the worklist model; 0 means the node
    // accepted none.
    const T_ASC_PresentationContextID context =
        scu.findPresentationContextID(UID_FINDModalityWorklistInformationModel, "");
    if (!context) {
        scu.releaseAssociation();
        result.error = QStringLiteral("The node %1 accepts no modality worklist query.").arg(m_node.describe());
        return result;
    }
    const std::unique_ptr<DcmDataset> keys = keysOf(query, date);
    const OFCondition status = scu.sendFINDRequest(context, keys.get(), nullptr);
    // A failed send, or one that ended without a final response, aborts the association instead of
    // releasing it; an answer error already set is kept over the send's condition.
    if (status.bad() || !scu.finished) {
        scu.closeAssociation(DCMSCU_PEER_ABORTED_ASSOCIATION);
        if (result.error.isEmpty())
            result.error =
                QStringLiteral("The worklist query to %1 ended: %2").arg(m_node.describe(), dicom::text(status));
        return result;
    }
    scu.releaseAssociation();
    // A final status other than success becomes the error unless an answer already set one; it is
    // printed as four hex digits (status 0xA700 gives "0xa700") with the toolkit's name for it.
    if (result.error.isEmpty() && scu.finalStatus != STATUS_Success)
        result.error = QStringLiteral("The worklist node %1 answered failure 0x%2 (%3).")
                           .arg(m_node.describe())
                           .arg(scu.finalStatus, 4, 16, QLatin1Char('0'))
                           .arg(QString::fromLatin1(DU_cfindStatusString(scu.finalStatus)));
    return result;
}

}
