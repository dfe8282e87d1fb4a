// Print-server records and their status texts: the text slots, the bounded
// copies, and the discovery reply read from byte fixtures of every format,
// including replies that are short, announce too many ports, carry unknown
// formats or texts without terminators.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/error_box.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/wait_event.h"
#include "devices/discovery_protocol.h"
#include "devices/ip_pnic.h"
#include "devices/status_texts.h"
#include "devices/zep_pnic.h"
#include "reply_fixture.h"

namespace vexmon {
namespace {

using test::PortEntry;
using test::ReplyFixture;
using test::ScriptedPresenter;

// Expected values come from the same string table as the code under test, so these tests check
// which text is selected; the wording is fixed by the literal summaries further down.
QString text(int id)
{
    return portStatusString(id);
}

// State class 2 reads as ready, and the others tried here, 0, 1 and 3, as not ready. Condition 1
// adds nothing, 2 to 6 have their own text, and 0 and 9 fall to the unknown condition. The two
// forms differ in the separator: ", " for Ip and ": " for RemoteUtility.
TEST(PortStatusTextTest, EachPairInBothForms)
{
    struct Case {
        PortStatusPair pair;
        QString ip;
        QString remoteUtility;
    };
    const QString ready = text(kStrPortStateReady);
    const QString notReady = text(kStrPortStateNotReady);
    const std::vector<Case> cases = {
        {{1, 1}, notReady, notReady},
        {{2, 1}, ready, ready},
        {{2, 9}, ready + ", " + text(kStrPortConditionUnknown), ready + ": " + text(kStrPortConditionUnknown)},
        {{0, 0}, notReady + ", " + text(kStrPortConditionUnknown), notReady + ": " + text(kStrPortConditionUnknown)},
        {{2, 2}, ready + ", " + text(kStrPortConditionOffline), ready + ": " + text(kStrPortConditionOffline)},
        {{1, 3}, notReady + ", " + text(kStrPortConditionPaperOut), notReady + ": " + text(kStrPortConditionPaperOut)},
        {{1, 4}, notReady + ", " + text(kStrPortConditionPaperJam), notReady + ": " + text(kStrPortConditionPaperJam)},
        {{3, 5}, notReady + ", " + text(kStrPortConditionDoorOpen), notReady + ": " + text(kStrPortConditionDoorOpen)},
        {{2, 6},
         ready + ", " + text(kStrPortConditionPrinterError),
         ready + ": " + text(kStrPortConditionPrinterError)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.pair.stateClass) << "," << int(c.pair.condition));
        EXPECT_EQ(PortStatusText(c.pair, PortTextForm::Ip), c.ip);
        EXPECT_EQ(PortStatusText(c.pair, PortTextForm::RemoteUtility), c.remoteUtility);
    }
    // Every text the codes select has words, and no two share them.
    const std::vector<int> ids = {4516, 4517, 4519, 4520, 4587, 4588, 4589, 4590};
    // Compares each id with those before it, so the 8 ids give 28 pairs and none is compared with
    // itself. Two ids with the same words would make two printer states look alike to the user.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_FALSE(text(ids[i]).isEmpty()) << ids[i];
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(text(ids[i]), text(ids[j]));
    }
}

// Ports are numbered from 1 and use the form with the colon. Without ports there is no empty line
// ahead of the general status.
TEST(StatusSummaryTest, PortLinesThenTheGeneralStatus)
{
    const std::vector<PortStatusPair> two = {{2, 1}, {1, 3}};
    EXPECT_EQ(StatusSummary(two, QStringLiteral("Ready to print")),
              QStringLiteral("Printer 1: Ready\nPrinter 2: Not ready: Paper out\nGeneral Status: Ready to print"));
    EXPECT_EQ(StatusSummary({}, QStringLiteral("Idle")), QStringLiteral("General Status: Idle"));
    const QString longStatus(100, u'x');
    // The general status is cut to 80 characters, and the label in front of it is not counted: 100
    // x's give the label and 80 x's.
    EXPECT_EQ(StatusSummary({}, longStatus), QStringLiteral("General Status: ") + QString(80, u'x'));
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureApplication(); }

    // A CIpPNIC is constructed with the wait event and the options. As fixture members they
    // outlive the records, which are locals of the test bodies.
    CWaitEvent m_wait;
    DiscoveryOptions m_options;
    ScriptedPresenter m_presenter;
};

