// IPX datagrams over the UDP tunnel between loopback nodes: sorting to sockets,
// broadcast to peers, the notices, and the packets a node must not take.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp/ipx_socket.h"
#include "snmp/ipx_test_nodes.h"
#include "snmp/poll_notification_target.h"

namespace snmp {
namespace {

using namespace std::chrono_literals;
using namespace snmp::test;

// An upper limit that costs time only when an expected datagram fails to arrive.
constexpr auto kArrivalBound = 3000ms;
// How long "nothing arrives" is watched for.
constexpr auto kQuietBound = 150ms;

// The octets carry no terminating zero, so "ok" is a datagram of two octets.
std::vector<std::uint8_t> octetsOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Failures come back as texts in brackets, so a comparison in a test shows which step went wrong.
// On success just the octets received are returned, not the whole buffer.
std::string received(IpxSocket& socket, IpxSocket::Received& got, std::chrono::milliseconds bound = kArrivalBound)
{
    if (!socket.waitReadable(bound)) return "(nothing)";
    std::array<std::uint8_t, kIpxMaxData> buffer{};
    if (socket.receive(buffer, got) != IpxStatus::Ok) return "(receive failed)";
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.length)};
}

class IpxSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = ipxTestPort();
        ASSERT_NE(m_port, 0);
        // A names B and C as its peers and B names none, which the broadcast test depends on. C is
        // not opened here; the test that needs it does so on the same port.
        m_a = openIpxTestNode(kNodeA, m_port, {{kNodeB, 0}, {kNodeC, 0}});
        m_b = openIpxTestNode(kNodeB, m_port);
        ASSERT_TRUE(m_a && m_b);
    }

    std::uint16_t m_port = 0;
    std::shared_ptr<IpxTunnel> m_a;
    std::shared_ptr<IpxTunnel> m_b;
};

TEST_F(IpxSocketTest, DatagramReachesTheNamedSocketWithTheSendersAddress)
{
    IpxSocket sender;
    IpxSocket first;
    IpxSocket second;
    ASSERT_EQ(sender.open(0, m_a), IpxStatus::Ok);
    ASSERT_EQ(first.open(0x9010, m_b), IpxStatus::Ok);
    ASSERT_EQ(second.open(0x900F, m_b), IpxStatus::Ok);
    EXPECT_EQ(sender.localAddress().node, ipxNodeOfIpv4(kNodeA));
    EXPECT_EQ(sender.localAddress().network, kTestNetwork);

    // Sent in the opposite order to the opening of the sockets, so the socket number and not the
    // order must decide where each packet goes.
    ASSERT_EQ(sender.send(ipxAddressOf(kNodeB, 0x900F), octetsOf("to 900F")), IpxStatus::Ok);
    ASSERT_EQ(sender.send(ipxAddressOf(kNodeB, 0x9010), octetsOf("to 9010")), IpxStatus::Ok);

    IpxSocket::Received got;
    EXPECT_EQ(received(second, got), "to 900F");
    EXPECT_EQ(got.sender, sender.localAddress());
    EXPECT_EQ(got.packetType, kIpxPacketTypePep);
    EXPECT_EQ(received(first, got), "to 9010");
    // Each packet went to its own socket only.
    EXPECT_FALSE(first.waitReadable(kQuietBound));
    // No second wait is needed: the quiet time spent on the first socket has covered this one as
    // well.
    EXPECT_FALSE(second.waitReadable(0ms));
}

