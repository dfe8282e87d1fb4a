// The socket helper shared by the UDP transport and discovery, on loopback.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/udp_socket.h"

namespace snmp {
namespace {

constexpr int kArrivalBoundMs = 5000;

// Waits without consuming anything, so a read must follow. poll gives 1 when the socket is ready,
// 0 when the bound passes and -1 on an error; the last two both come back as false.
bool awaitReadable(const Socket& socket)
{
    pollfd ready{socket.get(), POLLIN, 0};
    return ::poll(&ready, 1, kArrivalBoundMs) == 1;
}

class UdpSocketTest : public ::testing::Test {
protected:
    // Binding to port 0 lets the system choose a free port, which localPort then reads back for
    // the peers to send to. A failed ASSERT here keeps the test body from running on a
    // half-prepared socket.
    void SetUp() override
    {
        ASSERT_TRUE(m_socket.valid());
        ASSERT_TRUE(parseIpv4("127.0.0.1", m_loopback));
        ASSERT_EQ(bindSocket(m_socket, {m_loopback, 0}), 0);
        m_port = localPort(m_socket.get());
        ASSERT_NE(m_port, 0);
    }

    Socket m_socket = openUdpSocket();
    std::array<std::uint8_t, 4> m_loopback{};
    std::uint16_t m_port = 0;
    const test::LoopbackPeer m_peer;
};

TEST_F(UdpSocketTest, ReadTellsTheSenderAndRefusesWhatDoesNotFit)
{
    // Four octets of room sit exactly on the boundary: "12345" is one too long and "1234" just
    // fits.
    std::array<std::uint8_t, 4> buffer{};
    // With nothing sent yet, the read has to come back at once with Nothing instead of blocking.
    EXPECT_EQ(readDatagram(m_socket.get(), buffer).result, ReadResult::Nothing);

    ASSERT_TRUE(m_peer.sendTo(m_port, "12345"));
    ASSERT_TRUE(m_peer.sendTo(m_port, "1234"));
    ASSERT_TRUE(awaitReadable(m_socket));
    // The length reported is the 5 octets that were sent, not the 4 there was room for, and the
    // sender is filled in even though the datagram is refused.
    const ReadDatagram oversize = readDatagram(m_socket.get(), buffer);
    EXPECT_EQ(oversize.result, ReadResult::Oversize);
    EXPECT_EQ(oversize.length, 5u);
    EXPECT_EQ(addressText(oversize.sender), "127.0.0.1");
    EXPECT_EQ(oversize.sender.port, m_peer.port());

    // The first wait proved only that one datagram had come, so the second is waited for in its
    // own right.
    ASSERT_TRUE(awaitReadable(m_socket));
    const ReadDatagram fits = readDatagram(m_socket.get(), buffer);
    ASSERT_EQ(fits.result, ReadResult::Received) << "the oversized datagram went whole, not its first four octets";
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "1234");
    EXPECT_EQ(fits.sender.port, m_peer.port());
}

// More datagrams than one batch holds come out in the order sent, whatever
// their length; one too long for the room is read and refused in its place.
TEST_F(UdpSocketTest, BatchHandsOutEveryDatagramInOrderAcrossFills)
{
    // Datagram 70 is the odd one out: 9 octets of 'x' against 8 of room. The others carry their
    // own index as text, so both order and length can be checked, as when "9" is followed by the
    // longer "10".
    constexpr std::size_t kRoom = 8;
    constexpr int kSent = static_cast<int>(DatagramBatch::kCapacity) * 2 + 5;
    constexpr int kTooLong = 70;
    for (int i = 0; i < kSent; ++i) {
        ASSERT_TRUE(m_peer.sendTo(m_port, i == kTooLong ? std::string(kRoom + 1, 'x') : std::to_string(i)));
    }
    // All datagrams are sent before the first fill; the fill sizes expected below depend on the
    // whole burst being queued by then.
    ASSERT_TRUE(awaitReadable(m_socket));

    DatagramBatch batch(kRoom);
    std::array<std::uint8_t, kRoom> buffer{};
    EXPECT_EQ(batch.take(buffer).result, ReadResult::Nothing) << "a new batch holds nothing";
    std::vector<int> fills;
    for (int i = 0; i < kSent; ++i) {
        SCOPED_TRACE(i);
        // Filling only an empty batch makes waiting(), read before any take, the size of that one
        // fill.
        if (batch.empty()) {
            ASSERT_TRUE(batch.fill(m_socket.get()));
            fills.push_back(static_cast<int>(batch.waiting()));
        }
        const ReadDatagram read = batch.take(buffer);
        EXPECT_EQ(read.sender.port, m_peer.port());
        // The refused datagram still takes its turn, with its sender and its full length of 9. Its
        // content is not compared, hence the continue.
        if (i == kTooLong) {
            EXPECT_EQ(read.result, ReadResult::Oversize);
            EXPECT_EQ(read.length, kRoom + 1);
            continue;
        }
        ASSERT_EQ(read.result, ReadResult::Received);
        // The buffer is reused, so octets beyond read.length may be left from an earlier datagram;
        // only the first read.length are compared.
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.length)),
                  std::to_string(i));
    }
    constexpr int kFull = static_cast<int>(DatagramBatch::kCapacity);
    // Twice the capacity plus 5 datagrams need two full fills and one of 5. The oversized one
    // counts like the rest, since it occupies a place in its batch.
    EXPECT_EQ(fills, (std::vector<int>{kFull, kFull, 5}));
    // A fill that finds no datagram returns false, which is what ends the drain loop in the next
    // test.
    EXPECT_FALSE(batch.fill(m_socket.get())) << "the socket is empty";
    EXPECT_EQ(batch.systemDrops(), 0U);
}

