/*
 * Tests evaluateFormula and formulaQuoted. It checks that a quoted text reads back unchanged and
 * that stringvar declarations fill a ReportVariables map under lower-cased names. It checks that a
 * formula's value is its last statement's, and that a faulty formula reports a one-based character
 * position while leaving the map untouched.
 */
#include "platform/ReportFormula.h"

#include <gtest/gtest.h>

using platform::evaluateFormula;
using platform::formulaQuoted;
using platform::ReportVariables;

TEST(ReportFormula, AQuotedTextReadsBackExactly)
{
    // The texts cover a lone, doubled and trailing quote, a quote followed by text shaped like a
    // declaration, both kinds of line break, a tab and non-Latin letters.
    const QString texts[] = {
        "",
        "Normal study.",
        "O'Neil's",
        "''",
        "'",
        "ends with a quote'",
        "';stringvar X := 'injected",
        "Line one.\nLine two, 'quoted'.\n\n  Indented line four.",
        "Windows line\r\nbreaks\r\n",
        "Tabs\tand unicode: Müller, 李, ½",
    };
    for (const QString& text : texts) {
        ReportVariables vars;
        // Wrapping the quoted text in single quotes makes a formula that is a bare text. Its value
        // must be the original text, and it must declare nothing.
        const auto result = evaluateFormula("'" + formulaQuoted(text) + "'", vars);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.value, text);
        EXPECT_TRUE(vars.isEmpty());
    }
}

TEST(ReportFormula, DeclarationsStoreVariablesWhateverTheBlanksAroundThem)
{
    ReportVariables vars;
    // The blanks around := and ; vary, one declaration follows a line break, StringVar is
    // capitalised, and the last value begins with a blank that must be kept.
    const auto result = evaluateFormula("stringvar A := 'one'; stringvar RefDoc :=  'two';"
                                        " stringvar ResultDate  :='three';\n StringVar PatID := 'H9 (123)' ;"
                                        " stringvar CompanyName  :=' four';",
                                        vars);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Names are stored lower-cased, so A is read back as a and PatID as patid.
    EXPECT_EQ(vars.value("a"), "one");
    EXPECT_EQ(vars.value("refdoc"), "two");
    EXPECT_EQ(vars.value("resultdate"), "three");
    EXPECT_EQ(vars.value("patid"), "H9 (123)");
    EXPECT_EQ(vars.value("companyname"), " four");
    EXPECT_EQ(vars.size(), 5);
    // A formula's value is its last statement's.
    EXPECT_EQ(result.value, " four");
}

TEST(ReportFormula, ALaterDeclarationReplacesAnEarlierOne)
{
    // The existing key is the lower-case x, so the declaration of X must find it by its
    // lower-cased name to replace it.
    ReportVariables vars{{"x", "old"}};
    ASSERT_TRUE(evaluateFormula("stringvar X := 'new'", vars).ok());
    EXPECT_EQ(vars.value("x"), "new");
}

TEST(ReportFormula, AnEmptyFormulaIsAnEmptyText)
{
    ReportVariables vars;
    // Only blanks and a line break make up the formula, so there is no statement and the value is
    // empty.
    const auto result = evaluateFormula("  \n ", vars);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.value, "");
}

TEST(ReportFormula, AFaultyFormulaIsReportedAndStoresNothing)
{
    // Positions are one-based and point to where reading stopped. In the first case, "stringvar A
    // := 'one'; " takes 22 characters, and the quote opening 'two is character 38. An unclosed
    // text is reported at its opening quote, which is character 1 in the second case.
    struct Case {
        const char* formula;
        const char* error;
    } cases[] = {
        {"stringvar A := 'one'; stringvar B := 'two", "the text is not closed by a single quote at character 38"},
        {"'unclosed", "the text is not closed by a single quote at character 1"},
        {"stringvar A = 'one';", "\":=\" expected after A at character 13"},
        {"stringvar A := 'one' stringvar B := 'two';", "\";\" expected at character 22"},
        {"numbervar A := 1;", "a text or a stringvar declaration expected at character 10"},
        {"stringvar := 'one';", "a variable name expected at character 11"},
        {"stringvar A := one;", "a text in single quotes expected for A at character 16"},
        {"\"double quoted\"", "a text or a stringvar declaration expected at character 1"},
    };
    for (const Case& c : cases) {
        // The map holds one entry before each formula and must be unchanged afterwards. So even
        // the first case, whose first declaration is well formed, stores nothing.
        ReportVariables vars{{"kept", "yes"}};
        const auto result = evaluateFormula(c.formula, vars);
        EXPECT_FALSE(result.ok()) << c.formula;
        EXPECT_EQ(result.error.toStdString(), c.error) << c.formula;
        EXPECT_EQ(vars, (ReportVariables{{"kept", "yes"}})) << c.formula;
    }
}