TEST_F(IpxSocketTest, SocketNumbersAreBoundOncePerNode)
{
    IpxSocket first;
    IpxSocket again;
    IpxSocket elsewhere;
    ASSERT_EQ(first.open(0x9010, m_a), IpxStatus::Ok);
    // The same number is refused on the same node, while the next line takes it on B: each node
    // has its own set of socket numbers.
    EXPECT_EQ(again.open(0x9010, m_a), IpxStatus::SocketInUse);
    EXPECT_EQ(elsewhere.open(0x9010, m_b), IpxStatus::Ok);

    IpxSocket free1;
    IpxSocket free2;
    // Opening with 0 asks for a free number, which has to be distinct for each socket and not
    // below kFirstFreeSocket.
    ASSERT_EQ(free1.open(0, m_a), IpxStatus::Ok);
    ASSERT_EQ(free2.open(0, m_a), IpxStatus::Ok);
    EXPECT_NE(free1.localAddress().socket, free2.localAddress().socket);
    EXPECT_GE(free1.localAddress().socket, IpxSocket::kFirstFreeSocket);

    first.close();
    // Reuses the object whose open was refused above, which shows both that close gives the number
    // back and that a refused open leaves the socket usable.
    EXPECT_EQ(again.open(0x9010, m_a), IpxStatus::Ok);
}

TEST_F(IpxSocketTest, BroadcastReachesEveryPeerAndNoOneWithoutPeers)
{
    std::shared_ptr<IpxTunnel> c = openIpxTestNode(kNodeC, m_port);
    ASSERT_TRUE(c);
    IpxSocket sender;
    IpxSocket atB;
    IpxSocket atC;
    ASSERT_EQ(sender.open(0, m_a), IpxStatus::Ok);
    ASSERT_EQ(atB.open(0x0452, m_b), IpxStatus::Ok);
    ASSERT_EQ(atC.open(0x0452, c), IpxStatus::Ok);

    ASSERT_EQ(sender.broadcast(0x0452, octetsOf("who is there")), IpxStatus::Ok);
    IpxSocket::Received got;
    EXPECT_EQ(received(atB, got), "who is there");
    EXPECT_EQ(received(atC, got), "who is there");

    // B names no peers: its broadcast goes nowhere, and says so.
    IpxSocket lonely;
    ASSERT_EQ(lonely.open(0, m_b), IpxStatus::Ok);
    EXPECT_EQ(lonely.broadcast(0x0452, octetsOf("anyone?")), IpxStatus::NoPeers);
}

TEST_F(IpxSocketTest, NoticeIsPostedOncePerPacketThroughTheTarget)
{
    constexpr std::uint32_t kMessage = 0xA01;
    IpxSocket sender;
    IpxSocket listener;
    PollNotificationTarget target;
    ASSERT_EQ(sender.open(0, m_a), IpxStatus::Ok);
    ASSERT_EQ(listener.open(0x9010, m_b), IpxStatus::Ok);
    ASSERT_TRUE(listener.watch(target, kMessage));

    // Both datagrams are sent before the first wait, so two packets that arrive close together
    // must still give two notices.
    for (const char* text : {"one", "two"}) {
        ASSERT_EQ(sender.send(listener.localAddress(), octetsOf(text)), IpxStatus::Ok);
    }
    std::vector<std::string> texts;
    // Waits long for the two expected notices, then briefly for a third. The loop ends when that
    // last wait finds nothing; a surplus notice would instead fail the receive inside the loop.
    while (auto message = target.waitMessage(texts.size() < 2 ? kArrivalBound : kQuietBound)) {
        EXPECT_EQ(message->message, kMessage);
        EXPECT_EQ(static_cast<int>(message->wParam), listener.noticeFd());
        std::array<std::uint8_t, 64> buffer{};
        IpxSocket::Received got;
        ASSERT_EQ(listener.receive(buffer, got), IpxStatus::Ok);
        texts.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.length));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
    listener.close();
    EXPECT_FALSE(target.isWatching(listener.noticeFd()));
}

