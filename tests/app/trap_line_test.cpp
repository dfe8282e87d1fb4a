// The listener's one-line form of a received trap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/trap_line.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

using namespace std::chrono_literals;

// The message number SnmpOpen is given together with the target. The tests never look at it again,
// since deliver only waits until some message has come.
constexpr std::uint32_t kTrapMessage = 0xA01;

// The value points at the vector's bytes and copies none of them, so the vector must live, and
// must not grow, for as long as the value is read. The non-const reference also keeps a temporary
// from being passed.
smiVALUE octetsValue(smiUINT32 syntax, std::vector<smiBYTE>& octets)
{
    smiVALUE value{};
    value.syntax = syntax;
    value.value.string = {static_cast<smiUINT32>(octets.size()), octets.data()};
    return value;
}

TEST(TrapLineTest, ValuesShowTheirSyntax)
{
    // Printable bytes only, so they show as quoted text, with a backslash put before each quote
    // and each backslash.
    std::vector<smiBYTE> text{'J', 'a', 'm', ' ', '"', '2', '"', '\\'};
    // Bytes that are not printable turn the whole value into hex pairs. The table uses the same
    // three bytes as an IpAddress too: an address that is not four bytes long falls back to hex
    // instead of being read as dotted numbers.
    std::vector<smiBYTE> binary{0x00, 0xFF, 0x0A};
    std::vector<smiBYTE> address{10, 1, 2, 3};
    smiUINT32 arcs[] = {1, 3, 6, 1, 4, 1, 32473};

    smiVALUE integer{};
    integer.syntax = SNMP_SYNTAX_INT;
    integer.value.sNumber = -5;
    smiVALUE ticks{};
    ticks.syntax = SNMP_SYNTAX_TIMETICKS;
    // The largest 32-bit value; printed as signed it would come out as -1.
    ticks.value.uNumber = 4294967295u;
    smiVALUE counter64{};
    counter64.syntax = SNMP_SYNTAX_CNTR64;
    // The high half comes first: 1 * 4294967296 + 2 = 4294967298. With the halves swapped the text
    // would be 8589934593.
    counter64.value.hNumber = {1, 2};
    smiVALUE oid{};
    oid.syntax = SNMP_SYNTAX_OID;
    oid.value.oid = {7, arcs};
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    smiVALUE missing{};
    missing.syntax = SNMP_SYNTAX_NOSUCHINSTANCE;
    smiVALUE unknown{};
    // A syntax outside the known set still gives a text, its number in hex.
    unknown.syntax = 0x99;

    const struct {
        smiVALUE value;
        const char* text;
    } cases[] = {
        {integer, "INTEGER: -5"},
        {octetsValue(SNMP_SYNTAX_OCTETS, text), R"(OCTET STRING: "Jam \"2\"\\")"},
        {octetsValue(SNMP_SYNTAX_OCTETS, binary), "OCTET STRING: 00 FF 0A"},
        {octetsValue(SNMP_SYNTAX_IPADDR, address), "IpAddress: 10.1.2.3"},
        {octetsValue(SNMP_SYNTAX_IPADDR, binary), "IpAddress: 00 FF 0A"},
        {octetsValue(SNMP_SYNTAX_OPAQUE, binary), "Opaque: 00 FF 0A"},
        {ticks, "TimeTicks: 4294967295"},
        {counter64, "Counter64: 4294967298"},
        {oid, "OBJECT IDENTIFIER: 1.3.6.1.4.1.32473"},
        {null, "NULL"},
        {missing, "noSuchInstance"},
        {unknown, "syntax 0x99"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(describeValue(row.value), row.text);
    }
}

// A v1 trap as Net-SNMP's snmptrap sent it:
//   snmptrap -v 1 -c public HOST 1.3.6.1.4.1.32473 127.0.0.1 6 12 4242
//     1.3.6.1.4.1.32473.1.6 s 'Jam "tray 2"' 1.3.6.1.4.1.32473.1.7 x 00FF0A 1.3.6.1.4.1.32473.1.1 i -5
constexpr const char* kCapturedTrap =
    "306902010004067075626c6963a45c06082b0601040181fd5940047f00000102010602010c430210923040301a060a2b0601040181fd"
    "590106040c4a616d2022747261792032223011060a2b0601040181fd590107040300ff0a300f060a2b0601040181fd5901010201fb";

// Turns pairs of hex digits into bytes, so "3069" gives the two bytes 0x30 and 0x69. The string
// may hold zero bytes, so its size counts, not a terminator. A pair that does not start with a hex
// digit makes std::stoi throw.
std::string fromHex(const char* hex)
{
    std::string octets;
    // The first character is tested before the second, so the loop never reads past the
    // terminator; a lone last digit is dropped.
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
        // The two-character copy stops std::stoi from reading on into the following digits.
        octets += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    }
    return octets;
}

