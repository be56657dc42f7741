/*
 * Reads an ISO 9660 disc image back through two independent routes, for comparison in tests.
 * treeByLibisofs imports the image with libisofs and walks the node tree recursively.
 * treeByOsirrox extracts the image to disk and walks the extracted folder. Both give the same kind
 * of map: keys are slash-separated paths relative to the root, and folders map to empty bytes.
 * volumeIds reads the primary and Joliet volume descriptors straight from the file's sectors.
 */
#include "support/DiscImageRead.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdint>
#include <libisofs/libisofs.h>

namespace discread {

namespace {

QByteArray readStream(IsoStream* stream)
{
    QByteArray content;
    // If the stream cannot be opened, the result is empty. If a read error occurs, the loop stops
    // and whatever was read so far is returned.
    if (iso_stream_open(stream) < 0)
        return content;
    char buffer[65536];
    for (int n; (n = iso_stream_read(stream, buffer, sizeof buffer)) > 0;)
        content.append(buffer, n);
    iso_stream_close(stream);
    return content;
}

void collect(IsoDir* dir, const QString& prefix, QMap<QString, QByteArray>& tree)
{
    IsoDirIter* iter = nullptr;
    iso_dir_get_children(dir, &iter);
    IsoNode* node = nullptr;
    // A return value of 1 means a node was delivered. A child that is neither a folder nor a
    // regular file is left out of the map.
    while (iso_dir_iter_next(iter, &node) == 1) {
        const QString path = prefix + QString::fromUtf8(iso_node_get_name(node));
        if (iso_node_get_type(node) == LIBISO_DIR) {
            tree.insert(path, {});
            // The prefix ends in '/', so nested keys take the form "US001/a.dcm".
            collect(reinterpret_cast<IsoDir*>(node), path + '/', tree);
        } else if (iso_node_get_type(node) == LIBISO_FILE) {
            tree.insert(path, readStream(iso_file_get_stream(reinterpret_cast<IsoFile*>(node))));
        }
    }
    iso_dir_iter_free(iter);
}

}

QMap<QString, QByteArray> treeByLibisofs(const QString& image)
{
    QMap<QString, QByteArray> tree;
    iso_init();
    // Makes libisofs return names in UTF-8, which matches the QString::fromUtf8 decoding in
    // collect.
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
    IsoDataSource* source = nullptr;
    if (iso_data_source_new_from_file(QFile::encodeName(image).constData(), &source) < 0)
        return tree;
    IsoReadOpts* options = nullptr;
    iso_read_opts_new(&options, 0);
    IsoImage* iso = nullptr;
    iso_image_new("", &iso);
    IsoReadImageFeatures* features = nullptr;
    // Image features are freed only on a successful import. All the other objects are released on
    // both paths, in the reverse order of their creation.
    if (iso_image_import(iso, source, options, &features) >= 0) {
        collect(iso_image_get_root(iso), {}, tree);
        iso_read_image_features_destroy(features);
    }
    iso_image_unref(iso);
    iso_read_opts_free(options);
    iso_data_source_unref(source);
    return tree;
}

QMap<QString, QByteArray> treeByOsirrox(const QString& image, const QString& scratchFolder)
{
    QMap<QString, QByteArray> tree;
    const QString out = scratchFolder + "/extracted";
    // Clears any earlier extraction, so files left over from a previous image cannot appear in the
    // map.
    QDir(out).removeRecursively();
    QProcess osirrox;
    osirrox.setProcessChannelMode(QProcess::MergedChannels);
    osirrox.start("osirrox", {"-indev", image, "-extract", "/", out});
    // A run that takes longer than 60 s, or that exits with a non-zero code, yields an empty map.
    if (!osirrox.waitForFinished(60000) || osirrox.exitCode() != 0)
        return tree;
    QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are made relative to the extraction folder, giving the same form as treeByLibisofs.
        // Hidden entries are included, so dot files are compared as well.
        const QString name = QDir(out).relativeFilePath(path);
        QFile file(path);
        if (it.fileInfo().isDir())
            tree.insert(name, {});
        else if (file.open(QIODevice::ReadOnly))
            tree.insert(name, file.readAll());
    }
    return tree;
}

VolumeIds volumeIds(const QString& image)
{
    VolumeIds ids;
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    // Volume descriptors from sector 16 on, each 2048 bytes; the volume id lies at 40, 32 bytes long.
    for (qint64 sector = 16; sector < 32; ++sector) {
        file.seek(sector * 2048);
        const QByteArray descriptor = file.read(2048);
        // A short read or descriptor type 255, the set terminator, ends the scan; at most sectors
        // 16 through 31 are looked at.
        if (descriptor.size() < 2048 || quint8(descriptor[0]) == 255)
            break;
        const QByteArray id = descriptor.mid(40, 32);
        if (descriptor[0] == 1) {
            ids.iso9660 = QString::fromLatin1(id).trimmed();
        } else if (descriptor[0] == 2 && descriptor.mid(88, 2) == "%/") {
            QString text;
            for (int i = 0; i + 1 < id.size(); i += 2)
                text += QChar(quint16(quint8(id[i]) << 8 | quint8(id[i + 1])));
            ids.joliet = text.trimmed();
        }
    }
    return ids;
}

}

QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    // The path is returned even when the file could not be opened or written.
    return path;
}