// A queue too small for a burst drops its tail; the datagram read after the
// drops tells how many there were.
TEST_F(UdpSocketTest, BatchCountsWhatTheSystemDropped)
{
    // Counting is switched on before the burst, so that the drops it causes are seen.
    ASSERT_EQ(enableDropCount(m_socket), 0);
    // The smallest queue the kernel allows holds a handful of datagrams.
    const int granted = requestReceiveBuffer(m_socket, 1);
    ASSERT_GT(granted, 0);
    constexpr int kSent = 400;
    // Nothing is read while the 400 are sent, so the queue must overflow. Each send still
    // succeeds, because UDP does not tell a sender that the receiver dropped its datagram.
    for (int i = 0; i < kSent; ++i) ASSERT_TRUE(m_peer.sendTo(m_port, "burst"));
    DatagramBatch batch(16);
    std::array<std::uint8_t, 16> buffer{};
    int received = 0;
    // The inner loop empties the batch until take gives something other than Received; the outer
    // one ends when fill finds the socket empty. "burst" is 5 octets in 16 of room, so no datagram
    // is refused for its size.
    while (batch.fill(m_socket.get())) {
        while (batch.take(buffer).result == ReadResult::Received) ++received;
    }
    // Both bounds are needed: with none received there is nothing to judge, and with all 400
    // received there were no drops to count.
    ASSERT_GT(received, 0);
    ASSERT_LT(received, kSent) << "the queue of " << granted << " octets held the whole burst";
    EXPECT_EQ(batch.systemDrops(), 0U) << "no datagram read was queued after a drop";

    // The queue has been drained, so this datagram finds room and is the first one queued after
    // the drops.
    ASSERT_TRUE(m_peer.sendTo(m_port, "after"));
    ASSERT_TRUE(awaitReadable(m_socket));
    ASSERT_TRUE(batch.fill(m_socket.get()));
    // If 6 of the 400 had been received, the count carried by "after" would be 394.
    EXPECT_EQ(batch.systemDrops(), static_cast<std::uint64_t>(kSent - received));

    // A new socket counts from nothing, on top of what was counted.
    batch.reset();
    // "after" was filled but never taken, so an empty batch here shows that reset throws away what
    // waits while keeping the drop total.
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(batch.systemDrops(), static_cast<std::uint64_t>(kSent - received));
}

