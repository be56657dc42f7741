/*
 * Parses a formula as statements separated by semicolons; each statement is either a single-quoted
 * text or stringvar Name := 'text'. The text of each statement becomes the formula's value, so the
 * last one wins. Declared variables are gathered privately and copied to the caller only when the
 * whole formula parses. Inside a text a quote is doubled, as formulaQuoted writes it, and an error
 * gives its 1-based character position.
 */
#include "platform/ReportFormula.h"

namespace platform {

namespace {

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    FormulaResult run(ReportVariables& variables)
    {
        ReportVariables declared;
        FormulaResult result;
        skipSpace();
        // An empty or all-space formula skips the loop and gives a default result with an empty
        // value.
        while (!atEnd()) {
            if (!statement(declared, result.value))
                return {{}, m_error};
            skipSpace();
            if (atEnd())
                break;
            // A trailing ";" is accepted: after "'a';" the space is skipped and the loop ends at
            // the end of the text.
            if (m_text[m_pos] != ';')
                return fail(QStringLiteral("\";\" expected"));
            ++m_pos;
            skipSpace();
        }
        // Only reached on success, so a formula that fails leaves the caller's variables
        // unchanged.
        for (auto it = declared.cbegin(); it != declared.cend(); ++it)
            variables.insert(it.key(), it.value());
        return result;
    }

private:
    bool statement(ReportVariables& declared, QString& value)
    {
        // Indexing is valid because run calls this only when not at the end.
        if (m_text[m_pos] == '\'')
            return literal(value);
        const QString keyword = identifier();
        if (keyword.compare(QLatin1String("stringvar"), Qt::CaseInsensitive) != 0)
            return failed(QStringLiteral("a text or a stringvar declaration expected"));
        skipSpace();
        const QString name = identifier();
        if (name.isEmpty())
            return failed(QStringLiteral("a variable name expected"));
        skipSpace();
        if (!m_text.mid(m_pos, 2).startsWith(QLatin1String(":=")))
            return failed(QStringLiteral("\":=\" expected after %1").arg(name));
        m_pos += 2;
        skipSpace();
        if (atEnd() || m_text[m_pos] != '\'')
            return failed(QStringLiteral("a text in single quotes expected for %1").arg(name));
        if (!literal(value))
            return false;
        // Stored in lower case; the declared text is also the statement's value.
        declared.insert(name.toLower(), value);
        return true;
    }

    // A single-quoted text; the opening quote is at the current position.
    bool literal(QString& value)
    {
        const int start = m_pos++;
        value.clear();
        while (!atEnd()) {
            const QChar c = m_text[m_pos++];
            if (c != '\'') {
                value += c;
                continue;
            }
            // A doubled quote stands for one quote: 'it''s' gives it's.
            if (atEnd() || m_text[m_pos] != '\'')
                return true;
            value += c;
            ++m_pos;
        }
        // The position goes back to the opening quote, so "'abc" fails at character 1.
        m_pos = start;
        return failed(QStringLiteral("the text is not closed by a single quote"));
    }

    QString identifier()
    {
        const int start = m_pos;
        while (!atEnd() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    void skipSpace()
    {
        while (!atEnd() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    bool failed(const QString& what)
    {
        m_error = QStringLiteral("%1 at character %2").arg(what).arg(m_pos + 1);
        return false;
    }

    FormulaResult fail(const QString& what)
    {
        failed(what);
        return {{}, m_error};
    }

    // A reference: a Parser must not outlive the text, which evaluateFormula ensures by using it
    // only within the call.
    const QString& m_text;
    int m_pos = 0;
    QString m_error;
};

}

FormulaResult evaluateFormula(const QString& formula, ReportVariables& variables)
{
    return Parser(formula).run(variables);
}

QString formulaQuoted(const QString& text)
{
    // Doubles quotes without adding the enclosing ones: it's becomes it''s.
    QString doubled = text;
    return doubled.replace(QLatin1Char('\''), QLatin1String("''"));
}

}
