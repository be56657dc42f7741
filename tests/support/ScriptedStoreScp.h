#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// A storage node of the tests' own on a loopback port: answers each C-STORE with the status scripted for its
// SOP Instance UID (else the default status) and remembers every instance whose data set arrived. Accepts
// Secondary Capture in the uncompressed syntaxes under the AE title SCRIPTED and refuses other called AE titles.
class ScriptedStoreScp {
public:
    // Scripted for an instance, the node aborts the association instead of answering (and stores nothing).
    static constexpr quint16 kAbort = 0xFFFF;
    // Scripted for an instance, the node stops reading once its request arrives, until the node is stopped.
    static constexpr quint16 kStopReading = 0xFFFE;

    explicit ScriptedStoreScp(std::map<QString, quint16> statusByInstance = {}, quint16 defaultStatus = 0);
    ~ScriptedStoreScp();

    // Opens the port and starts answering on a thread of its own; "" or why not.
    QString start();
    quint16 port() const { return m_port; }
    QStringList received() const;
    int associations() const { return m_associations.load(); }

private:
    class Scp;
    friend class Scp;
    void record(const QString& instance);
    quint16 statusFor(const QString& instance) const;

    std::map<QString, quint16> m_statusByInstance;
    quint16 m_defaultStatus;
    quint16 m_port = 0;
    std::unique_ptr<Scp> m_scp;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_associations{0};
    mutable std::mutex m_mutex;
    QStringList m_received;
};
