// The engine's IPX transport: address texts through the engine's calls, and
// the operation table over the loopback tunnel, driven as the engine drives it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "snmp/engine_internal.h"
#include "snmp/engine_records.h"
#include "snmp/ipx_test_nodes.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

using namespace std::chrono_literals;
using namespace snmp::test;

// Two layers are exercised here. The text tests start the engine, turn strings into entities and
// back, and call the address and peer parsers directly. The fixture tests skip the session calls
// and drive the table from ipxTransport() with a hand-built SessionRecord, while a second tunnel
// node plays the device. Arriving datagrams raise a notice at the session's target, which a test
// awaits before it calls receive, because receive itself reports an empty queue rather than
// waiting for one to fill.
constexpr std::uint32_t kTrapMessage = 0xA01;
constexpr auto kArrivalBound = 3000ms;

std::vector<std::uint8_t> octetsOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// ---- Address texts -----------------------------------------------------------------------

struct TextCase {
    const char* text;
    const char* readBack;  // SnmpEntityToStr of the entity; null when SnmpStrToEntity refuses (6)
};

TEST(IpxAddressTextTest, EntitiesFromTextAndBack)
{
    // Accepted texts here run from 13 to 21 characters. The rows refused for their content, from
    // the non-hexadecimal one down, also stay within that range, so their length can't be what
    // refuses them. For example, "0000ABCD-    " has 13 characters, the same as the accepted
    // "ABCD-00000001".
    const TextCase cases[] = {
        {"0000abcd:00c0f0123456", "0000ABCD-00C0F0123456"},  // colon, lower case
        {"0000ABCD-00C0F0123456", "0000ABCD-00C0F0123456"},
        {"ABCD-00000001", "0000ABCD-000000000001"},  // 13 characters, right-aligned
        {"ABC-123456789", "00000ABC-000123456789"},  // odd digit counts
        {"ABC:123456789ABC", "00000ABC-123456789ABC"},
        {"ABCD-1", nullptr},                  // 6 characters
        {"0000ABCD-12", nullptr},             // 11 characters
        {"0000ABCD-00C0F01234567", nullptr},  // 22 characters
        {"0000ABCG-00C0F0123456", nullptr},   // not hexadecimal
        {"123456789-1234", nullptr},          // network part longer than its field
        {"1-1234567890123", nullptr},         // node part longer than its field
        {"0000ABCD00C0F0", nullptr},          // no separator
        {"0000ABCD-00C0:F01234", nullptr},    // split at the "-": the ":" is in the node part
        {"-00C0F0123456", nullptr},           // empty network part
        {"0000ABCD-    ", nullptr},           // spaces
    };
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    const HSNMP_SESSION session = SnmpOpen(nullptr, kTrapMessage);
    ASSERT_NE(session, SNMPAPI_FAILURE);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const HSNMP_ENTITY entity = SnmpStrToEntity(session, c.text);
        if (c.readBack == nullptr) {
            EXPECT_EQ(entity, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_ENTITY_UNKNOWN);
            continue;
        }
        ASSERT_NE(entity, SNMPAPI_FAILURE);
        // The text read back leaves out the socket, so the test looks into the engine's own record
        // to check it.
        const auto* record = findRecord<EntityRecord>(entity);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->transport, TransportKind::Ipx);
        // The record holds 4 network octets, 6 node octets, then the socket with its high octet
        // first. Octets 10 and 11 therefore read 0x900F, which the entity gets although the text
        // names no socket.
        EXPECT_EQ(record->ipx[10], 0x90);
        EXPECT_EQ(record->ipx[11], 0x0F);
        char text[32] = {};
        ASSERT_EQ(SnmpEntityToStr(entity, sizeof text, text), SNMPAPI_SUCCESS);
        EXPECT_STREQ(text, c.readBack);
        SnmpFreeEntity(entity);
    }
    SnmpClose(session);
    SnmpCleanup();
}

