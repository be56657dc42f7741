/*
 * Checks acquireLists' 37 audio-format entries: each entry after the first names a PCM rate, bit
 * depth and channel count that audioFormatOf(i) must return. Entry 0 and any index outside the
 * list give an all-zero format, which keeps the input's own format.
 */
#include "capture/ops/AcquireChoices.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(AudioFormats, EveryEntryIsThePcmItsTextNames)
{
    const QStringList entries = acquireLists::audioFormats();
    ASSERT_EQ(entries.size(), 37);
    const QRegularExpression text(R"(^([\d.]+) KHz, (8|16) Bit, (Mono|Stereo)$)");
    // Starts at 1 because entry 0 is the default, which is checked below. The rate is in kHz, so a
    // text of 11.025 would give qRound(11025.0) = 11025.
    for (int i = 1; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].toStdString());
        const QRegularExpressionMatch m = text.match(entries[i]);
        ASSERT_TRUE(m.hasMatch());
        const platform::SoundFormat f = acquireLists::audioFormatOf(i);
        EXPECT_EQ(f.rate, qRound(m.captured(1).toDouble() * 1000));
        EXPECT_EQ(f.bits, m.captured(2).toInt());
        EXPECT_EQ(f.channels, m.captured(3) == "Stereo" ? 2 : 1);
    }
}

TEST(AudioFormats, TheDefaultEntryAndWhatIsNoEntryKeepTheInputsOwnFormat)
{
    for (int index : {0, -1, 37, 1000}) {
        const platform::SoundFormat f = acquireLists::audioFormatOf(index);
        EXPECT_EQ(f.rate, 0) << index;
        EXPECT_EQ(f.bits, 0) << index;
        EXPECT_EQ(f.channels, 0) << index;
    }
}
