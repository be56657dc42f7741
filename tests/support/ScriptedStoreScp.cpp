/*
 * Runs a DCMTK DcmSCP on its own thread. start() opens a listen port on a free loopback port and
 * launches acceptAssociations. The nested Scp intercepts each C-STORE, looks up the status
 * scripted for its instance and then answers, aborts or stalls. The test thread and the SCP thread
 * share m_stop and m_associations as atomics and m_received under m_mutex. The destructor sets
 * m_stop and joins, relying on the one-second connection timeout to notice the flag.
 */
#include "support/ScriptedStoreScp.h"

#include "support/DicomPeers.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/scp.h>

#include <chrono>

class ScriptedStoreScp::Scp : public DcmSCP {
public:
    explicit Scp(ScriptedStoreScp& owner) : m_owner(owner) {}

protected:
    // Commands other than C-STORE, such as a C-ECHO on the Verification context, go to the base
    // class.
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_C_STORE_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        T_DIMSE_C_StoreRQ& request = message->msg.CStoreRQ;
        // This is decided from the UID in the command, before the data set is read. The data set
        // is left unread on the connection while the loop polls m_stop every 20 ms, and an error
        // condition then ends the association.
        if (m_owner.statusFor(QString::fromLatin1(request.AffectedSOPInstanceUID)) == kStopReading) {
            while (!m_owner.m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return DIMSE_BADDATA;
        }
        DcmDataset* dataset = nullptr;
        // The received data set is handed to a unique_ptr at once, so it is deleted on every
        // return below.
        const OFCondition received = receiveSTORERequest(request, info.presentationContextID, dataset);
        if (received.bad())
            return received;
        const std::unique_ptr<DcmDataset> owned(dataset);
        OFString instance;
        owned->findAndGetOFString(DCM_SOPInstanceUID, instance);
        const QString uid = QString::fromLatin1(instance.c_str());
        // The status is looked up again by the UID inside the data set. Any value other than
        // kAbort, success or not, is sent as the response status, and the instance is recorded
        // first.
        const quint16 status = m_owner.statusFor(uid);
        // A failed condition makes the SCP abort the association.
        if (status == kAbort)
            return DIMSE_BADDATA;
        m_owner.record(uid);
        return sendSTOREResponse(info.presentationContextID, request, status);
    }

    // Counts acknowledged associations for associations(), which the test thread reads.
    void notifyAssociationAcknowledge() override { ++m_owner.m_associations; }

    // A called AE title other than SCRIPTED is refused.
    OFBool checkCalledAETitleAccepted(const OFString& calledAE) override { return calledAE == "SCRIPTED"; }

    // This is checked after each connection timeout. Returning true ends acceptAssociations, so
    // the thread can be joined.
    OFBool stopAfterConnectionTimeout() override { return m_owner.m_stop.load(); }

private:
    ScriptedStoreScp& m_owner;
};

ScriptedStoreScp::ScriptedStoreScp(std::map<QString, quint16> statusByInstance, quint16 defaultStatus)
    : m_statusByInstance(std::move(statusByInstance)), m_defaultStatus(defaultStatus)
{
}

ScriptedStoreScp::~ScriptedStoreScp()
{
    // The flag is set before the join. Without it the thread would keep listening and the join
    // would not return.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString ScriptedStoreScp::start()
{
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    OFCondition opened;
    // The port that freeLoopbackPort names may be taken before openListenPort binds it, so a fresh
    // Scp and a fresh port are tried, up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_scp = std::make_unique<Scp>(*this);
        m_port = peers::freeLoopbackPort();
        m_scp->setPort(m_port);
        m_scp->setAETitle("SCRIPTED");
        m_scp->setHostLookupEnabled(OFFalse);
        // Non-blocking with a short timeout, so the thread sees the stop flag within a second.
        m_scp->setConnectionBlockingMode(DUL_NOBLOCK);
        m_scp->setConnectionTimeout(1);
        m_scp->addPresentationContext(UID_SecondaryCaptureImageStorage, syntaxes);
        m_scp->addPresentationContext(UID_VerificationSOPClass, syntaxes);
        opened = m_scp->openListenPort();
        if (opened.good()) {
            // The thread starts only once the port is open, so a test may connect as soon as start
            // returns "".
            m_thread = std::thread([this] { m_scp->acceptAssociations(); });
            return {};
        }
    }
    // After five failures, the text of the last failed condition is returned.
    return QString::fromLatin1(opened.text());
}

QStringList ScriptedStoreScp::received() const
{
    // A copy is returned under the lock, so the caller never shares the list the SCP thread
    // appends to.
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedStoreScp::record(const QString& instance)
{
    std::lock_guard lock(m_mutex);
    m_received.append(instance);
}

quint16 ScriptedStoreScp::statusFor(const QString& instance) const
{
    const auto it = m_statusByInstance.find(instance);
    // Instances missing from the map get the default status, which is 0 unless the constructor was
    // given another.
    return it == m_statusByInstance.end() ? m_defaultStatus : it->second;
}
