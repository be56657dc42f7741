/*
 * Runs WorklistScu, the worklist query client, against a real worklist server process started by
 * peers::startWlmscpfs. The server works over a temporary folder of items written as text dumps.
 * The fixture seeds four scheduled steps and starts the peer. Its find helper then sends a
 * WorklistQuery to the peer on loopback. Each query returns a WorklistResult with items, an error
 * string that is empty on success, and notes for tolerated oddities. The tests cover matching
 * keys, per-item callbacks, a refused association, an unreachable port, and character-set handling
 * for items stored in Latin-1.
 */
#include "platform/DateText.h"
#include "platform/WorklistScu.h"

#include "support/DicomPeers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::DicomNode;
using platform::WorklistItem;
using platform::WorklistQuery;
using platform::WorklistResult;
using platform::WorklistScu;

namespace {

// One scheduled step as the server keeps it.
struct Scheduled {
    const char* accession;
    const char* name;
    const char* modality;
    const char* date; // DICOM form
};

// A complete worklist item as a department's worklist server keeps it.
QString dumpOf(const Scheduled& s, int number)
{
    // The first arg call fills %1 to %5 with accession, name, modality, date and accession again.
    // The second call fills the remaining %6 with number. Item 1 therefore gets patient ID P1,
    // requested procedure ID US01 and a study UID ending in .1.
    return QStringLiteral(R"((0008,0005) CS [ISO_IR 100]
(0008,0050) SH [%1]
(0008,0080) LO [MAIN]
(0008,0090) PN [D0%6^House^Greg^M]
(0010,0010) PN [%2]
(0010,0020) LO [P%6]
(0010,0030) DA [19700131]
(0010,0040) CS [F]
(0020,000d) UI [1.2.826.0.1.3680043.2.1143.%6]
(0032,1060) LO [Abdomen ultrasound]
(0040,1001) SH [US0%6]
(0040,0100) SQ
(fffe,e000) -
(0008,0060) CS [%3]
(0040,0001) AE [STATION]
(0040,0002) DA [%4]
(0040,0003) TM [0900]
(0040,0006) PN [Tech^Terry]
(0040,0007) LO [Scan %5]
(0040,0009) SH [SPS%6]
(fffe,e00d) -
(fffe,e0dd) -
)")
        .arg(QString::fromUtf8(s.accession), QString::fromUtf8(s.name), QString::fromUtf8(s.modality),
            QString::fromUtf8(s.date), QString::fromUtf8(s.accession))
        .arg(number);
}

class WorklistScuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Three names start with Smith and three steps are US, spread over two days, so the match
        // cases can tell the name, modality and date keys apart.
        const std::vector<Scheduled> items {{"ACC1", "Smith^John^A", "US", "20240115"},
            {"ACC2", "Smithers^Ann", "CT", "20240115"}, {"ACC3", "Jones^Bob", "US", "20240116"},
            {"ACC4", "Smithson^Eve", "US", "20240116"}};
        // Each item goes into the WORKLIST folder under its own file name, item0 to item3. The
        // number given to dumpOf starts at 1.
        for (size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(peers::writeWorklistItem(dir.path(), QStringLiteral("WORKLIST"), QStringLiteral("item%1").arg(i),
                          dumpOf(items[i], static_cast<int>(i + 1))),
                "");
        QString error;
        // startWlmscpfs returns null and fills error when the server cannot be started, and the
        // ASSERT reports that.
        peer = peers::startWlmscpfs(dir.path(), &error);
        ASSERT_TRUE(peer) << error.toStdString();
    }