TEST_F(IpxSocketTest, ReceiveRefusesWhatDoesNotFitAndGoesOn)
{
    IpxSocket sender;
    IpxSocket listener;
    ASSERT_EQ(sender.open(0, m_a), IpxStatus::Ok);
    ASSERT_EQ(listener.open(0x9010, m_b), IpxStatus::Ok);
    ASSERT_EQ(sender.send(listener.localAddress(), octetsOf("longer than four")), IpxStatus::Ok);
    ASSERT_EQ(sender.send(listener.localAddress(), octetsOf("ok")), IpxStatus::Ok);
    ASSERT_TRUE(listener.waitReadable(kArrivalBound));

    std::array<std::uint8_t, 4> small{};
    IpxSocket::Received got;
    EXPECT_EQ(listener.receive(small, got), IpxStatus::TooLarge);
    // On TooLarge the length tells what the datagram needed, 16 octets against a buffer of 4. The
    // datagram is used up all the same, since the next receive gets "ok".
    EXPECT_EQ(got.length, 16u);
    ASSERT_TRUE(listener.waitReadable(kArrivalBound));
    EXPECT_EQ(listener.receive(small, got), IpxStatus::Ok);
    EXPECT_EQ(got.length, 2u);
    EXPECT_EQ(listener.receive(small, got), IpxStatus::NothingWaiting);

    // One octet over the limit, the smallest size that send has to refuse.
    const std::vector<std::uint8_t> tooBig(kIpxMaxData + 1, 0x55);
    EXPECT_EQ(sender.send(listener.localAddress(), tooBig), IpxStatus::TooLarge);
    IpxAddress notANode = listener.localAddress();
    notANode.node = {0x00, 0xC0, 0xF0, 0x12, 0x34, 0x56};
    EXPECT_EQ(sender.send(notANode, octetsOf("x")), IpxStatus::Unreachable);
}

// Raw datagrams to B's tunnel port, each from a loopback address of its own.
struct RawCase {
    const char* name;
    Ipv4 from;                        // the UDP sender's address
    std::vector<std::uint8_t> bytes;  // the datagram
    const char* expected;             // what B's socket 0x9010 reads, or null for nothing
};

TEST_F(IpxSocketTest, OnlyPacketsFromTheirOwnNodeAndForThisNodeAreTaken)
{
    // This sender is written into the IPX header and is independent of the UDP address a case
    // sends from. The posing case lets the two differ.
    const IpxAddress fromA = ipxAddressOf(kNodeA, 0x5555);
    const IpxAddress toB = ipxAddressOf(kNodeB, 0x9010);
    IpxAddress otherNetwork = toB;
    otherNetwork.network = {0x11, 0x22, 0x33, 0x44};
    IpxAddress anyNetwork = toB;
    anyNetwork.network = {};
    IpxAddress otherNode = toB;
    otherNode.node = ipxNodeOfIpv4(kNodeC);

    std::vector<std::uint8_t> padded = ipxPacket(fromA, toB, octetsOf("padded"));
    // The three octets are added after the packet is built, so its length field still covers the
    // header and "padded" alone.
    padded.insert(padded.end(), {'X', 'Y', 'Z'});
    std::vector<std::uint8_t> overlong = ipxPacket(fromA, toB, octetsOf("overlong"));
    // Octets 2 and 3 hold the packet length, high octet first. Header and text make 30 + 8 = 38,
    // so the field now says 39 while the datagram has 38.
    overlong[3] = static_cast<std::uint8_t>(overlong[3] + 1);
    std::vector<std::uint8_t> underlong = ipxPacket(fromA, toB, octetsOf("short"));
    underlong[2] = 0;
    // One less than the 30 octets of an IPX header.
    underlong[3] = 29;
    std::vector<std::uint8_t> headerOnly = ipxPacket(fromA, toB, {});
    headerOnly.resize(20);

    const std::vector<RawCase> cases{
        {"a node's own packet", kNodeA, ipxPacket(fromA, toB, octetsOf("good")), "good"},
        {"a node posing as another", kStranger, ipxPacket(fromA, toB, octetsOf("forged")), nullptr},
        {"octets past the length field are padding", kNodeA, padded, "padded"},
        {"a length field past the datagram", kNodeA, overlong, nullptr},
        {"a length field shorter than a header", kNodeA, underlong, nullptr},
        {"shorter than a header", kNodeA, headerOnly, nullptr},
        {"another network", kNodeA, ipxPacket(fromA, otherNetwork, octetsOf("elsewhere")), nullptr},
        {"network 0 means this one", kNodeA, ipxPacket(fromA, anyNetwork, octetsOf("local")), "local"},
        {"another node", kNodeA, ipxPacket(fromA, otherNode, octetsOf("not mine")), nullptr},
    };

    IpxSocket listener;
    ASSERT_EQ(listener.open(0x9010, m_b), IpxStatus::Ok);
    for (const RawCase& rawCase : cases) {
        SCOPED_TRACE(rawCase.name);
        Socket raw = openUdpSocket();
        // The sender's port is never checked: only its address forms the node.
        ASSERT_EQ(bindSocket(raw, {rawCase.from, 0}), 0);
        // Read anew for each case, because the counter keeps growing across the cases that are
        // dropped.
        const std::uint64_t droppedBefore = m_b->droppedPackets();
        ASSERT_EQ(sendDatagram(raw.get(), {kNodeB, m_port}, rawCase.bytes), 0);
        IpxSocket::Received got;
        if (rawCase.expected != nullptr) {
            EXPECT_EQ(received(listener, got), rawCase.expected);
            EXPECT_EQ(got.sender, fromA);
        } else {
            // The quiet wait comes before the counter is read, which gives the node time to take
            // in the datagram and drop it. The counter then shows that it arrived and was refused,
            // not lost on the way.
            EXPECT_FALSE(listener.waitReadable(kQuietBound));
            EXPECT_EQ(m_b->droppedPackets(), droppedBefore + 1);
        }
    }
}

