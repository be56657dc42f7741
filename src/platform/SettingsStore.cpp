#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QStandardPaths>

namespace platform {

namespace {

// QSettings treats "/" and "\\" as group separators; a key is a flat name here.
QString flatKey(const QString& section, const QString& key)
{
    QString k = key.toLower();
    k.replace('/', QChar(0x2215));
    k.replace('\\', QChar(0x2216));
    return section.toLower() + '/' + k;
}

// The store's INI text. QSettings' own INI format reads a bare value with a comma as a list, which reads back
// empty as text, and a backslash in it as an escape; a value typed into the file by hand must mean what it shows.
//   [section]
//   key=value      a bare value is the text as it stands, blanks around it ignored
//   key="value"    between quotes \\, \", \n and \r stand for a backslash, a quote, a line feed and a return;
//                  any other backslash is itself
// Section and key names are percent-encoded as QSettings encodes them (a blank is %20), so its files still read.
QString encodedName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
            || u == '.')
            out += c;
        else if (u <= 0xff)
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString decodedName(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            const bool wide = text.mid(i + 1, 1) == QLatin1String("U");
            const QString hex = text.mid(i + (wide ? 2 : 1), wide ? 4 : 2);
            bool ok = false;
            const uint code = hex.toUInt(&ok, 16);
            if (ok && hex.size() == (wide ? 4 : 2)) {
                out += QChar(char16_t(code));
                i += hex.size() + (wide ? 1 : 0);
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString valueText(const QString& value)
{
    const bool bare =
        value == value.trimmed() && !value.startsWith('"') && !value.contains('\n') && !value.contains('\r');
    if (bare)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

// A text that starts with a quote but has no closing quote at its end is a bare value.
QString valueOf(const QString& text)
{
    if (!text.startsWith('"'))
        return text;
    QString out;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '"')
            return i == text.size() - 1 ? out : text;
        if (c == '\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            if (next == 'n')
                out += '\n';
            else if (next == 'r')
                out += '\r';
            else if (next == '\\' || next == '"')
                out += next;
            else
                out += c + QString(next);
            continue;
        }
        out += c;
    }
    return text;
}

// A file that is not UTF-8 text of sections, keys and comments is refused whole: read line by line, a file saved
// as UTF-16 or overwritten would give no value at all, and each setting would silently take its default. Section
// and key names typed by hand in any letter case ("[Database]", "Driver=") are the store's folded names.
bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(device.readAll());
    if (utf8.hasError() || text.contains(QChar(0)))
        return false;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QString group;
    for (const QString& rawLine : text.split('\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            const QString name = decodedName(line.mid(1, close < 0 ? -1 : close - 1).trimmed()).toLower();
            group = name.isEmpty() ? QString() : name + '/';
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0)
            return false;
        map.insert(group + decodedName(line.left(equals).trimmed()).toLower(), valueOf(line.mid(equals + 1).trimmed()));
    }
    return true;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    QString text;
    QString group;
    // The map is ordered, so the keys of one section follow each other.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int slash = it.key().lastIndexOf('/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        if (section != group) {
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + '[' + encodedName(section) + "]\n";
            group = section;
        }
        text += encodedName(it.key().mid(slash + 1)) + '=' + valueText(it.value().toString()) + '\n';
    }
    return device.write(text.toUtf8()) >= 0;
}

QSettings::Format iniFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return format;
}

}

SettingsStore::SettingsStore(QString folder)
    : m_folder(folder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Talvinorex"
            : std::move(folder))
{
}

QString SettingsStore::fileOf(const QString& application) const
{
    return QDir(m_folder).filePath(application.toLower() + ".ini");
}

QString SettingsStore::get(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue) const
{
    QSettings s(fileOf(application), iniFormat());
    return s.value(flatKey(section, key), defaultValue).toString();
}

QString SettingsStore::readProblem(const QString& application) const
{
    const QString file = fileOf(application);
    if (!QFileInfo::exists(file))
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The settings file %1 cannot be read: %2.").arg(file, f.errorString());
    QSettings::SettingsMap values;
    if (!readIni(f, values))
        return QStringLiteral("The settings file %1 cannot be read: it is not UTF-8 text of [sections] and "
                              "key=value lines.")
            .arg(file);
    return {};
}

QString SettingsStore::notStored(const QString& file) const
{
    QString why;
    if (!QFileInfo(m_folder).isDir())
        why = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
    else if (const QFileInfo info(file); info.exists() && !info.isFile())
        why = QStringLiteral("it is not a file");
    else if (info.exists() && !info.isWritable())
        why = QStringLiteral("the file is read-only");
    else
        why = QStringLiteral("the folder is read-only or full");
    return QStringLiteral("The setting was not stored: %1 cannot be written (%2).").arg(file, why);
}

// A change the file did not take is taken back, so the running program does not read a value that the next start
// will not find.
QString SettingsStore::change(const QString& application, const std::function<void(QSettings&)>& apply,
                              const std::function<void(QSettings&)>& undo)
{
    const QString file = fileOf(application);
    if (const QString problem = readProblem(application); !problem.isEmpty())
        return problem + QStringLiteral(" The setting was not stored, so the file is kept as it is.");
    QDir().mkpath(m_folder);
    QSettings s(file, iniFormat());
    apply(s);
    s.sync();
    if (s.status() == QSettings::NoError)
        return {};
    undo(s);
    return notStored(file);
}

QString SettingsStore::save(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    const QString k = flatKey(section, key);
    QVariant before;
    return change(
        application,
        [&](QSettings& s) {
            before = s.value(k);
            s.setValue(k, value);
        },
        [&](QSettings& s) { before.isValid() ? s.setValue(k, before) : s.remove(k); });
}

QString SettingsStore::saveAll(const QVector<SettingsValue>& values)
{
    QStringList failures;
    for (const SettingsValue& v : values)
        if (const QString error = save(v.application, v.section, v.key, v.value);
            !error.isEmpty() && !failures.contains(error))
            failures << error;
    return failures.join('\n');
}

QString SettingsStore::deleteKey(const QString& application, const QString& section, const QString& key)
{
    return deleteGroupOrKey(application, flatKey(section, key));
}

QString SettingsStore::deleteSection(const QString& application, const QString& section)
{
    return deleteGroupOrKey(application, section.toLower());
}

QString SettingsStore::deleteGroupOrKey(const QString& application, const QString& name)
{
    QHash<QString, QVariant> before;
    return change(
        application,
        [&](QSettings& s) {
            for (const QString& k : s.allKeys())
                if (k == name || k.startsWith(name + '/'))
                    before.insert(k, s.value(k));
            s.remove(name);
        },
        [&](QSettings& s) {
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                s.setValue(it.key(), it.value());
        });
}

QString SettingsStore::deleteApplication(const QString& application)
{
    const QString file = fileOf(application);
    if (QFile f(file); f.exists() && !f.remove())
        return QStringLiteral("The settings were not removed: %1 cannot be removed (%2).").arg(file, f.errorString());
    return {};
}

}