    WorklistResult find(const WorklistQuery& query)
    {
        // The node lists host, port, calling AE title and called AE title, in that order. The
        // called title matches the folder the items were written under; a title with no folder is
        // refused, as a later test shows.
        const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peer->port()), QStringLiteral("TEVRAN"),
            QStringLiteral("WORKLIST")};
        return WorklistScu(node).find(query);
    }

    // Sorting makes the comparisons independent of the order in which the server returns items.
    static QStringList accessions(const WorklistResult& result)
    {
        QStringList list;
        for (const WorklistItem& item : result.items)
            list << item.accessionNumber;
        list.sort();
        return list;
    }

    QTemporaryDir dir;
    std::unique_ptr<peers::PeerProcess> peer;
};

TEST_F(WorklistScuTest, AnswerFillsTheTwelveColumns)
{
    WorklistQuery query;
    query.accessionNumber = QStringLiteral("ACC1");
    const WorklistResult result = find(query);

    ASSERT_EQ(result.error.toStdString(), "");
    ASSERT_EQ(result.items.size(), 1u);
    // columns gives twelve texts. DICOM dates become datetext display text, the patient ID and
    // procedure ID carry the %6 number, and the last two are empty for this item.
    EXPECT_EQ(result.items[0].columns(),
        (QStringList {"ACC1", "P1", "Smith^John^A", "F", datetext::text(QDate(1970, 1, 31)), "D01^House^Greg^M", "US",
            "US01", "Abdomen ultrasound", datetext::text(QDate(2024, 1, 15)), "", ""}));
}

// One row of the match table. An empty string leaves that key out, and expected is sorted the same
// way as accessions.
struct MatchCase {
    const char* name;
    const char* modality;
    const char* date;
    QStringList expected;
};

// Lets gtest print a case by its keys in failure messages.
void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << "name '" << c.name << "' modality '" << c.modality << "' date '" << c.date << "'";
}

class WorklistMatchTest : public WorklistScuTest, public ::testing::WithParamInterface<MatchCase> { };

TEST_P(WorklistMatchTest, KeysSelectTheScheduledSteps)
{
    WorklistQuery query;
    query.patientName = QString::fromUtf8(GetParam().name);
    query.modality = QString::fromUtf8(GetParam().modality);
    // An empty date parses to an invalid QDate. The all-empty case expects every item, so an
    // invalid date means no date key.
    query.studyDate = QDate::fromString(QString::fromUtf8(GetParam().date), Qt::ISODate);
    const WorklistResult result = find(query);
    EXPECT_EQ(result.error.toStdString(), "");
    EXPECT_EQ(accessions(result), GetParam().expected);
}

// Name keys match by prefix: Smith finds ACC1, ACC2 and ACC4, while Smithers finds only ACC2. Keys
// combine, so Smith with US on the second day leaves only ACC4, and MR matches nothing.
INSTANTIATE_TEST_SUITE_P(Keys, WorklistMatchTest,
    ::testing::Values(MatchCase {"", "", "", {"ACC1", "ACC2", "ACC3", "ACC4"}},
        MatchCase {"Smith", "", "", {"ACC1", "ACC2", "ACC4"}}, MatchCase {"Smithers", "", "", {"ACC2"}},
        MatchCase {"Nobody", "", "", {}}, MatchCase {"", "US", "", {"ACC1", "ACC3", "ACC4"}},
        MatchCase {"", "", "2024-01-15", {"ACC1", "ACC2"}}, MatchCase {"", "", "2024-01-16", {"ACC3", "ACC4"}},
        MatchCase {"", "US", "2024-01-15", {"ACC1"}}, MatchCase {"Smith", "US", "2024-01-16", {"ACC4"}},
        MatchCase {"", "MR", "2024-01-15", {}}));

TEST_F(WorklistScuTest, EachAnswerIsHandedOnAsItArrives)
{
    const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peer->port()), QStringLiteral("TEVRAN"),
        QStringLiteral("WORKLIST")};
    std::vector<QString> seen;
    const WorklistResult result =
        WorklistScu(node).find({}, [&](const WorklistItem& item) { seen.push_back(item.accessionNumber); });
    ASSERT_EQ(result.items.size(), 4u);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], result.items[i].accessionNumber);
}

