/*
 * Starts DCMTK's command-line network peers (storescp, dcmprscp, wlmscpfs) on loopback ports and
 * makes the DICOM files that tests send to them or read back. PeerProcess::start takes a free
 * port, launches the program with arguments built for that port, and waits until something accepts
 * connections there and the process is still running. If not, it tries again with a new port, up
 * to five times. The PeerProcess destructor stops the peer. The remaining helpers write worklist
 * items and Secondary Capture images, and read received folders back through DCMTK, whose JPEG
 * codecs are registered once per process.
 */
#include "support/DicomPeers.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <mutex>
#include <vector>

namespace peers {

quint16 freeLoopbackPort()
{
    QTcpServer server;
    // Listening on port 0 lets the system choose a free port, which is released again when server
    // goes out of scope on return.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool waitUntilListening(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each attempt waits up to 500 ms to connect, then pauses 20 ms, so the deadline can be
    // overrun by up to about one attempt.
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(500)) {
            socket.disconnectFromHost();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

PeerProcess::~PeerProcess()
{
    // The peer is asked to stop first, and is killed only if it has not exited within three
    // seconds.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

QString PeerProcess::output() const
{
    // The channels are merged in start, so this returns everything the peer has printed to either
    // one that has not been read yet.
    return QString::fromLocal8Bit(m_process->readAll());
}

std::unique_ptr<PeerProcess> PeerProcess::start(const QString& program, QStringList arguments, QString* error)
{
    // The port becomes the last argument, after the given ones, which is where storescp and
    // wlmscpfs take it.
    return start(program, [&arguments](quint16 port) { return arguments + QStringList{QString::number(port)}; }, error);
}

std::unique_ptr<PeerProcess> PeerProcess::start(
    const QString& program, const std::function<QStringList(quint16 port)>& arguments, QString* error)
{
    // Another process may take a free port between our look and the peer's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::unique_ptr<PeerProcess> peer(new PeerProcess);
        peer->m_port = freeLoopbackPort();
        peer->m_process = std::make_unique<QProcess>();
        peer->m_process->setProcessChannelMode(QProcess::MergedChannels);
        // Answers go out at once, as from a department's node; with Nagle's algorithm each waits for an ACK.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
        peer->m_process->setProcessEnvironment(environment);
        // The argument builder is called again for each attempt, with that attempt's port, so
        // dcmprscp's configuration file is rewritten each time.
        peer->m_process->start(program, arguments(peer->m_port));
        if (!peer->m_process->waitForStarted(5000)) {
            *error = QStringLiteral("%1 did not start: %2").arg(program, peer->m_process->errorString());
            // A program that does not start at all ends the loop at once, because another port
            // would not help.
            return nullptr;
        }
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && peer->m_process->state() == QProcess::Running) {
            // A listener on the port may be another test's peer that took it first: ours then ends at once, as
            // it cannot bind, and the next attempt takes another port.
            if (waitUntilListening(peer->m_port, 200) && !peer->m_process->waitForFinished(150))
                return peer;
        }
        *error = QStringLiteral("%1 does not listen on port %2: %3")
                     .arg(program)
                     .arg(peer->m_port)
                     .arg(peer->output());
    }
    return nullptr;
}

std::unique_ptr<PeerProcess> startStorescp(const QString& outputFolder, const QStringList& options,
                                           QString* error)
{
    QStringList arguments{QStringLiteral("--aetitle"), QStringLiteral("STORESCP"),
                          QStringLiteral("--output-directory"), outputFolder};
    return PeerProcess::start(QStringLiteral("storescp"), arguments + options, error);
}

std::unique_ptr<PeerProcess> startDcmprscp(const QString& folder, QString* error)
{
    // dcmprscp takes its port from the printer's entry in its configuration, not from an argument.
    auto arguments = [folder](quint16 port) {
        const QDir dir(folder);
        QFile config(dir.filePath(QStringLiteral("dcmprscp.cfg")));
        // A flag that dcmprscp rejects replaces the config, so the peer fails to start and start
        // reports what it printed.
        if (!QDir().mkpath(dir.filePath(QStringLiteral("database"))) || !config.open(QIODevice::WriteOnly))
            return QStringList{QStringLiteral("--cannot-write-config")};
        config.write(QStringLiteral("[[GENERAL]]\n"
                                    "[DATABASE]\n"
                                    "Directory = %1\n"
                                    "[PRINT]\n"
                                    "Directory = %2\n"
                                    "DeletePrintJobs = false\n"
                                    "[[COMMUNICATION]]\n"
                                    "[PRINTSCP]\n"
                                    "Type = LOCALPRINTER\n"
                                    "Aetitle = PRINTSCP\n"
                                    "Description = test printer\n"
                                    "Hostname = localhost\n"
                                    "Port = %3\n"
                                    "MaxPDU = 32768\n"
                                    "ImplicitOnly = false\n"
                                    "DisableNewVRs = false\n"
                                    "DisplayFormat = 1,1\\1,2\\2,1\\2,2\\2,3\\3,3\n"
                                    "FilmSizeID = 8INX10IN\\14INX17IN\n"
                                    "MagnificationType = REPLICATE\\BILINEAR\\CUBIC\\NONE\n"
                                    "Supports12Bit = true\n"
                                    "SupportsPresentationLUT = false\n")
                         .arg(dir.filePath(QStringLiteral("database")), dir.filePath(QStringLiteral("spool")))
                         .arg(port)
                         .toUtf8());
        return QStringList{QStringLiteral("--config"), config.fileName()};
    };
    return PeerProcess::start(QStringLiteral("dcmprscp"), arguments, error);
}

std::unique_ptr<PeerProcess> startWlmscpfs(const QString& dataFolder, QString* error, const QStringList& options)
{
    return PeerProcess::start(
        QStringLiteral("wlmscpfs"),
        QStringList{QStringLiteral("--single-process"), QStringLiteral("--data-files-path"), dataFolder} + options,
        error);
}

QString writeWorklistItem(const QString& dataFolder, const QString& aeTitle, const QString& name,
                          const QString& dumpText, DumpEncoding encoding)
{
    // The items are stored in a subfolder named after the called AE title, inside the data folder.
    const QDir folder(QDir(dataFolder).filePath(aeTitle));
    if (!QDir().mkpath(folder.path()))
        return QStringLiteral("cannot create %1").arg(folder.path());
    // An empty file named lockfile is created beside the items.
    QFile lock(folder.filePath(QStringLiteral("lockfile")));
    if (!lock.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(lock.fileName());
    const QString dumpPath = folder.filePath(name + QStringLiteral(".dump"));
    QFile dump(dumpPath);
    // The dump text is written as UTF-8 or Latin-1 bytes, to suit the character set the test gives
    // the item.
    if (!dump.open(QIODevice::WriteOnly) || dump.write(encoding == DumpEncoding::Utf8 ? dumpText.toUtf8() : dumpText.toLatin1()) < 0)
        return QStringLiteral("cannot write %1").arg(dumpPath);
    dump.close();
    QProcess dump2dcm;
    dump2dcm.setProcessChannelMode(QProcess::MergedChannels);
    dump2dcm.start(QStringLiteral("dump2dcm"), {dumpPath, folder.filePath(name + QStringLiteral(".wl"))});
    if (!dump2dcm.waitForFinished(10000) || dump2dcm.exitCode() != 0)
        return QStringLiteral("dump2dcm failed: %1").arg(QString::fromLocal8Bit(dump2dcm.readAll()));
    // The dump is removed only after dump2dcm succeeds. After a failure it stays beside the items
    // for inspection.
    QFile::remove(dumpPath);
    return {};
}

namespace {

void registerCodecs()
{
    static std::once_flag once;
    // call_once registers the encoders and decoders once, even when several tests call this from
    // different threads.
    std::call_once(once, [] {
        DJEncoderRegistration::registerCodecs();
        DJDecoderRegistration::registerCodecs();
    });
}

std::string newUid()
{
    char uid[100];
    // The generated UID is written into the local buffer, and the std::string copies it before the
    // buffer goes out of scope.
    return dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
}

}

QString writeSecondaryCapture(const QString& path, ImageSyntax syntax, int seed, int size)
{
    registerCodecs();
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    const std::string instance = newUid();
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, instance.c_str());
    data->putAndInsertString(DCM_StudyInstanceUID, newUid().c_str());
    data->putAndInsertString(DCM_SeriesInstanceUID, newUid().c_str());
    data->putAndInsertString(DCM_PatientName, "TEST^IMAGE");
    data->putAndInsertString(DCM_PatientID, "T1");
    data->putAndInsertString(DCM_Modality, "OT");
    data->putAndInsertString(DCM_ConversionType, "WSD");
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(size));
    data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(size));
    data->putAndInsertUint16(DCM_BitsAllocated, 8);
    data->putAndInsertUint16(DCM_BitsStored, 8);
    data->putAndInsertUint16(DCM_HighBit, 7);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Smooth gradients survive JPEG almost unchanged, so tests can compare decompressed pixels loosely.
    std::vector<Uint8> pixels(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y * size + x)] = static_cast<Uint8>((x * 2 + y + seed * 7) & 0xff);
    data->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));

    E_TransferSyntax target = EXS_LittleEndianExplicit;
    if (syntax == ImageSyntax::ImplicitLittle)
        target = EXS_LittleEndianImplicit;
    if (syntax == ImageSyntax::JpegBaseline) {
        target = EXS_JPEGProcess1;
        const DJ_RPLossy quality(100);
        // Quality 100 keeps the JPEG as close to the gradient as baseline allows. An empty
        // returned UID means the compression could not be done or written.
        if (data->chooseRepresentation(target, &quality).bad() || !data->canWriteXfer(target))
            return {};
    }
    if (file.saveFile(QFile::encodeName(path).constData(), target).bad())
        return {};
    // Lossy compression gives the image a new SOP Instance UID.
    OFString written;
    // The UID is read back after saving, so the caller gets the UID the written file actually
    // holds.
    data->findAndGetOFString(DCM_SOPInstanceUID, written);
    return QString::fromLatin1(written.c_str());
}