// The engine listening on a loopback port of its own, and a sender.
class ReceivedLineTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        sender_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        SnmpUdpSettings settings;
        // The port the kernel picked for this socket becomes the listener's port, so the test
        // needs neither a fixed port nor the right to use a low one.
        settings.trapPort = loopbackPortOf(sender_);
        settings.listenAddress = "127.0.0.1";
        // The sender gave its port back to the listener: bind another for itself.
        ::close(sender_);
        sender_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port and address are set before the session is opened and registers for traps.
        SnmpSetUdpSettings(settings);
        session_ = SnmpOpen(&target_, kTrapMessage);
        const HSNMP_ENTITY self = SnmpStrToEntity(session_, "127.0.0.1");
        // The zeros and the null leave sender, context and notification open, so a trap is not
        // filtered by any of them; the 1 switches reception on.
        ASSERT_EQ(SnmpRegister(session_, self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS);
        SnmpFreeEntity(self);
    }
    void TearDown() override
    {
        ::close(sender_);
        SnmpClose(session_);
        SnmpCleanup();
        // Puts default settings back, so that the port of this test does not reach the next one.
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    static std::uint16_t loopbackPortOf(int fd)
    {
        // The port stays zero, which asks the kernel for a free one; getsockname then tells which
        // it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    // Sends a datagram to the listener and answers its message as the program does.
    smiUINT32 deliver(const std::string& datagram, std::string& line)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // The port is read back from the engine's settings, where SetUp put it.
        to.sin_port = htons(SnmpGetUdpSettings().trapPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(sender_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // No message within five seconds gives 0, which is not SNMPAPI_SUCCESS, so a lost trap
        // fails the test instead of hanging it.
        if (!target_.waitMessage(5s)) return 0;
        return receiveMessageLine(session_, line);
    }

    // SnmpOpen keeps company with this object through a pointer, so it must outlive the session;
    // TearDown closes the session before the members are destroyed.
    snmp::PollNotificationTarget target_;
    HSNMP_SESSION session_ = 0;
    int sender_ = -1;
};

TEST_F(ReceivedLineTest, CapturedTrapPrintsAsOneLineInSnmpV2Form)
{
    std::string line;
    // The v1 header becomes variables: the time stamp 4242 comes first, then the trap's
    // identifier, made from enterprise, a zero and the specific number 12 because the generic
    // number is 6. The three sent variables follow in their order, and the enterprise itself comes
    // last.
    ASSERT_EQ(deliver(fromHex(kCapturedTrap), line), SNMPAPI_SUCCESS);
    EXPECT_EQ(line,
              "127.0.0.1\t\"public\""
              "\t1.3.6.1.2.1.1.3.0 = TimeTicks: 4242"
              "\t1.3.6.1.6.3.1.1.4.1.0 = OBJECT IDENTIFIER: 1.3.6.1.4.1.32473.0.12"
              "\t1.3.6.1.4.1.32473.1.6 = OCTET STRING: \"Jam \\\"tray 2\\\"\""
              "\t1.3.6.1.4.1.32473.1.7 = OCTET STRING: 00 FF 0A"
              "\t1.3.6.1.4.1.32473.1.1 = INTEGER: -5"
              "\t1.3.6.1.6.3.1.1.4.3.0 = OBJECT IDENTIFIER: 1.3.6.1.4.1.32473");
}

TEST_F(ReceivedLineTest, UndecodableDatagramGivesTheEngineCode)
{
    // The old content shows that a failed receive empties the line rather than leaving it as it
    // was.
    std::string line = "left over";
    EXPECT_EQ(deliver("not SNMP", line), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_TRUE(line.empty());
    // A good trap on the same session must come through next, so the bad datagram may neither stop
    // the listener nor stay queued in front of it.
    ASSERT_EQ(deliver(fromHex(kCapturedTrap), line), SNMPAPI_SUCCESS) << "the listener runs on";
}

}  // namespace
}  // namespace vexmon