TEST_F(WorklistScuTest, UnknownCalledAeTitleGivesAnError)
{
    const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peer->port()), QStringLiteral("TEVRAN"),
        QStringLiteral("NOSUCHAE")};
    const WorklistResult result = WorklistScu(node).find({});
    // Only the message text is checked, and no items may come back.
    EXPECT_TRUE(result.error.contains(QStringLiteral("refused the association"))) << result.error.toStdString();
    EXPECT_TRUE(result.items.empty());
}

TEST(WorklistScu, NamesInTheNodesCharacterSetArriveAsText)
{
    QTemporaryDir dir;
    // The item is stored in ISO 8859-1, as its character set says, and the node passes the set on.
    QString dump = dumpOf({"ACC9", "M\u00fcller^J\u00fcrgen", "US", "20240115"}, 9);
    ASSERT_EQ(peers::writeWorklistItem(
                  dir.path(), QStringLiteral("WORKLIST"), QStringLiteral("latin"), dump, peers::DumpEncoding::Latin1),
        "");
    QString error;
    auto peer = peers::startWlmscpfs(dir.path(), &error, {QStringLiteral("--keep-char-set")});
    ASSERT_TRUE(peer) << error.toStdString();
    const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peer->port()), QStringLiteral("TEVRAN"),
        QStringLiteral("WORKLIST")};
    const WorklistResult result = WorklistScu(node).find({});
    ASSERT_EQ(result.items.size(), 1u) << result.error.toStdString();
    // The Latin-1 bytes are decoded by the declared character set into the same Unicode name.
    EXPECT_EQ(result.items[0].patientName.toStdString(), "M\u00fcller^J\u00fcrgen");
}

TEST(WorklistScu, EightBitNamesWithoutACharacterSetAreReadAsLatin1AndTheNodeIsNoted)
{
    QTemporaryDir dir;
    // A node that stores and sends ISO 8859-1 bytes but declares no character set.
    const QString dump = dumpOf({"ACC9", "M\u00fcller^J\u00fcrgen", "US", "20240115"}, 9)
                             .remove(QStringLiteral("(0008,0005) CS [ISO_IR 100]\n"))
                             .replace(QStringLiteral("Abdomen ultrasound"), QStringLiteral("\u00c9chographie"));
    ASSERT_EQ(peers::writeWorklistItem(
                  dir.path(), QStringLiteral("WORKLIST"), QStringLiteral("latin"), dump, peers::DumpEncoding::Latin1),
        "");
    QString error;
    auto peer = peers::startWlmscpfs(dir.path(), &error);
    ASSERT_TRUE(peer) << error.toStdString();
    const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peer->port()), QStringLiteral("TEVRAN"),
        QStringLiteral("WORKLIST")};
    const WorklistResult result = WorklistScu(node).find({});
    ASSERT_EQ(result.items.size(), 1u) << result.error.toStdString();
    EXPECT_EQ(result.items[0].patientName.toStdString(), "M\u00fcller^J\u00fcrgen");
    EXPECT_EQ(result.items[0].procedureDescription.toStdString(), "\u00c9chographie");
    // Two fields hold 8-bit text but exactly one note is expected, and that note names the missing
    // character-set element.
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].contains(QStringLiteral("(0008,0005)"))) << result.notes[0].toStdString();
}

TEST(WorklistScu, AbsentNodeGivesAnError)
{
    // No peer is started, so nothing listens on the port from freeLoopbackPort and the connection
    // fails.
    const DicomNode node {QStringLiteral("127.0.0.1"), QString::number(peers::freeLoopbackPort()),
        QStringLiteral("TEVRAN"), QStringLiteral("WORKLIST")};
    const WorklistResult result = WorklistScu(node).find({});
    EXPECT_TRUE(result.error.contains(QStringLiteral("Cannot connect"))) << result.error.toStdString();
}

}