// The opposite direction: the fixture's socket sends and the peer receives. The sender's port must
// be the bound one, or an answer would not find its way back to this socket.
TEST_F(UdpSocketTest, SendReachesTheAddressAndPort)
{
    const std::string request = "discover";
    // The span only views the string's octets, so request has to outlive the send.
    const std::span octets(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    ASSERT_EQ(sendDatagram(m_socket.get(), {m_loopback, m_peer.port()}, octets), 0);
    std::uint16_t senderPort = 0;
    EXPECT_EQ(m_peer.receive(senderPort), request);
    EXPECT_EQ(senderPort, m_port);
}

TEST(UdpSocketAddressTest, DottedTextBothWays)
{
    std::array<std::uint8_t, 4> address{};
    ASSERT_TRUE(parseIpv4("192.0.2.255", address));
    EXPECT_EQ(address, (std::array<std::uint8_t, 4>{192, 0, 2, 255}));
    EXPECT_EQ(dottedIpv4(address), "192.0.2.255");
    for (const char* bad : {"192.0.2", "192.0.2.256", "host", ""}) {
        EXPECT_FALSE(parseIpv4(bad, address)) << bad;
    }
    EXPECT_FALSE(parseIpv4(nullptr, address));
}

TEST(UdpSocketAddressTest, EitherFamilyToItsStandardText)
{
    // A row with family 0 has no standard text; the loop moves on before reading that field.
    struct Case {
        const char* text;
        int family;  // 0: not an address
        const char* standard;
    };
    // IPv4-mapped IPv6 texts must come out as plain IPv4, in hexadecimal too: C000:0207 is C0 00
    // 02 07, or 192.0.2.7. In 2001:DB8:0:0:1:0:0:1 two runs of zeros are equally long, and the
    // first is the one shortened to "::".
    const Case cases[] = {
        {"192.0.2.7", AF_INET, "192.0.2.7"},
        {"0.9.10.99", AF_INET, "0.9.10.99"},
        {"100.199.200.255", AF_INET, "100.199.200.255"},
        {"::ffff:192.0.2.7", AF_INET, "192.0.2.7"},
        {"::FFFF:C000:0207", AF_INET, "192.0.2.7"},
        {"::1", AF_INET6, "::1"},
        {"0:0:0:0:0:0:0:1", AF_INET6, "::1"},
        {"2001:DB8:0:0:1:0:0:1", AF_INET6, "2001:db8::1:0:0:1"},
        {"2001:db8:0:0:0:0:2:1", AF_INET6, "2001:db8::2:1"},
        {"1111:2222:3333:4444:5555:6666:7777:8888", AF_INET6, "1111:2222:3333:4444:5555:6666:7777:8888"},
        {"::", AF_INET6, "::"},
        {"2001:db8::g", 0, nullptr},
        {"2001:db8:::1", 0, nullptr},
        {"[::1]", 0, nullptr},
        {"host", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IpEndpoint endpoint;
        // Set before parsing, so the check below can show that parseIpAddress writes the address
        // and family but not the port.
        endpoint.port = 162;
        ASSERT_EQ(parseIpAddress(c.text, endpoint), c.family != 0);
        if (c.family == 0) continue;
        EXPECT_EQ(endpoint.family, c.family);
        EXPECT_EQ(endpoint.port, 162) << "the port is left as it was";
        EXPECT_EQ(addressText(endpoint), c.standard);
    }
    IpEndpoint endpoint;
    EXPECT_FALSE(parseIpAddress(nullptr, endpoint));
}

// A socket on "::" takes both families and tells an IPv4 sender as IPv4; one on
// "::1" takes only IPv6. Read one at a time and in batches alike.
TEST(UdpSocketIpv6Test, DualStackSocketTellsEachSenderInItsFamily)
{
    if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << test::kNoIpv6;
    IpEndpoint any;
    ASSERT_TRUE(parseIpAddress("::", any));
    Socket dual = openUdpSocket(AF_INET6);
    ASSERT_EQ(bindSocket(dual, any), 0);
    // Holds ::1 together with the port the system gave the dual-stack socket, so the IPv6 peer can
    // send to it.
    IpEndpoint to;
    ASSERT_TRUE(parseIpAddress("::1", to));
    to.port = localPort(dual.get());
    IpEndpoint loopback4;
    ASSERT_TRUE(parseIpAddress("127.0.0.1", loopback4));
    loopback4.port = to.port;

    const test::LoopbackPeer ipv4Peer;
    Socket ipv6Peer = openUdpSocket(AF_INET6);
    // Binding the IPv6 peer fixes its port before it sends, so the expected sender text can be
    // built from it.
    ASSERT_EQ(bindSocket(ipv6Peer, IpEndpoint{AF_INET6, to.address, 0}), 0);
    const std::uint16_t ipv6PeerPort = localPort(ipv6Peer.get());
    const std::array<std::uint8_t, 2> octets{'h', 'i'};
    // Both passes share the same sockets, so each must read exactly its two datagrams; one left
    // over would show up among the next pass's senders.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        ASSERT_TRUE(ipv4Peer.sendTo(to.port, "v4"));
        ASSERT_EQ(sendDatagram(ipv6Peer.get(), AF_INET6, to, octets), 0);
        ASSERT_TRUE(awaitReadable(dual));
        std::array<std::uint8_t, 8> buffer{};
        DatagramBatch batch(buffer.size());
        std::vector<std::string> senders;
        for (int i = 0; i < 2; ++i) {
            // One fill may bring both datagrams or only the first, so the batch is refilled only
            // once it is empty.
            if (batched && batch.empty()) {
                ASSERT_TRUE(awaitReadable(dual));
                ASSERT_TRUE(batch.fill(dual.get()));
            }
            if (!batched) {
                ASSERT_TRUE(awaitReadable(dual));
            }
            const ReadDatagram read = batched ? batch.take(buffer) : readDatagram(dual.get(), buffer);
            ASSERT_EQ(read.result, ReadResult::Received);
            // The family is part of the text, so an IPv4 sender reported in its mapped IPv6 form
            // would not match.
            senders.push_back(addressText(read.sender) + " " + std::to_string(read.sender.port) + " " +
                              (read.sender.family == AF_INET6 ? "6" : "4"));
        }
        std::sort(senders.begin(), senders.end());
        EXPECT_EQ(senders, (std::vector<std::string>{"127.0.0.1 " + std::to_string(ipv4Peer.port()) + " 4",
                                                     "::1 " + std::to_string(ipv6PeerPort) + " 6"}));
    }

    // An IPv4 peer is reached from the dual-stack socket by its mapped address.
    ASSERT_EQ(sendDatagram(dual.get(), AF_INET6, IpEndpoint{AF_INET, loopback4.address, ipv4Peer.port()}, octets), 0);
    std::uint16_t from = 0;
    EXPECT_EQ(ipv4Peer.receive(from), "hi");
    // The datagram leaves from the dual-stack socket's own port, even though it goes to an IPv4
    // peer.
    EXPECT_EQ(from, to.port);
    // An IPv4 socket reaches no IPv6 peer.
    EXPECT_EQ(sendDatagram(ipv4Peer.fd(), AF_INET, to, octets), EAFNOSUPPORT);

    Socket only6 = openUdpSocket(AF_INET6);
    ASSERT_EQ(bindSocket(only6, IpEndpoint{AF_INET6, to.address, 0}), 0);
    ASSERT_TRUE(ipv4Peer.sendTo(localPort(only6.get()), "v4"));
    std::array<std::uint8_t, 8> buffer{};
    pollfd ready{only6.get(), POLLIN, 0};
    // That nothing arrives can only be watched for a limited time: poll returns 0 when 200 ms pass
    // in silence.
    EXPECT_EQ(::poll(&ready, 1, 200), 0) << "an IPv4 datagram reached a socket on ::1";
    EXPECT_EQ(readDatagram(only6.get(), buffer).result, ReadResult::Nothing);
}

}  // namespace
}  // namespace snmp
