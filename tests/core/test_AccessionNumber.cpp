/*
 * Table-driven check of accession::usableAsFileName. Each Case pairs a number with whether it may
 * serve as a folder and file name. Digits, dashes, inner single dots, spaces and non-ASCII letters
 * are accepted. Separators, "." and "..", ".." anywhere in the text, the characters : * ? " < > |
 * and control characters such as tab, newline and DEL are refused.
 */
#include "core/ops/AccessionNumber.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* number;
    bool usable;
};

class AccessionNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(AccessionNumberTest, UsableAsFolderAndFileName)
{
    // fromUtf8 makes "ÅSA 7" arrive as letters rather than raw bytes, and streaming the number
    // shows which case failed.
    EXPECT_EQ(accession::usableAsFileName(QString::fromUtf8(GetParam().number)), GetParam().usable)
        << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(Numbers, AccessionNumberTest,
                         ::testing::Values(Case{"1", true}, Case{"32767", true}, Case{"US-2024-0001", true},
                                           Case{"A.B", true}, Case{"ÅSA 7", true}, Case{"a/b", false},
                                           Case{"a\\b", false}, Case{"..", false}, Case{"x..y", false},
                                           Case{"../etc", false}, Case{".", false}, Case{"a:b", false},
                                           Case{"a*", false}, Case{"a?", false}, Case{"a\"b", false},
                                           Case{"<a>", false}, Case{"a|b", false}, Case{"a\tb", false},
                                           Case{"a\nb", false}, Case{"a\x7f", false}));

}