TEST_F(RecordTest, ANewRecordIsEmptyAndOffersTheSlotsOfItsKind)
{
    const CIpPNIC ip(m_wait, m_options);
    const CNWPNIC netware;
    // Goes through the common base, so both kinds are held to the same rules for a new record.
    for (const CZepPNIC* record : {static_cast<const CZepPNIC*>(&ip), static_cast<const CZepPNIC*>(&netware)}) {
        EXPECT_EQ(record->HasResponded, 0u);
        EXPECT_EQ(record->PortCount, 0);
        // slotText gives an empty text for a slot the record does not offer as well as for an
        // empty field, so this loop can run over every slot of both kinds.
        for (int slot = 0; slot < kTextSlotCount; ++slot) EXPECT_EQ(record->slotText(slot), QString()) << slot;
        // The two nearest numbers outside the range, which must give nullptr and not index past
        // the slots.
        EXPECT_EQ(record->TextSlot(-1), nullptr);
        EXPECT_EQ(record->TextSlot(kTextSlotCount), nullptr);
    }
    for (int slot = 0; slot < kTextSlotCount; ++slot) {
        // Relies on the order of the slot numbers: the ones an IP record offers come first and end
        // with kSlotDateCode. A slot added on the wrong side of it changes what this test expects.
        const bool offered = slot <= kSlotDateCode;
        EXPECT_EQ(ip.TextSlot(slot) != nullptr, offered) << "IP slot " << slot;
    }
    // A NetWare record has port 0 selected and a network number, but no IP fields.
    for (int slot : {kSlotIpAddress, kSlotSubnetMask, kSlotGateway, kSlotStatus})
        EXPECT_EQ(netware.TextSlot(slot), nullptr) << "NetWare slot " << slot;
    for (int slot : {kSlotName, kSlotHardwareAddress, kSlotPortName, kSlotPortStatus, kSlotPrinterId,
                     kSlotPrinterDisplay, kSlotNetworkNumber})
        EXPECT_NE(netware.TextSlot(slot), nullptr) << "NetWare slot " << slot;
}

TEST_F(RecordTest, SelectPortPointsThePortSlots)
{
    CIpPNIC record(m_wait, m_options);
    // Gives each port texts with its own number, so a slot pointing at a neighbour, or at another
    // kind of text, is visible in the result.
    for (int p = 0; p < kMostPorts; ++p) {
        const QString n = QString::number(p);
        copyText(record.PortNames[static_cast<std::size_t>(p)], QStringLiteral("name") + n);
        copyText(record.PortStatus[static_cast<std::size_t>(p)], QStringLiteral("status") + n);
        copyText(record.PrinterIds[static_cast<std::size_t>(p)], QStringLiteral("id") + n);
        copyText(record.PrinterDisplays[static_cast<std::size_t>(p)], QStringLiteral("display") + n);
    }
    record.SelectPort(3);
    EXPECT_EQ(record.slotText(kSlotPortName), QStringLiteral("name3"));
    EXPECT_EQ(record.slotText(kSlotPortStatus), QStringLiteral("status3"));
    EXPECT_EQ(record.slotText(kSlotPrinterId), QStringLiteral("id3"));
    EXPECT_EQ(record.slotText(kSlotPrinterDisplay), QStringLiteral("display3"));
    // A number outside the range is ignored and port 3 stays selected. kMostPorts is the first
    // number too large.
    for (int outside : {-1, kMostPorts}) {
        record.SelectPort(outside);
        EXPECT_EQ(record.slotText(kSlotPortName), QStringLiteral("name3")) << outside;
    }
}

TEST(CopyTextTest, CutsToTheFieldAndTerminates)
{
    struct Case {
        std::string source;
        // How many octets the source field has, apart from the size of the text, since a field in
        // a reply need not contain a terminator.
        std::size_t sourceLimit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"short", 5, "short"},
        {"exactly9!", 9, "exactly9"},         // one octet is the terminator
        {std::string("ab\0cd", 5), 5, "ab"},  // up to the first zero
        {"abcdefgh", 3, "abc"},               // never past the source field
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // Nine octets hold 8 characters and the terminator, so a text of 9 loses its last one.
        TextField<9> field;
        // Filled with a visible character first, so octets the copy leaves untouched would show up
        // behind the text.
        field.fill('#');
        copyText(field, std::span(reinterpret_cast<const std::uint8_t*>(c.source.data()), c.sourceLimit));
        EXPECT_EQ(fieldText(field).toStdString(), c.expected);
        EXPECT_EQ(field.back(), '\0');
        // For "short" this is index 5, right after the text; for the text of 8 it is the last
        // octet, the same one as field.back().
        EXPECT_EQ(field[c.expected.size()], '\0') << "terminated and cleared behind";
    }
    CNWPNIC netware;
    // The overload for a QString follows the same rule: 60 characters are cut to 47, with one
    // octet kept for the terminator.
    copyText(netware.Name, QString(60, u'n'));
    EXPECT_EQ(netware.slotText(kSlotName), QString(47, u'n'));
}