std::vector<ReceivedFile> readFolder(const QString& folder)
{
    std::vector<ReceivedFile> files;
    // Files are read in name order, and files that DCMTK cannot parse are skipped without notice.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        DcmFileFormat file;
        if (file.loadFile(QFile::encodeName(info.filePath()).constData()).bad())
            continue;
        OFString instance;
        OFString syntax;
        file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, instance);
        file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
        files.push_back({info.filePath(), QString::fromLatin1(instance.c_str()), QString::fromLatin1(syntax.c_str())});
    }
    return files;
}

QStringList receivedUids(const QString& folder)
{
    QStringList uids;
    for (const ReceivedFile& file : readFolder(folder))
        uids << file.sopInstanceUid;
    // The list is sorted so it can be compared with the expected UIDs whatever order the files
    // arrived in.
    uids.sort();
    return uids;
}

QByteArray pixelBytes(const QString& path)
{
    registerCodecs();
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    DcmDataset* data = file.getDataset();
    // Compressed pixels are decompressed here into native little-endian form, so JPEG and
    // uncompressed files can be compared byte for byte.
    if (data->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        return {};
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    if (data->findAndGetUint8Array(DCM_PixelData, pixels, &count).bad() || !pixels)
        return {};
    // The pixels are read as 8-bit values, which matches the 8-bit images that
    // writeSecondaryCapture makes.
    return QByteArray(reinterpret_cast<const char*>(pixels), static_cast<int>(count));
}

}
