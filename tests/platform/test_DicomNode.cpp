/*
 * Tests the DicomNode settings check and the verifyNode call. NodeCheckTest runs check() once for
 * each NodeCase. Each case holds a node and a piece of the expected message, and an empty piece
 * means check() must return an empty string. The verifyNode tests start a ScriptedStoreScp on
 * loopback and read the outcome from the text returned. An accepted called AE title gives no
 * error, while a different title, a port with no listener and a port that is not a number each
 * give their own reason.
 */
#include "platform/DicomNode.h"

#include "support/DicomPeers.h"
#include "support/ScriptedStoreScp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::DicomNode;

namespace {

struct NodeCase {
    DicomNode node;
    // Only a substring of the message is compared, so a case can name just the distinctive part,
    // such as the quoted port value.
    const char* errorPart;  // "" for a usable node
};

// GoogleTest calls this overload to print a parameter, so a failing case shows as host:port
// calling->called instead of raw object bytes.
void PrintTo(const NodeCase& c, std::ostream* out)
{
    *out << c.node.host.toStdString() << ":" << c.node.port.toStdString() << " " << c.node.callingAe.toStdString()
         << "->" << c.node.calledAe.toStdString();
}

class NodeCheckTest : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeCheckTest, TypedSettingsAreCheckedBeforeAnyAssociation)
{
    const QString error = GetParam().node.check();
    // errorPart is a C string, so an empty expectation is detected by its first character, and
    // then any message text at all fails the case.
    if (*GetParam().errorPart == '\0')
        EXPECT_EQ(error.toStdString(), "");
    else
        EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().errorPart))) << error.toStdString();
}

// The cases show what check() accepts and refuses. A port padded with spaces and a called title of
// exactly 16 characters pass. A host or called title of only spaces counts as empty. Ports 0,
// 65536 and -104 fail with the value quoted. A backslash or a newline in a title fails with
// "cannot hold".
INSTANTIATE_TEST_SUITE_P(
    Settings, NodeCheckTest,
    ::testing::Values(NodeCase{{"pacs.local", "104", "LOCAL", "TEVRAN"}, ""},
                      NodeCase{{"127.0.0.1", " 11112 ", "LOCAL", "A_16_CHARS_TITLE"}, ""},
                      NodeCase{{"", "104", "LOCAL", "TEVRAN"}, "node name or address is empty"},
                      NodeCase{{"  ", "104", "LOCAL", "TEVRAN"}, "node name or address is empty"},
                      NodeCase{{"pacs", "", "LOCAL", "TEVRAN"}, "port \"\" is not a number"},
                      NodeCase{{"pacs", "10x4", "LOCAL", "TEVRAN"}, "port \"10x4\" is not a number"},
                      NodeCase{{"pacs", "0", "LOCAL", "TEVRAN"}, "port \"0\""},
                      NodeCase{{"pacs", "65536", "LOCAL", "TEVRAN"}, "port \"65536\""},
                      NodeCase{{"pacs", "-104", "LOCAL", "TEVRAN"}, "port \"-104\""},
                      NodeCase{{"pacs", "104", "", "TEVRAN"}, "calling AE title is empty"},
                      NodeCase{{"pacs", "104", "LOCAL", " "}, "called AE title is empty"},
                      NodeCase{{"pacs", "104", "LOCAL", "SEVENTEEN_CHARS_X"}, "longer than 16"},
                      NodeCase{{"pacs", "104", "LO\\CAL", "TEVRAN"}, "cannot hold"},
                      NodeCase{{"pacs", "104", "LOCAL", "TEV\nRAN"}, "cannot hold"}));

TEST(VerifyNode, AnsweringNodeGivesNoError)
{
    ScriptedStoreScp scp;
    ASSERT_EQ(scp.start(), "");
    // The port is read from the scripted server after start(), so the node points at wherever it
    // actually bound.
    EXPECT_EQ(platform::verifyNode({"127.0.0.1", QString::number(scp.port()), "LOCAL", "SCRIPTED"}).toStdString(), "");
}

TEST(VerifyNode, RefusingAndAbsentNodesGiveTheReason)
{
    ScriptedStoreScp scp;
    ASSERT_EQ(scp.start(), "");
    EXPECT_TRUE(platform::verifyNode({"127.0.0.1", QString::number(scp.port()), "LOCAL", "OTHER"})
                    .contains(QStringLiteral("refused the association")));
    // freeLoopbackPort gives a port nothing listens on, so the failure comes from the connection
    // and not from the association.
    EXPECT_TRUE(platform::verifyNode({"127.0.0.1", QString::number(peers::freeLoopbackPort()), "LOCAL", "X"})
                    .contains(QStringLiteral("Cannot connect")));
    EXPECT_TRUE(platform::verifyNode({"127.0.0.1", "port", "LOCAL", "X"}).contains(QStringLiteral("not a number")));
}

}