struct FormatCase {
    std::uint8_t version;
    // With -1 the serial number is the last three octets of the hardware address read as one
    // decimal number, the first of them highest.
    int serialOffset;  // -1: made from the hardware address
};

// gtest finds this through the argument's namespace, so it has to stay next to the type. The cast
// is needed because a std::uint8_t would be written as a character.
void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << "format " << int(format.version);
}

// RecordTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReplyParseTest : public RecordTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ReplyParseTest, EveryFieldOfTheFormat)
{
    const FormatCase format = GetParam();
    ReplyFixture reply(format.version);
    // The literal offsets lie in the first 60 octets, which these formats share. The name and the
    // general status move with the format, so their offsets are taken from the fixture.
    reply.text(4, "4630B")
        .text(12, "ZX-200 Print Server")
        .text(32, "R1.07a")
        .text(49, "KVR")
        .mac({0x00, 0x40, 0xAF, 0x12, 0x34, 0x56})
        .addresses({192, 0, 2, 7}, {255, 255, 255, 0}, {192, 0, 2, 1})
        .text(reply.name, "Lobby printer")
        .text(reply.general, "All systems ready")
        .ports({{2, 1, "LPT1"}, {1, 3, "LPT2"}, {2, 9, "COM1"}});
    // Format 3 alone has a serial number field. Its text differs from the number the hardware
    // address would give, so the test sees which source was used.
    if (format.serialOffset >= 0) reply.text(format.serialOffset, "SN778899");

    CIpPNIC record(m_wait, m_options);
    ASSERT_TRUE(record.FillFromReply(reply.datagram()));
    EXPECT_EQ(record.HasResponded, 1u);
    EXPECT_EQ(record.ReplyVersion, format.version);
    EXPECT_EQ(record.slotText(kSlotHardwareAddress), QStringLiteral("00:40:AF:12:34:56"));
    EXPECT_EQ(record.slotText(kSlotIpAddress), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(record.slotText(kSlotSubnetMask), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(record.slotText(kSlotGateway), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(record.slotText(kSlotName), QStringLiteral("Lobby printer"));
    EXPECT_EQ(record.slotText(kSlotProductNumber), QStringLiteral("4630B"));
    EXPECT_EQ(record.slotText(kSlotProductType), QStringLiteral("ZX-200 Print Server"));
    EXPECT_EQ(record.slotText(kSlotDateCode), QStringLiteral("R1.07a"));
    // 0x123456 = 1193046
    EXPECT_EQ(record.slotText(kSlotSerialNumber),
              format.serialOffset >= 0 ? QStringLiteral("SN778899") : QStringLiteral("1193046"));
    // An ASSERT, since the loop below would otherwise look at ports that were not read.
    ASSERT_EQ(record.PortCount, 3);
    const char* names[] = {"LPT1", "LPT2", "COM1"};
    // The port slot holds the form with the comma, while statusSummary further down builds the
    // colon form from the same codes. The third port has condition 9, which has no text of its
    // own.
    const QString statuses[] = {text(kStrPortStateReady),
                                text(kStrPortStateNotReady) + ", " + text(kStrPortConditionPaperOut),
                                text(kStrPortStateReady) + ", " + text(kStrPortConditionUnknown)};
    for (int p = 0; p < 3; ++p) {
        record.SelectPort(p);
        EXPECT_EQ(record.slotText(kSlotPortName), QString::fromLatin1(names[p]));
        EXPECT_EQ(record.slotText(kSlotPortStatus), statuses[p]);
    }
    EXPECT_EQ(record.statusSummary(), QStringLiteral("Printer 1: Ready\nPrinter 2: Not ready: Paper out\n"
                                                     "Printer 3: Ready: Unknown condition\n"
                                                     "General Status: All systems ready"));
    // An accepted format must not raise the warning that the next test provokes.
    EXPECT_TRUE(m_presenter.boxes.empty());
}

// The generated name may hold letters, digits and underscores only. std::to_string promotes the
// octet to int, so the names end in the digit and not in a control character.
INSTANTIATE_TEST_SUITE_P(Formats, ReplyParseTest,
                         ::testing::Values(FormatCase{1, -1}, FormatCase{2, -1}, FormatCase{3, 60}),
                         [](const auto& param) { return "Version" + std::to_string(param.param.version); });

TEST_F(RecordTest, AFormatOtherThanOneToThreeIsRefusedWithWarning7028)
{
    // The neighbours of the accepted range and the largest octet, so both ends of the check are
    // covered.
    for (int version : {0, 4, 255}) {
        SCOPED_TRACE(int(version));
        // One case must not see the warning of the case before it.
        m_presenter.boxes.clear();
        ReplyFixture reply(static_cast<std::uint8_t>(version));
        // Offset 74 is where format 1 keeps the name. A parser that took an unknown format for
        // format 1 would therefore fill the name and the port, and the checks below would show it.
        reply.mac({1, 2, 3, 4, 5, 6}).text(74, "Name").ports({{2, 1, "P1"}});
        CIpPNIC record(m_wait, m_options);
        EXPECT_FALSE(record.FillFromReply(reply.datagram()));
        EXPECT_EQ(record.HasResponded, 0u);
        EXPECT_EQ(record.slotText(kSlotName), QString()) << "nothing past the version is read";
        EXPECT_EQ(record.PortCount, 0);
        // Stops here unless there is exactly one box, because the next lines read element 0.
        ASSERT_EQ(m_presenter.boxes.size(), 1u);
        EXPECT_TRUE(m_presenter.boxes[0].text.contains(QStringLiteral("EV7028")))
            << m_presenter.boxes[0].text.toStdString();
        EXPECT_EQ(m_presenter.boxes[0].style, MB_OK | MB_ICONWARNING);
    }
}

TEST_F(RecordTest, AShortReplyIsReadOnlyAsFarAsItReaches)
{
    ReplyFixture full(1);
    full.text(4, "4630").mac({0, 0x40, 0xAF, 0, 0, 9}).addresses({10, 1, 2, 3}, {255, 0, 0, 0}, {10, 0, 0, 1});
    // In this format the name starts at octet 74, the port count is octet 346, and the entries
    // follow from 347 with 18 octets each.
    full.text(74, "Warehouse").text(266, "Fine").ports({{2, 1, "LPT1"}, {2, 1, "LPT2"}});
    struct Case {
        int length;
        QString address;
        QString mask;
        QString name;
        int ports;
    };
    // A fixed-size field that is cut short counts as absent, while a text keeps what arrived: 78
    // octets hold four characters of the name, "Ware". Entries count when complete: 347 + 18 + 10
    // octets hold one whole entry and 10 of the 18 octets of the second, so one port.
    const std::vector<Case> cases = {
        {60, "", "", "", 0},                                       // the common part only
        {64, "", "", "", 0},                                       // half an address
        {69, "10.1.2.3", "", "", 0},                               // the mask cut short
        {78, "10.1.2.3", "255.0.0.0", "Ware", 0},                  // inside the name
        {346, "10.1.2.3", "255.0.0.0", "Warehouse", 0},            // up to the port count
        {347 + 18 + 10, "10.1.2.3", "255.0.0.0", "Warehouse", 1},  // inside the second entry
        {347 + 36, "10.1.2.3", "255.0.0.0", "Warehouse", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CIpPNIC record(m_wait, m_options);
        // A short reply is still accepted; the fields it does not reach stay empty. The hardware
        // address is in the common part, so it and the serial number made from it are present at
        // every length tried.
        ASSERT_TRUE(record.FillFromReply(full.datagram(c.length)));
        EXPECT_EQ(record.slotText(kSlotHardwareAddress), QStringLiteral("00:40:AF:00:00:09"));
        EXPECT_EQ(record.slotText(kSlotSerialNumber), QStringLiteral("9"));
        EXPECT_EQ(record.slotText(kSlotIpAddress), c.address);
        EXPECT_EQ(record.slotText(kSlotSubnetMask), c.mask);
        EXPECT_EQ(record.slotText(kSlotName), c.name);
        EXPECT_EQ(record.PortCount, c.ports);
    }
    // Shorter than the common part, or without the signature: not a reply.
    EXPECT_FALSE(isDiscoveryReply(full.datagram(59)));
    // 60 octets are the shortest reply accepted, the common part and nothing more.
    EXPECT_TRUE(isDiscoveryReply(full.datagram(60)));
    std::vector<std::uint8_t> foreign = full.datagram();
    for (int i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> broken = foreign;
        // Flips one bit in one signature octet and leaves the other two intact, so a check that
        // skipped an octet would let that copy through.
        broken[static_cast<std::size_t>(i)] ^= 0x01;
        EXPECT_FALSE(isDiscoveryReply(broken)) << "signature octet " << i;
    }
}

// The result is the smallest of three numbers: the count announced, the whole entries in the
// datagram, and the 6 slots of a record. With 255 announced and two sent it is 2; with nine of
// both it is 6.
TEST_F(RecordTest, APortCountBeyondTheSlotsOrTheDatagramIsCut)
{
    std::vector<PortEntry> nine;
    for (int i = 1; i <= 9; ++i) nine.push_back({2, 1, "P" + std::to_string(i)});
    struct Case {
        const char* name;
        std::vector<PortEntry> entries;
        int announced;
        int expected;
    };
    const std::vector<Case> cases = {
        {"nine announced and sent", nine, 9, 6},
        {"255 announced, two sent", {{2, 1, "A"}, {2, 1, "B"}}, 255, 2},
        {"four announced, none sent", {}, 4, 0},
        {"one announced, three sent", {{2, 1, "A"}, {2, 1, "B"}, {2, 1, "C"}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Formats 1 and 3 lay out the reply differently, so the limit is checked from two starting
        // points.
        for (int version : {1, 3}) {
            ReplyFixture reply(static_cast<std::uint8_t>(version));
            // The announced count is given apart from the entries, which is how the reply can
            // claim more or fewer ports than it carries.
            reply.mac({0, 1, 2, 3, 4, 5}).ports(c.entries, c.announced);
            CIpPNIC record(m_wait, m_options);
            ASSERT_TRUE(record.FillFromReply(reply.datagram()));
            EXPECT_EQ(record.PortCount, c.expected) << "version " << int(version);
            // With no port expected there is no last entry to compare.
            if (c.expected > 0) {
                record.SelectPort(c.expected - 1);
                // Checks the last port kept: of P1 to P9 this must be P6, which also shows that
                // the entries were read in order.
                EXPECT_EQ(record.slotText(kSlotPortName).toStdString(), c.entries[std::size_t(c.expected) - 1].name);
            }
        }
    }
}

TEST_F(RecordTest, UnterminatedTextsStopAtTheirFields)
{
    for (int version : {2, 3}) {
        SCOPED_TRACE(int(version));
        ReplyFixture reply(static_cast<std::uint8_t>(version));
        // Every text field full, with no zero anywhere in the reply.
        std::fill(reply.bytes.begin() + 4, reply.bytes.end(), std::uint8_t{'Z'});
        // These fields adjoin without a gap: 8 octets from 4, 20 from 12, 17 from 32, 5 from 49,
        // then the hardware address from 54 to 59. The hardware address is made of letter codes,
        // so a vendor text read too far would pick up more letters rather than stop at a zero.
        reply.text(4, std::string(8, 'N'))
            .text(12, std::string(20, 'T'))
            .text(32, std::string(17, 'D'))
            .text(49, "KVRXY")
            .mac({0x4B, 0x56, 0x52, 0x41, 0x42, 0x43})
            .text(reply.name, std::string(128, 'M'))
            .ports({{2, 1, std::string(16, 'P')}});
        if (version == 3) reply.text(60, std::string(9, 'S'));
        CIpPNIC record(m_wait, m_options);
        ASSERT_TRUE(record.FillFromReply(reply.datagram()));
        EXPECT_EQ(record.slotText(kSlotProductNumber), QString(8, u'N')) << "not into the product type";
        EXPECT_EQ(record.slotText(kSlotProductType), QString(20, u'T'));
        // The record keeps 6 characters of the 17 sent. The name, the port name and the serial
        // number lose one to the terminator: 128 become 127, 16 become 15, and 9 become 8.
        EXPECT_EQ(record.slotText(kSlotDateCode), QString(6, u'D'));
        EXPECT_EQ(record.slotText(kSlotName), QString(127, u'M'));
        record.SelectPort(0);
        EXPECT_EQ(record.slotText(kSlotPortName), QString(15, u'P'));
        if (version == 3) {
            EXPECT_EQ(record.slotText(kSlotSerialNumber), QString(8, u'S'));
        }
        // Read straight from the datagram and not from the record, and limited to the 5 octets of
        // its field.
        EXPECT_EQ(replyVendorCode(reply.datagram()), QStringLiteral("KVRXY")) << "not into the hardware address";
    }
}

TEST_F(RecordTest, ScrambledTextsComeBackThroughTheFirmwaresScrambler)
{
    struct Case {
        // The first octet of the address goes into the scrambling of the first text and the last
        // octet into that of the second, so most rows use different ends or extreme values.
        std::array<std::uint8_t, 4> address;
        std::string text1;
        std::string text2;
    };
    const std::vector<Case> cases = {
        {{192, 0, 2, 7}, "public", "private"},
        {{255, 1, 1, 255}, std::string(31, '\xFF'), "\xF0\xE9\xE8\x80"},  // the sums wrap at 8 bits
        {{0, 0, 0, 0}, "", std::string(32, 'x')},
    };
    for (const Case& c : cases) {
        for (int version : {1, 3}) {
            ReplyFixture reply(static_cast<std::uint8_t>(version));
            reply.mac({0, 1, 2, 3, 4, 5}).addresses(c.address, {}, {}).ports({});
            // The fixture scrambles independently of the record, and FillFromReply has to undo it
            // with the address found in the same reply.
            const auto scrambled1 = test::scramble(c.text1, c.address[0]);
            const auto scrambled2 = test::scramble(c.text2, c.address[3]);
            // Written straight into the bytes: a scrambled text may contain any octet, including
            // zero, so it is not handled as text.
            std::copy(scrambled1.begin(), scrambled1.end(), reply.bytes.begin() + reply.access1);
            std::copy(scrambled2.begin(), scrambled2.end(), reply.bytes.begin() + reply.access2);
            CIpPNIC record(m_wait, m_options);
            ASSERT_TRUE(record.FillFromReply(reply.datagram()));
            // The expectation is the full 32 octets, with zeros after a shorter text. The text of
            // 32 x's fills the array, so there is no room for a terminator and none may be
            // assumed.
            std::array<std::uint8_t, 32> plain1{};
            std::array<std::uint8_t, 32> plain2{};
            std::copy_n(c.text1.begin(), std::min<std::size_t>(c.text1.size(), 32), plain1.begin());
            std::copy_n(c.text2.begin(), std::min<std::size_t>(c.text2.size(), 32), plain2.begin());
            EXPECT_EQ(record.AccessText1, plain1) << c.text1;
            EXPECT_EQ(record.AccessText2, plain2) << c.text2;
        }
    }
}

// A request is four fixed octets, a count of two octets with the low one first, and three octets
// for each identifier. Two identifiers give the count 02 00 and 6 + 2 * 3 = 12 octets.
TEST(DiscoveryRequestTest, CountLeastSignificantFirstAndAtMost179)
{
    EXPECT_EQ(buildDiscoveryRequest({}), (std::vector<std::uint8_t>{0x2E, 0x2C, 0x3A, 0x01, 0x00, 0x00}));
    const std::vector<ServerIdentifier> two = {{0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(buildDiscoveryRequest(two),
              (std::vector<std::uint8_t>{0x2E, 0x2C, 0x3A, 0x01, 0x02, 0x00, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
    // Of 300 identifiers 179 fit the limit, which gives 6 + 179 * 3 = 543 octets. The rest are
    // left out, and the count names those sent, not those asked for.
    std::vector<ServerIdentifier> many(300);
    // Writes the index into the last two octets, so each identifier shows its place in the list.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {0, static_cast<std::uint8_t>(i >> 8), std::uint8_t(i)};
    const std::vector<std::uint8_t> full = buildDiscoveryRequest(many);
    ASSERT_EQ(full.size(), 543u);
    EXPECT_EQ(full[4], 179);
    EXPECT_EQ(full[5], 0);
    // The last octet of the request is the low octet of the last identifier, whose index is 178
    // because counting starts at 0.
    EXPECT_EQ(full[542], 178) << "the first 179 identifiers, in order";
}

}  // namespace
}  // namespace vexmon
