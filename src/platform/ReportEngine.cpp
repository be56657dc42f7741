/*
 * Loads an HTML template as text, keeps named formulas in the order they were first set, and on
 * fill evaluates each formula, collecting both its value and the variables it declares. One
 * regular-expression pass then swaps each {@Name} and {$Name} for an escaped value, and the result
 * replaces the HTML only when every formula and field succeeds. The filled HTML becomes a fresh
 * QTextDocument for each print on a paged device, and savePdf sends that through QPdfWriter into a
 * QSaveFile. Names match without regard to case: formula names through compare, stored keys in
 * lower case.
 */
#include "platform/ReportEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>

namespace platform {

// m_html starts as the template, so html() returns it before any fill.
Report::Report(QString templatePath, QString templateHtml)
    : m_templatePath(std::move(templatePath)), m_template(std::move(templateHtml)), m_html(m_template)
{
}

Report::~Report() = default;

std::unique_ptr<Report> Report::open(const QString& templatePath, QString* error)
{
    QFile file(templatePath);
    // Existence is checked apart from opening, so a missing template and an unreadable one give
    // different texts.
    if (!QFileInfo(templatePath).isFile()) {
        *error = QStringLiteral("The report template %1 was not found.").arg(QDir::toNativeSeparators(templatePath));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The report template %1 cannot be read: %2")
                     .arg(QDir::toNativeSeparators(templatePath), file.errorString());
        return nullptr;
    }
    return std::unique_ptr<Report>(new Report(templatePath, QString::fromUtf8(file.readAll())));
}

void Report::setFormula(const QString& name, const QString& text)
{
    // Case-insensitive: setting "Total" and then "TOTAL" replaces the text but keeps the first
    // spelling and position.
    for (auto& formula : m_formulas) {
        if (formula.first.compare(name, Qt::CaseInsensitive) == 0) {
            formula.second = text;
            return;
        }
    }
    m_formulas.append({name, text});
}

QString Report::fill()
{
    // A new set of variables for each fill; when a later formula declares the same name, it
    // replaces the earlier value.
    ReportVariables variables;
    QHash<QString, QString> values;
    for (const auto& [name, text] : m_formulas) {
        const FormulaResult result = evaluateFormula(text, variables);
        // Returning here leaves m_html and m_variables from the previous fill.
        if (!result.ok())
            return QStringLiteral("The report formula %1 is not valid: %2").arg(name, result.error);
        values.insert(name.toLower(), result.value);
    }

    // The name is ASCII only and starts with a letter or underscore, as in {@Patient_Name} or
    // {$x}.
    static const QRegularExpression field(QStringLiteral("\\{([@$])([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString html;
    int last = 0;
    for (auto it = field.globalMatch(m_template); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool isFormula = m.captured(1) == QLatin1String("@");
        const QString key = m.captured(2).toLower();
        const auto& source = isFormula ? values : variables;
        const auto found = source.constFind(key);
        // A {$Name} that no formula declared fails the whole fill in the same way.
        if (found == source.constEnd())
            return QStringLiteral("The report template %1 has the field %2, which no formula gives a value.")
                .arg(QFileInfo(m_templatePath).fileName(), m.captured(0));
        // Copies the template text between the end of the previous field and the start of this
        // one.
        html += QStringView(m_template).mid(last, m.capturedStart() - last);
        html += reportHtmlEscape(*found);
        last = m.capturedEnd();
    }
    html += QStringView(m_template).mid(last);
    m_html = html;
    m_variables = variables;
    return {};
}

std::unique_ptr<QTextDocument> Report::document() const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(m_html);
    return doc;
}

void Report::print(QPagedPaintDevice& device) const
{
    document()->print(&device);
}

QString Report::savePdf(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    {
        // The writer is destroyed before commit, so everything it writes is in the file when the
        // file is committed.
        QPdfWriter writer(&file);
        print(writer);
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

QString reportHtmlEscape(const QString& value)
{
    QString out;
    out.reserve(value.size() + value.size() / 8);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\r':
            // A CR LF pair gives one <br>, and a lone CR gives one too: "a\r\nb" becomes "a<br>b".
            if (i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n': out += QLatin1String("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

}
