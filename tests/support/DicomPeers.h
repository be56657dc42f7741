#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

// DICOM peers for tests and benchmarks: DCMTK's own programs started on free loopback ports, and the small
// images they exchange, made with DCMTK directly. Needs no test framework.
namespace peers {

// A port on 127.0.0.1 that nobody listens on at the moment of the call.
quint16 freeLoopbackPort();

// True once something accepts TCP connections on the loopback port.
bool waitUntilListening(quint16 port, int timeoutMs = 10000);

// A DCMTK program listening on a loopback port; stopped when destroyed.
class PeerProcess {
public:
    ~PeerProcess();
    quint16 port() const { return m_port; }
    QString output() const;  // what it printed so far, for failure messages

    // Starts program with arguments (the port is appended) and waits until it listens; null and an error
    // text when it does not.
    static std::unique_ptr<PeerProcess> start(const QString& program, QStringList arguments, QString* error);
    // The same for a program that takes its port otherwise: arguments are made for each port tried.
    static std::unique_ptr<PeerProcess> start(
        const QString& program, const std::function<QStringList(quint16 port)>& arguments, QString* error);

private:
    PeerProcess() = default;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// storescp writing what it receives into outputFolder, with AE title STORESCP; options such as "+xa" (accept
// compressed syntaxes) or "--refuse" go before the port.
std::unique_ptr<PeerProcess> startStorescp(const QString& outputFolder, const QStringList& options,
                                           QString* error);

// dcmprscp as the printer PRINTSCP, storing each film it prints as a Stored Print object with its Hardcopy
// Grayscale images in folder/database. It takes STANDARD\1,1, 1,2, 2,1, 2,2, 2,3 and 3,3, film sizes 8INX10IN
// and 14INX17IN, and the magnifications REPLICATE, BILINEAR, CUBIC and NONE.
std::unique_ptr<PeerProcess> startDcmprscp(const QString& folder, QString* error);

// wlmscpfs answering from dataFolder, which holds one folder per called AE title (see writeWorklistItem);
// options such as "--keep-char-set" go before the port.
std::unique_ptr<PeerProcess> startWlmscpfs(const QString& dataFolder, QString* error,
                                           const QStringList& options = {});

// How the dump text's values are stored: in UTF-8, or in ISO 8859-1 for an item of character set ISO_IR 100.
enum class DumpEncoding { Utf8, Latin1 };

// Writes a worklist item from DCMTK dump text into dataFolder/aeTitle/name.wl (with the lockfile wlmscpfs
// wants); "" or why not.
QString writeWorklistItem(const QString& dataFolder, const QString& aeTitle, const QString& name,
                          const QString& dumpText, DumpEncoding encoding = DumpEncoding::Utf8);

enum class ImageSyntax { ExplicitLittle, ImplicitLittle, JpegBaseline };

// A small 8-bit Secondary Capture image with a pattern that depends on seed; returns its SOP Instance UID, or
// "" when it could not be written.
QString writeSecondaryCapture(const QString& path, ImageSyntax syntax, int seed = 0, int size = 64);

// SOP Instance UID of each DICOM file in folder, with its transfer syntax UID.
struct ReceivedFile {
    QString path;
    QString sopInstanceUid;
    QString transferSyntaxUid;
};
std::vector<ReceivedFile> readFolder(const QString& folder);
// The SOP Instance UIDs of the DICOM files in folder, sorted.
QStringList receivedUids(const QString& folder);

// The pixel bytes of a DICOM file after decompression; empty when it has none.
QByteArray pixelBytes(const QString& path);

}