TEST(IpxAddressTextTest, EntityToStrNeedsRoomForTheWholeTextAndAnAddress)
{
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    const HSNMP_SESSION session = SnmpOpen(nullptr, kTrapMessage);
    const HSNMP_ENTITY entity = SnmpStrToEntity(session, "0000ABCD-00C0F0123456");
    char text[32] = {};
    // The text takes 8 + 1 + 12 = 21 characters and its terminator one more, so 21 is one short
    // and 22 is the smallest size that works.
    EXPECT_EQ(SnmpEntityToStr(entity, 21, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_EQ(SnmpEntityToStr(entity, 22, text), SNMPAPI_SUCCESS);
    EXPECT_STREQ(text, "0000ABCD-00C0F0123456");

    // An all-zero address parses into a valid entity, yet it counts as having no address when it
    // is turned back into text. The failure therefore has to come from SnmpEntityToStr, not from
    // the parser.
    const HSNMP_ENTITY zero = SnmpStrToEntity(session, "00000000-000000000000");
    ASSERT_NE(zero, SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpEntityToStr(zero, sizeof text, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_ENTITY_UNKNOWN);
    SnmpClose(session);
    SnmpCleanup();
}

TEST(IpxAddressTextTest, TextsWithTheSocket)
{
    const IpxAddress address{{0x00, 0x00, 0xAB, 0xCD}, {0x00, 0xC0, 0xF0, 0x12, 0x34, 0x56}, 0x9010};
    EXPECT_EQ(ipxText(address), "0000ABCD-00C0F0123456");
    EXPECT_EQ(ipxTextWithSocket(address), "0000ABCD-00C0F0123456:9010");
    EXPECT_EQ(IpxAddress::fromOctets(address.octets()), address);

    IpxNetwork network{};
    EXPECT_TRUE(parseIpxNetwork("abcd", network));
    EXPECT_EQ(network, (IpxNetwork{0x00, 0x00, 0xAB, 0xCD}));
    for (const char* bad : {"", "123456789", "12 4", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIpxNetwork(bad, network));
    }
    EXPECT_EQ(network, (IpxNetwork{0x00, 0x00, 0xAB, 0xCD})) << "a refused text leaves the number";

    std::vector<IpxPeer> peers;
    // A peer without a port is stored with port 0. The space after a comma and the trailing comma
    // are both accepted and add no peer.
    ASSERT_TRUE(parseIpxPeers("127.0.0.2, 127.0.0.3:4000,", peers));
    EXPECT_EQ(peers, (std::vector<IpxPeer>{{{127, 0, 0, 2}, 0}, {{127, 0, 0, 3}, 4000}}));
    // Port 0 is refused when written out, even though a missing port is stored as 0. 70000 is
    // beyond the 16-bit range, and a host name is not looked up.
    for (const char* bad : {"127.0.0.2:", "127.0.0.2:0", "127.0.0.2:70000", "host.example", "127.0.0.2:4x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIpxPeers(bad, peers));
    }
    // A refused list leaves the two peers parsed earlier in place, whereas the accepted empty list
    // below replaces them with none.
    EXPECT_EQ(peers.size(), 2u);
    EXPECT_TRUE(parseIpxPeers("", peers));
    EXPECT_TRUE(peers.empty());
}

// ---- The operation table -----------------------------------------------------------------

// The process's tunnel is node A; a device is node B with its own sockets.
class IpxTransportTest : public ::testing::Test {
protected:
    // The configuration must be set before a test first sends or listens, since that is when the
    // session opens its sockets on the process's tunnel. Both nodes use the same port on different
    // loopback addresses.
    void SetUp() override
    {
        m_port = ipxTestPort();
        ASSERT_NE(m_port, 0);
        setIpxTunnelConfig(ipxTestConfig(kNodeA, m_port));
        m_device = openIpxTestNode(kNodeB, m_port);
        ASSERT_TRUE(m_device);
        // The session keeps a plain pointer to the target. m_target is declared before m_session
        // and so is destroyed after it.
        m_session.window = &m_target;
        m_session.message = kTrapMessage;
    }
    // GoogleTest runs this even when SetUp fails, so close also has to accept a session that never
    // opened. The configuration is process-wide; resetting it keeps this test's port from reaching
    // the next test.
    void TearDown() override
    {
        m_ops.close(m_session);
        setIpxTunnelConfig(IpxTunnelConfig{});
    }

    // Returns an empty string on any result other than success, so callers tell "nothing waiting"
    // from "too big" by m_lastResult. octets.len goes in as the room offered and comes back as the
    // length received.
    std::string receive(SessionRecord& session, smiUINT32 room = SNMP_MAX_MESSAGE)
    {
        std::array<smiBYTE, SNMP_MAX_MESSAGE> buffer{};
        smiOCTETS octets{room, buffer.data()};
        m_lastResult = m_ops.receive(session, m_source, m_destination, octets);
        if (m_lastResult != SNMPAPI_SUCCESS) return {};
        return std::string(reinterpret_cast<const char*>(buffer.data()), octets.len);
    }

    // Takes one notice from the target and checks that it carries the session's message number
    // and, in wParam, the descriptor of the socket that became readable.
    bool awaitMessageFor(int fd)
    {
        const auto message = m_target.waitMessage(kArrivalBound);
        return message && message->message == kTrapMessage && message->wParam == static_cast<std::uintptr_t>(fd);
    }

    EntityRecord entityOf(const char* text)
    {
        EntityRecord entity;
        // This is an EXPECT because a GoogleTest ASSERT returns without a value and can't be used
        // in a function that returns one.
        EXPECT_EQ(m_ops.strToAddr(text, entity), SNMPAPI_SUCCESS) << text;
        return entity;
    }

    const TransportOps& m_ops = ipxTransport();
    std::uint16_t m_port = 0;
    std::shared_ptr<IpxTunnel> m_device;
    PollNotificationTarget m_target;
    SessionRecord m_session;
    EntityRecord m_source;
    EntityRecord m_destination;
    smiUINT32 m_lastResult = 0;
};

TEST_F(IpxTransportTest, ListenBindsSocket9010OnceAndTrapsArriveWithTheirSender)
{
    EXPECT_EQ(m_ops.listen(m_session, 0), SNMPAPI_SUCCESS) << "closing a listener that was never opened";
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    ASSERT_TRUE(m_session.ipxOpen);
    const int trapSocket = m_session.ipxTrapSocket;
    ASSERT_NE(trapSocket, kNoSocket);
    EXPECT_TRUE(m_target.isWatching(trapSocket));
    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_session.ipxTrapSocket, trapSocket) << "a second Listen(1) keeps the socket it has";

    SessionRecord second;
    EXPECT_EQ(m_ops.listen(second, 1), SNMPAPI_TL_NOT_AVAILABLE) << "socket 0x9010 is this node's once";
    // TearDown closes m_session alone, so this extra session has to be closed here.
    m_ops.close(second);

    IpxSocket device;
    ASSERT_EQ(device.open(0x6001, m_device), IpxStatus::Ok);
    ASSERT_EQ(device.send(ipxAddressOf(kNodeA, kIpxSocketSnmpTrap), octetsOf("a trap")), IpxStatus::Ok);
    ASSERT_TRUE(awaitMessageFor(trapSocket));
    EXPECT_EQ(receive(m_session), "a trap");
    EXPECT_EQ(m_source.transport, TransportKind::Ipx);
    const auto sender = ipxAddressOf(kNodeB, 0x6001).octets();
    EXPECT_EQ(std::memcmp(m_source.ipx, sender.data(), sender.size()), 0);
    EXPECT_EQ(m_destination.transport, TransportKind::Ipx);
    EXPECT_EQ(m_destination.ipx[5], 0);
    EXPECT_EQ(receive(m_session), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_NOOP) << "nothing waiting";

    EXPECT_EQ(m_ops.listen(m_session, 0), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_session.ipxTrapSocket, kNoSocket);
    EXPECT_FALSE(m_target.isWatching(trapSocket));
    EXPECT_NE(m_session.ipxDataSocket, kNoSocket) << "Listen(0) closes only the listener";
}

TEST_F(IpxTransportTest, RequestsGoToSocket900FAndTheAnswerComesBack)
{
    IpxSocket agent;
    ASSERT_EQ(agent.open(kIpxSocketSnmp, m_device), IpxStatus::Ok);
    const EntityRecord device = entityOf("0000ABCD-00007F290003");  // node B

    const std::vector<std::uint8_t> request = octetsOf("get");
    // No listen came before this, so the send itself has to open the session. The cast is needed
    // because smiOCTETS holds a non-const pointer.
    ASSERT_EQ(m_ops.send(m_session, device, smiOCTETS{3, const_cast<smiBYTE*>(request.data())}), SNMPAPI_SUCCESS);
    ASSERT_TRUE(m_session.ipxOpen);
    ASSERT_TRUE(agent.waitReadable(kArrivalBound));
    std::array<std::uint8_t, 64> buffer{};
    IpxSocket::Received got;
    ASSERT_EQ(agent.receive(buffer, got), IpxStatus::Ok);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "get");
    // Just the node is compared, as the test doesn't fix the socket number the session sends from.
    EXPECT_EQ(got.sender.node, ipxNodeOfIpv4(kNodeA));

    ASSERT_EQ(agent.send(got.sender, octetsOf("response")), IpxStatus::Ok);
    // The answer goes to the socket the request came from, so the notice names the data socket and
    // not the trap socket.
    ASSERT_TRUE(awaitMessageFor(m_session.ipxDataSocket));
    EXPECT_EQ(receive(m_session), "response");
    const auto agentAddress = agent.localAddress().octets();
    EXPECT_EQ(std::memcmp(m_source.ipx, agentAddress.data(), agentAddress.size()), 0);
}

TEST_F(IpxTransportTest, SendDiscardsAStaleAnswerAndReceiveRefusesOversize)
{
    IpxSocket agent;
    ASSERT_EQ(agent.open(kIpxSocketSnmp, m_device), IpxStatus::Ok);
    const EntityRecord device = entityOf("0000ABCD-00007F290003");
    const std::vector<std::uint8_t> request = octetsOf("get");
    const smiOCTETS message{3, const_cast<smiBYTE*>(request.data())};
    // This first exchange gives the agent the session's sender address, which it reuses for both
    // answers below.
    ASSERT_EQ(m_ops.send(m_session, device, message), SNMPAPI_SUCCESS);
    ASSERT_TRUE(agent.waitReadable(kArrivalBound));
    std::array<std::uint8_t, 64> buffer{};
    IpxSocket::Received got;
    ASSERT_EQ(agent.receive(buffer, got), IpxStatus::Ok);

    ASSERT_EQ(agent.send(got.sender, octetsOf("late answer")), IpxStatus::Ok);
    // The late answer must already be queued before the next send. Otherwise it could arrive after
    // the send had discarded what was waiting, and the receive below would return it.
    ASSERT_TRUE(awaitMessageFor(m_session.ipxDataSocket));
    ASSERT_EQ(m_ops.send(m_session, device, message), SNMPAPI_SUCCESS);
    EXPECT_EQ(receive(m_session), "") << "the late answer was dropped by the send";

    ASSERT_EQ(agent.send(got.sender, octetsOf("a long answer")), IpxStatus::Ok);
    ASSERT_TRUE(awaitMessageFor(m_session.ipxDataSocket));
    // "a long answer" is 13 octets against room for 4, so it is refused as a whole instead of
    // being cut to fit.
    EXPECT_EQ(receive(m_session, 4), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_TL_PDU_TOO_BIG);
}

TEST_F(IpxTransportTest, WithoutTheTunnelOpenAndListenFail)
{
    // Replaces the configuration from SetUp before the session has opened anything. Parsing the
    // address below still succeeds, since it needs no tunnel.
    setIpxTunnelConfig(IpxTunnelConfig{});
    const EntityRecord device = entityOf("0000ABCD-00007F290003");
    const std::vector<std::uint8_t> request = octetsOf("get");
    EXPECT_EQ(m_ops.send(m_session, device, smiOCTETS{3, const_cast<smiBYTE*>(request.data())}),
              SNMPAPI_TL_NOT_INITIALIZED);
    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_TL_NOT_INITIALIZED);
    EXPECT_FALSE(m_session.ipxOpen) << "the next Send or Listen tries again";
}

}  // namespace
}  // namespace snmp::detail
