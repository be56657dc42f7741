#include "images/ops/ServerSave.h"

#include "images/ops/StoredPath.h"
#include "platform/Database.h"
#include "platform/DurableFiles.h"
#include "platform/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kChunk = 1 << 20;

QString describe(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

QString refusal(const QString& what, const QString& name, const QString& problem)
{
    return QStringLiteral("The %1 \"%2\" cannot be a folder name: %3. Nothing was saved.").arg(what, name, problem);
}

// True when both files hold the same bytes; error is set when either cannot be read.
bool sameContent(const QString& a, const QString& b, QString* error)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly)) {
        *error = fa.errorString() + ": " + a;
        return false;
    }
    if (!fb.open(QIODevice::ReadOnly)) {
        *error = fb.errorString() + ": " + b;
        return false;
    }
    if (fa.size() != fb.size())
        return false;
    QByteArray ba(kChunk, Qt::Uninitialized), bb(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 na = fa.read(ba.data(), kChunk);
        const qint64 nb = fb.read(bb.data(), kChunk);
        if (na < 0 || nb < 0) {
            *error = (na < 0 ? fa : fb).errorString();
            return false;
        }
        if (na != nb || std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

// A failure of the database, not of the folder.
QString notRecorded(const clsTransaction& paths, const QString& error)
{
    return QStringLiteral("The database did not record the files saved in %1: %2").arg(paths.strServerDir, error);
}

struct Failure {
    QString message;
    bool database = false;
};

// The file names the study already has rows for in the prepared folder, on this server root: a copy in another
// root is recorded on its own.
platform::SqlResult recordedNames(platform::Database& db, const FileRecord& record, const clsTransaction& paths)
{
    return db.query("SELECT filename FROM pacs.tblFile WHERE trans_no = ? AND server_name = ? AND server_folder = ? "
                    "AND filedir = ?",
        {record.transNo, record.serverName, record.serverFolder, paths.strFileDir});
}

// Stores files from first on in the prepared folder in order, up to end, and stops after the first failure or the
// first file found stored already (the caller goes on after it): one outcome per file tried, nothing for a file that
// is there whole.
std::vector<std::optional<Failure>> storeBatch(platform::NewFilesFolder& folder, const clsTransaction& paths,
    const QVector<FileToSave>& files, int first, int end)
{
    std::vector<platform::NewFile> batch;
    std::optional<Failure> badName;
    for (int i = first; i < end && !badName; ++i) {
        const FileToSave& file = files[i];
        if (const QString problem = folderNameProblem(file.fileName); !problem.isEmpty())
            badName = Failure {QStringLiteral("The file name \"%1\" cannot be stored: %2. It was not saved.")
                                   .arg(file.fileName, problem)};
        else
            batch.push_back({file.source, file.fileName});
    }
    const std::vector<platform::CopyOutcome> copies = folder.copyIn(batch);
    std::vector<std::optional<Failure>> outcomes(copies.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        const FileToSave& file = files[first + int(i)];
        if (copies[i].kind == platform::CopyOutcome::Kind::Failed) {
            outcomes[i] = Failure {kCannotWrite + ' ' + copies[i].error};
        } else if (copies[i].kind == platform::CopyOutcome::Kind::TargetExists) {
            const QString target = paths.strServerDir + '/' + file.fileName;
            QString error;
            if (!sameContent(file.source, target, &error))
                outcomes[i] = Failure {error.isEmpty()
                        ? QStringLiteral("Another file named \"%1\" is already stored in %2. \"%3\" was not "
                                         "saved; the save is not complete.")
                              .arg(file.fileName, paths.strServerDir, file.source)
                        : kCannotWrite + ' ' + error};
        }
    }
    if (badName && copies.size() == batch.size())
        outcomes.push_back(badName);
    return outcomes;
}

// The files of a pass stored in order on a thread of their own, so the caller records the stored ones meanwhile.
// The copying stops at the first failure, and when the object goes.
class StoreAhead {
public:
    StoreAhead(const clsTransaction& paths, const QVector<FileToSave>& files)
        : m_outcomes(size_t(files.size())), m_thread([this, &paths, &files] { run(paths, files); })
    {
    }
    ~StoreAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_thread.join();
    }
    StoreAhead(const StoreAhead&) = delete;
    StoreAhead& operator=(const StoreAhead&) = delete;

    // How storing file i ended, once it has.
    std::optional<Failure> outcome(int i)
    {
        std::unique_lock lock(m_mutex);
        m_stored.wait(lock, [this, i] { return m_done > i; });
        return m_outcomes[size_t(i)];
    }

private:
    // The files go to the disk a batch at a time (see NewFilesFolder), and the caller is woken for each batch.
    static constexpr int kBatch = 256;

    void run(const clsTransaction& paths, const QVector<FileToSave>& files)
    {
        platform::NewFilesFolder folder(paths.strServerDir);
        for (int first = 0; first < files.size(); first = m_done) {
            std::vector<std::optional<Failure>> outcomes =
                storeBatch(folder, paths, files, first, std::min(first + kBatch, int(files.size())));
            const std::lock_guard lock(m_mutex);
            bool failed = false;
            for (std::optional<Failure>& outcome : outcomes) {
                failed = failed || outcome;
                m_outcomes[size_t(m_done++)] = std::move(outcome);
            }
            m_stored.notify_one();
            if (failed || m_done == files.size() || m_stop)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_stored;
    std::vector<std::optional<Failure>> m_outcomes;
    int m_done = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Records a stored file; the row of an earlier save of the same file serves again.
std::optional<Failure> recordOne(platform::PreparedStatement& insert, const FileRecord& record,
    const clsTransaction& paths, const FileToSave& file, QSet<QString>& recorded)
{
    if (recorded.contains(file.fileName))
        return std::nullopt;
    const platform::SqlResult inserted = insert.exec({record.transNo, record.serverName, record.serverFolder,
        paths.strFileDir, file.fileName, record.compName, record.userId});
    if (!inserted.ok())
        return Failure {notRecorded(paths, inserted.error), true};
    recorded.insert(file.fileName);
    return std::nullopt;
}

}

QString folderNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it is \".\" or \"..\"");
    for (const QChar c : name) {
        if (c == '/' || c == '\\')
            return QStringLiteral("it holds a \"/\" or \"\\\"");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("it holds a control character");
    }
    return {};
}

QString EnsureFolder(const QString& path)
{
    std::error_code error;
    const std::filesystem::path folder = QFile::encodeName(path).toStdString();
    if (std::filesystem::is_directory(folder, error))
        return {};
    if (std::filesystem::create_directory(folder, error))
        return platform::flushFolder(QFileInfo(path).path());
    // Another station may have made it since the look: that is no failure. create_directory also reports no error
    // without creating anything when a file of that name is in the way.
    if (!error && std::filesystem::is_directory(folder, error))
        return {};
    return describe(error ? error : std::make_error_code(std::errc::file_exists));
}

PreparedFolder PrepareServerFolder(const ServerFolderPlan& plan)
{
    PreparedFolder prepared;
    if (plan.serverName.trimmed().isEmpty()) {
        prepared.refusal = QStringLiteral("No image server is set. Check the image store settings. Nothing was saved.");
        return prepared;
    }
    if (const QString problem = folderNameProblem(plan.modality); !problem.isEmpty()) {
        prepared.refusal = refusal(QStringLiteral("modality"), plan.modality, problem);
        return prepared;
    }
    if (const QString problem = folderNameProblem(plan.transNo); !problem.isEmpty()) {
        prepared.refusal = refusal(QStringLiteral("accession number"), plan.transNo, problem);
        return prepared;
    }

    clsTransaction& paths = prepared.paths;
    const QString day = plan.date.toString(QStringLiteral("yyyy-MM-dd"));
    paths.strFileDir = plan.date.toString(QStringLiteral("yyyy")) + '/' + day + '/' + plan.transNo;
    QString level = localPath(plan.serverName + '/' + plan.serverFolder + '/' + plan.modality);
    QStringList levels {level};
    for (const QString& below : paths.strFileDir.split('/'))
        levels << (level += '/' + below);
    paths.strServerDir = level;
    // The levels below one that cannot be made cannot be made either: one message names the cause.
    for (const QString& path : levels) {
        if (const QString error = EnsureFolder(path); !error.isEmpty()) {
            prepared.refusal = error + ". Check " + path + QStringLiteral(". Nothing was saved.");
            break;
        }
    }
    return prepared;
}

QString SaveImgVid(
    platform::Database& db, const FileRecord& record, const clsTransaction& paths, const QVector<FileToSave>& files)
{
    if (files.isEmpty())
        return {};
    if (paths.strServerDir.isEmpty())
        return kCannotWrite + QStringLiteral(" No server folder was prepared.");
    // One commit for the pass rather than one per row.
    if (const QString error = db.begin(); !error.isEmpty())
        return notRecorded(paths, error);
    const platform::SqlResult rows = recordedNames(db, record, paths);
    if (!rows.ok())
        return platform::withNote(notRecorded(paths, rows.error), db.rollback());
    QSet<QString> recorded;
    for (const QVariantList& row : rows.rows)
        recorded.insert(row.value(0).toString());
    QString error;
    const std::unique_ptr<platform::PreparedStatement> insert =
        db.prepare("INSERT INTO pacs.tblFile (trans_no, server_name, server_folder, filedir, filename, compname, "
                   "user_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
            &error);
    if (!insert)
        return platform::withNote(notRecorded(paths, error), db.rollback());
    // What a save that ended (a crash, a kill) left half copied goes.
    platform::removeStalePartials(paths.strServerDir, platform::programStarted());
    // Each copy's data is on the disk when it is named; the folder's entries are flushed once before the rows
    // that record them commit.
    auto commit = [&]() {
        QString error = platform::flushFolder(paths.strServerDir);
        if (!error.isEmpty()) {
            db.rollback();
            return kCannotWrite + ' ' + error;
        }
        error = db.commit();
        if (!error.isEmpty())
            return platform::withNote(notRecorded(paths, error), db.rollback());
        return QString();
    };
    StoreAhead stored(paths, files);
    for (int i = 0; i < files.size(); ++i) {
        std::optional<Failure> failure = stored.outcome(i);
        if (!failure)
            failure = recordOne(*insert, record, paths, files[i], recorded);
        if (failure) {
            if (failure->database)
                return platform::withNote(failure->message, db.rollback());
            return platform::withNote(failure->message, commit());
        }
    }
    return commit();
}