TEST(IpxTunnelTest, ASecondNodeOnTheSameAddressAndPortIsRefused)
{
    const std::uint16_t port = ipxTestPort();
    ASSERT_NE(port, 0);
    const std::shared_ptr<IpxTunnel> first = openIpxTestNode(kNodeA, port);
    ASSERT_TRUE(first);
    std::shared_ptr<IpxTunnel> second;
    EXPECT_EQ(IpxTunnel::open(ipxTestConfig(kNodeA, port), second), IpxStatus::TunnelUnavailable);
    EXPECT_EQ(IpxTunnel::open(ipxTestConfig({0, 0, 0, 0}, port), second), IpxStatus::NotConfigured);
}

TEST(IpxTunnelTest, TheProcessTunnelOpensOnFirstNeedAndOnlyWhenOn)
{
    const std::uint16_t port = ipxTestPort();
    ASSERT_NE(port, 0);
    IpxTunnelConfig config = ipxTestConfig(kNodeC, port);
    config.enabled = false;
    setIpxTunnelConfig(config);
    IpxSocket socket;
    // Opening without a tunnel argument uses the tunnel of the process, which takes its settings
    // from setIpxTunnelConfig. With enabled off the open is refused, and the same socket can try
    // again later.
    EXPECT_EQ(socket.open(0x9010), IpxStatus::NotConfigured);

    config.enabled = true;
    setIpxTunnelConfig(config);
    ASSERT_EQ(socket.open(0x9010), IpxStatus::Ok);
    EXPECT_EQ(socket.localAddress(), ipxAddressOf(kNodeC, 0x9010));
    // A new configuration leaves the open socket on its tunnel.
    setIpxTunnelConfig(IpxTunnelConfig{});
    EXPECT_TRUE(socket.isOpen());
    // Starts as Ok so that the NotConfigured below must have been written by the call. The default
    // configuration set above also leaves the process without a tunnel for tests that run later.
    IpxStatus status = IpxStatus::Ok;
    EXPECT_EQ(processIpxTunnel(status), nullptr);
    EXPECT_EQ(status, IpxStatus::NotConfigured);
}

}  // namespace
}  // namespace snmp
