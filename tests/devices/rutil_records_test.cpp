// The remote-utility records read from byte fixtures through a scripted
// channel: the three general-information formats, the configuration and
// status records, replies that are cut short or carry texts without
// terminators, and servers whose status octet is an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/rutil_records.h"
#include "devices/status_texts.h"
#include "rutil_fixture.h"

namespace vexmon {
namespace {

using test::Bytes;
using test::GenInfoFixture;
using test::PortEntry;
using test::ScriptedChannel;

// Checks how the remote-utility records turn reply octets into fields, without any network. A
// fixture or a plain octet vector lays out the reply, ScriptedChannel hands it over on the
// record's Read and notes the request, and fieldText makes the record's fields comparable. A
// channel gives out one reply per transaction, so a second Read on it needs a second reply.
// Expected port texts and summaries come from PortStatusText and StatusSummary themselves, so
// these tests pin the state pairs and not the wording.
QString portText(PortStatusPair pair)
{
    return PortStatusText(pair, PortTextForm::RemoteUtility);
}

// A format 1 or 2 reply with every field filled.
GenInfoFixture fullReply(std::uint8_t format)
{
    GenInfoFixture reply(format);
    // The node address has to be in place before access(), which takes its scrambling keys from
    // the address octets at B + 56 and B + 55: 0x56 for "public" and 0x34 for "secret". Octet 66
    // is the mode, and 1 makes this a PServer.
    reply.text(1, "1500A")
        .text(9, "Pocket server")
        .text(29, "9612B")
        .octets(51, {0x00, 0xC0, 0xF0, 0x12, 0x34, 0x56})
        .text(57, "12345")
        .octets(66, {1})
        .text(67, "Floor 3")
        .text(115, "KVR12345")
        .text(231, "All ports ready")
        .access("public", "secret")
        .ports({{2, 1, "LPT1"}, {1, 3, "COM1"}});
    return reply;
}

TEST(RutilGenInfoTest, Format0)
{
    GenInfoFixture reply(0);
    // The two numbers differ in octet order. The product code is low octet first, D2 04 being
    // 0x04D2 = 1234, while the serial number is high octet first, 01 E2 40 being 0x01E240 =
    // 123456. The X expected after 1234 occurs in this reply only at the end of the product type.
    reply
        .octets(0, {0xD2, 0x04})  // 1234
        .text(2, "Laser X")
        .octets(22, {0x01, 0xE2, 0x40})  // 123456
        .octets(25, {0x00, 0xc0, 0xf0, 0xab, 0x0c, 0xde})
        .text(51, "9540A");
    ScriptedChannel channel({reply.cut(60)});
    CRutilGenInfo info;
    ASSERT_EQ(info.Read(channel), kRutilOk);
    ASSERT_EQ(channel.requests.size(), 1u);
    EXPECT_EQ(channel.requests[0], (Bytes{0x41, 0x00, '.', ',', ':', '1', 0x00}));
    EXPECT_EQ(channel.replySizes[0], 512u);
    EXPECT_EQ(info.format(), 0);
    EXPECT_EQ(fieldText(info.ProductNumber), "1234X");
    EXPECT_EQ(fieldText(info.ProductType), "Laser X");
    EXPECT_EQ(fieldText(info.SerialNumber), "123456");
    EXPECT_EQ(fieldText(info.NodeAddress), "00C0F0AB0CDE");
    EXPECT_EQ(fieldText(info.DateCode), "9540A");
    EXPECT_EQ(info.PortCount, 0);
}

TEST(RutilGenInfoTest, Formats1And2)
{
    // Both formats share one layout, so the same octets must give the same fields whichever format
    // octet leads them.
    for (const std::uint8_t format : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int(format));
        ScriptedChannel channel({fullReply(format).bytes});
        CRutilGenInfo info;
        ASSERT_EQ(info.Read(channel), kRutilOk);
        EXPECT_EQ(info.format(), format);
        EXPECT_EQ(fieldText(info.ProductNumber), "1500A");
        EXPECT_EQ(fieldText(info.ProductType), "Pocket server");
        EXPECT_EQ(fieldText(info.DateCode), "9612B");
        EXPECT_EQ(fieldText(info.NodeAddress), "00C0F0123456");
        EXPECT_EQ(fieldText(info.SerialNumber), "12345");
        EXPECT_EQ(fieldText(info.Mode), "PServer");
        EXPECT_EQ(fieldText(info.ConfigName), "Floor 3");
        EXPECT_EQ(fieldText(info.ServerName), "KVR12345");
        EXPECT_EQ(fieldText(info.GeneralStatus), "All ports ready");
        EXPECT_EQ(info.accessText(1), "public");
        EXPECT_EQ(info.accessText(2), "secret");
        ASSERT_EQ(info.PortCount, 2);
        EXPECT_EQ(fieldText(info.PortNames[1]), "COM1");
        EXPECT_EQ(fieldText(info.PortStatus[1]), portText({1, 3}));
        EXPECT_EQ(info.statusSummary(), StatusSummary(std::vector<PortStatusPair>{{2, 1}, {1, 3}}, "All ports ready"));
        EXPECT_TRUE(channel.asked.empty()) << "a PServer is not asked for its printer";
    }
}

// R[2] = 1: the value at R[4..5] is kept and cleared, and everything is read from R + 4.
TEST(RutilGenInfoTest, ExtraValueMovesTheLayout)
{
    GenInfoFixture reply(1);
    // extraValue() must be called before the other helpers because it moves the base they add to
    // their offsets: text(9) now lands at R[13] instead of R[11]. The octets 0x34 and 0x12 are low
    // and high, giving 0x1234.
    reply.extraValue(0x34, 0x12).text(9, "Moved").octets(51, {1, 2, 3, 4, 5, 6}).text(115, "Far");
    ScriptedChannel channel({reply.bytes});
    CRutilGenInfo info;
    ASSERT_EQ(info.Read(channel), kRutilOk);
    EXPECT_EQ(info.ExtraValue, 0x1234);
    EXPECT_EQ(fieldText(info.ProductNumber), "") << "B[1] is the cleared R[5]";
    EXPECT_EQ(fieldText(info.ProductType), "Moved");
    EXPECT_EQ(fieldText(info.NodeAddress), "010203040506");
    EXPECT_EQ(fieldText(info.ServerName), "Far");
}

// A server's status octet is its own error, never the program's cancel (2) or time-out (3).
TEST(RutilGenInfoTest, OtherStatusOctetsAreTheServersError)
{
    for (const int status : {3, 4, 0x80, 0xFF}) {
        SCOPED_TRACE(int(status));
        ScriptedChannel channel({Bytes{static_cast<std::uint8_t>(status), 0, 0, 0}});
        CRutilGenInfo info;
        const int result = info.Read(channel);
        // Passed on unchanged, a status octet of 3 would look like the program's own time-out, so
        // the mapped value is also compared with both reserved results.
        EXPECT_EQ(result, rutilDeviceStatus(static_cast<std::uint8_t>(status)));
        EXPECT_NE(result, kRutilCancelled);
        EXPECT_NE(result, kRutilTimedOut);
        EXPECT_EQ(info.format(), -1);
    }
}

TEST(RutilGenInfoTest, ChannelFailuresAndEmptyRepliesFail)
{
    for (const int failure : {int{kRutilCancelled}, int{kRutilTimedOut}, int{kRutilFailed}, 104}) {
        ScriptedChannel channel(std::vector<ScriptedChannel::Step>{{failure, {}}});
        CRutilGenInfo info;
        // The channel's result reaches the caller unchanged, even a number such as 104 that is
        // none of the named results.
        EXPECT_EQ(info.Read(channel), failure);
    }
    ScriptedChannel empty({Bytes{}});
    CRutilGenInfo info;
    // The transaction itself succeeds here, but with no octet received there is no format to read.
    EXPECT_EQ(info.Read(empty), kRutilFailed);
}

// Only what arrived is read: texts stop at the received length or their bound,
// ports at the last whole entry that arrived and at six.
TEST(RutilGenInfoTest, RepliesCutShortOrOverlong)
{
    struct Case {
        const char* what;
        Bytes reply;
        std::int32_t portCount;
        QString serverName;
        QString generalStatus;
        QString firstPortName;
    };
    GenInfoFixture overlong(1);
    // The order matters: 90 characters from B + 231 run past the port count at B + 311, and
    // ports() then writes the count and entries over them. Nine ports are announced, eight are
    // laid out and six are kept. The fixture stores 16 characters of each name, of which the
    // record keeps 15.
    overlong.text(115, std::string(60, 'N'))
        .text(231, std::string(90, 'G'))
        .ports(std::vector<PortEntry>(8, {2, 1, std::string(20, 'P')}), 9);
    const Bytes full = fullReply(1).bytes;
    // Each cut is the base of 2 plus an offset. 2 + 115 + 3 leaves three characters of the server
    // name; 2 + 311 ends just before the port count; 2 + 312 + 18 + 17 holds the first 18-octet
    // entry and all but one octet of the second, so one port counts although two are announced.
    const std::vector<Case> cases = {
        {"status octet only", Bytes{1}, 0, "", "", ""},
        {"inside the server name", fullReply(1).cut(2 + 115 + 3), 0, "KVR", "", ""},
        {"before the port count", fullReply(1).cut(2 + 311), 0, "KVR12345", "All ports ready", ""},
        {"inside the second entry", fullReply(1).cut(2 + 312 + 18 + 17), 1, "KVR12345", "All ports ready", "LPT1"},
        {"whole", full, 2, "KVR12345", "All ports ready", "LPT1"},
        {"overlong texts, nine ports announced", overlong.bytes, 6, QString(47, 'N'), QString(80, 'G'),
         QString(15, 'P')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedChannel channel({c.reply});
        CRutilGenInfo info;
        // A reply cut short is still a success as long as its format octet arrived; the fields
        // beyond the cut stay empty.
        ASSERT_EQ(info.Read(channel), kRutilOk);
        EXPECT_EQ(info.PortCount, c.portCount);
        EXPECT_EQ(fieldText(info.ServerName), c.serverName);
        EXPECT_EQ(fieldText(info.GeneralStatus), c.generalStatus);
        EXPECT_EQ(fieldText(info.PortNames[0]), c.firstPortName);
    }
}

TEST(RutilGenInfoTest, AnRPrinterGainsItsPrintersName)
{
    struct Case {
        QByteArray printer;
        QString name;
    };
    // The name is joined with a hyphen only if the printer gave one. "KVR12345-" takes 9 of the 47
    // characters that fit, so 38 of the 60 remain.
    const std::vector<Case> cases = {
        {"", "KVR12345"},
        {"Laser", "KVR12345-Laser"},
        {QByteArray(60, 'L'), "KVR12345-" + QString(47 - 9, 'L')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        GenInfoFixture reply = fullReply(2);
        reply.octets(66, {2});
        ScriptedChannel channel({reply.bytes});
        channel.printerName = c.printer;
        CRutilGenInfo info;
        ASSERT_EQ(info.Read(channel), kRutilOk);
        EXPECT_EQ(fieldText(info.Mode), "RPrinter");
        ASSERT_EQ(channel.asked.size(), 1u);
        EXPECT_EQ(channel.asked[0].oid, CRutilGenInfo::kPrinterNameOid);
        EXPECT_EQ(channel.asked[0].community, "public") << "access text 1 is the community";
        EXPECT_EQ(fieldText(info.ServerName), c.name);
    }
}

TEST(RutilModeTest, Texts)
{
    EXPECT_EQ(rutilModeText(1), "PServer");
    EXPECT_EQ(rutilModeText(2), "RPrinter");
    EXPECT_EQ(rutilModeText(0), "Unknown");
    EXPECT_EQ(rutilModeText(3), "Unknown");
}

TEST(RutilConfigurationTest, NetWareConfiguration)
{
    Bytes reply(256, 0);
    reply[2] = 7;
    reply[3] = 2;
    // The 48 characters occupy R[4] to R[51] and the server name starts at R[52], so a read that
    // looked only for a terminator would run on into it.
    const std::string config(48, 'C');  // fills its field: no terminator
    std::copy(config.begin(), config.end(), reply.begin() + 4);
    const std::string server = "ZEP0042";
    std::copy(server.begin(), server.end(), reply.begin() + 52);
    ScriptedChannel channel({reply});
    CRutilNovellCnfg novell;
    ASSERT_EQ(novell.Read(channel), kRutilOk);
    EXPECT_EQ(channel.requests[0], (Bytes{0x43, 0x00}));
    EXPECT_EQ(channel.replySizes[0], 256u);
    EXPECT_EQ(novell.value(), 7);
    EXPECT_EQ(fieldText(novell.Mode), "RPrinter");
    EXPECT_EQ(fieldText(novell.ConfigName), QString(48, 'C'));
    EXPECT_EQ(fieldText(novell.ServerName), "ZEP0042");

    ScriptedChannel refused({Bytes{2}});
    CRutilNovellCnfg failed;
    EXPECT_EQ(failed.Read(refused), rutilDeviceStatus(2));
}

TEST(RutilConfigurationTest, TcpIpConfiguration)
{
    Bytes reply(256, 0);
    reply[2] = 9;
    // The texts start 32 octets apart, at 62 and 94, and each holds at most 32 characters, so 8 of
    // the 40 are dropped.
    const std::string one = "10.0.0.7", two = std::string(40, 'T');
    std::copy(one.begin(), one.end(), reply.begin() + 62);
    std::copy(two.begin(), two.end(), reply.begin() + 94);
    ScriptedChannel channel({reply, Bytes{0, 0, 5}});
    CRutilTcpipCnfg tcpip;
    ASSERT_EQ(tcpip.Read(channel), kRutilOk);
    EXPECT_EQ(channel.requests[0], (Bytes{0x5F, 0x00}));
    EXPECT_EQ(tcpip.value(), 9);
    EXPECT_EQ(fieldText(tcpip.Text1), "10.0.0.7");
    EXPECT_EQ(fieldText(tcpip.Text2), QString(32, 'T'));

    CRutilTcpipCnfg shortReply;
    ASSERT_EQ(shortReply.Read(channel), kRutilOk);
    EXPECT_EQ(shortReply.value(), 5);
    EXPECT_EQ(fieldText(shortReply.Text1), "");
}

TEST(RutilStatusTest, PortStateToPair)
{
    struct Case {
        std::uint8_t state;
        PortStatusPair pair;
    };
    // States 0, 1, 2 and 4 have pairs of their own. The gap at 3 and everything tried above 4 fall
    // back to condition 15.
    for (const Case& c : std::vector<Case>{
             {0, {1, 1}}, {1, {2, 1}}, {2, {2, 4}}, {4, {2, 2}}, {3, {2, 15}}, {5, {2, 15}}, {255, {2, 15}}}) {
        SCOPED_TRACE(int(c.state));
        const PortStatusPair pair = rutilPortStatus(c.state);
        EXPECT_EQ(pair.stateClass, c.pair.stateClass);
        EXPECT_EQ(pair.condition, c.pair.condition);
    }
}

TEST(RutilStatusTest, ProductNumberAsModel)
{
    EXPECT_EQ(productCodeOf("1150B"), 1150);
    EXPECT_EQ(productLetterOf("1150B"), 'B');
    // 65537 wraps to 65537 - 65536 = 1.
    EXPECT_EQ(productCodeOf("65537X"), 1) << "16 bits";
    EXPECT_EQ(productCodeOf("X12"), 0);
    EXPECT_EQ(productLetterOf("1150"), '\0');
}

TEST(RutilStatusTest, LayoutsByModel)
{
    struct Case {
        const char* what;
        std::uint16_t code;
        char letter;
        Bytes reply;  // from R[0]
        int result;
        QString status;
        std::vector<PortStatusPair> ports;
    };
    // Puts the two leading octets in front, so the lists in the cases below start at R[2].
    const auto reply = [](Bytes s) {
        s.insert(s.begin(), {0, 0});
        return s;
    };
    const auto withText = [](Bytes head, const std::string& text) {
        head.insert(head.end(), text.begin(), text.end());
        head.push_back(0);
        return head;
    };
    const std::string long100(100, 'S');
    // The model decides where the text starts. The C layouts keep four state octets before it
    // whatever the port count, so model 1300 reads the 2 and skips the three 9s. Layout A has a
    // selection octet and then the state: {1, 2} is selected with state 2, while a leading 0
    // replaces the server's text with a fixed sentence. B has a single state octet. For code 1150
    // the letter chooses between them.
    const std::vector<Case> cases = {
        {"C, 4 ports",
         1500,
         'A',
         reply(withText({0, 1, 2, 4}, "Busy")),
         kRutilOk,
         "Busy",
         {{1, 1}, {2, 1}, {2, 4}, {2, 2}}},
        {"C, 4 ports, two arrived", 1500, 'A', reply({3, 1}), kRutilOk, "", {{2, 15}, {2, 1}}},
        {"C, 2 ports", 1400, 'A', reply(withText({1, 4, 0, 0}, "Two")), kRutilOk, "Two", {{2, 1}, {2, 2}}},
        {"C, 1 port", 1300, 'A', reply(withText({2, 9, 9, 9}, "One")), kRutilOk, "One", {{2, 4}}},
        {"A selected", 1100, 'A', reply(withText({1, 2}, "Selected")), kRutilOk, "Selected", {{2, 4}}},
        {"A not selected",
         1100,
         'A',
         reply(withText({0, 4}, "Ignored")),
         kRutilOk,
         "Not Selected As Printer Input",
         {{2, 2}}},
        {"B", 1200, 'Z', reply(withText({1}, "Bee")), kRutilOk, "Bee", {{2, 1}}},
        {"B, text unbounded", 1200, 'Z', reply(withText({0}, long100)), kRutilOk, QString(79, 'S'), {{1, 1}}},
        {"fifth character A", 1150, 'A', reply(withText({1, 0}, "Ay")), kRutilOk, "Ay", {{1, 1}}},
        {"fifth character B", 1150, 'B', reply(withText({1, 0, 0, 0}, "Bee")), kRutilOk, "Bee", {{2, 1}, {1, 1}}},
        {"fifth character C", 1150, 'C', reply({1, 1, 1, 1}), kRutilFailed, "", {}},
        {"unknown model", 4242, 'A', reply({1, 1, 1, 1}), kRutilFailed, "", {}},
        {"status 2 is the server's", 1500, 'A', Bytes{2, 0, 1}, rutilDeviceStatus(2), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedChannel channel({c.reply});
        CRutilErrorInfo status(c.code, c.letter);
        ASSERT_EQ(status.Read(channel), c.result);
        // Holds for the failing cases too: the request goes out even when the model is unknown.
        EXPECT_EQ(channel.requests[0], (Bytes{0x50, 0x00}));
        if (c.result != kRutilOk) continue;
        EXPECT_EQ(fieldText(status.GeneralStatus), c.status);
        ASSERT_EQ(status.PortCount, static_cast<int>(c.ports.size()));
        for (std::size_t i = 0; i < c.ports.size(); ++i) {
            EXPECT_EQ(status.PortStates[i].stateClass, c.ports[i].stateClass) << i;
            EXPECT_EQ(status.PortStates[i].condition, c.ports[i].condition) << i;
            EXPECT_EQ(fieldText(status.PortStatus[i]), portText(c.ports[i]));
        }
        EXPECT_EQ(status.statusSummary(), StatusSummary(c.ports, c.status));
    }
}

TEST(RutilRecordTest, NoRecordIsWritten)
{
    CRutilGenInfo info;
    CRutilErrorInfo status(1500, 'A');
    // Write takes no channel, so it fails without a transaction.
    EXPECT_EQ(info.Write(), kRutilFailed);
    EXPECT_EQ(status.Write(), kRutilFailed);
}

}  // namespace
}  // namespace vexmon
