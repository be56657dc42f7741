#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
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

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    QString text = QString::fromUtf8(device.readAll());
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QString group;
    for (const QString& rawLine : text.split('\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            const QString name = decodedName(line.mid(1, close < 0 ? -1 : close - 1).trimmed());
            group = name.isEmpty() ? QString() : name + '/';
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        map.insert(group + decodedName(line.left(equals).trimmed()), valueOf(line.mid(equals + 1).trimmed()));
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

void SettingsStore::save(const QString& application, const QString& section, const QString& key, const QString& value)
{
    QDir().mkpath(m_folder);
    QSettings s(fileOf(application), iniFormat());
    s.setValue(flatKey(section, key), value);
}

void SettingsStore::deleteKey(const QString& application, const QString& section, const QString& key)
{
    QSettings s(fileOf(application), iniFormat());
    s.remove(flatKey(section, key));
}

void SettingsStore::deleteSection(const QString& application, const QString& section)
{
    QSettings s(fileOf(application), iniFormat());
    s.remove(section.toLower());
}

void SettingsStore::deleteApplication(const QString& application)
{
    QFile::remove(fileOf(application));
}

}
