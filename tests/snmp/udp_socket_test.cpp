// The socket helper shared by the UDP transport and discovery, on loopback.
#include <poll.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "snmp/loopback_peer.h"
#include "snmp/udp_socket.h"

namespace snmp {
namespace {

constexpr int kArrivalBoundMs = 5000;

bool awaitReadable(const Socket& socket)
{
    pollfd ready{socket.get(), POLLIN, 0};
    return ::poll(&ready, 1, kArrivalBoundMs) == 1;
}

class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_socket.valid());
        ASSERT_TRUE(parseIpv4("127.0.0.1", m_loopback));
        ASSERT_EQ(bindSocket(m_socket, {m_loopback, 0}), 0);
        m_port = localPort(m_socket.get());
        ASSERT_NE(m_port, 0);
    }

    Socket m_socket = Socket::udp();
    std::array<std::uint8_t, 4> m_loopback{};
    std::uint16_t m_port = 0;
    const test::LoopbackPeer m_peer;
};

TEST_F(UdpSocketTest, ReadTellsTheSenderAndRefusesWhatDoesNotFit)
{
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(readDatagram(m_socket.get(), buffer).result, ReadResult::Nothing);

    ASSERT_TRUE(m_peer.sendTo(m_port, "12345"));
    ASSERT_TRUE(m_peer.sendTo(m_port, "1234"));
    ASSERT_TRUE(awaitReadable(m_socket));
    const ReadDatagram oversize = readDatagram(m_socket.get(), buffer);
    EXPECT_EQ(oversize.result, ReadResult::Oversize);
    EXPECT_EQ(oversize.length, 5u);
    EXPECT_EQ(dottedIpv4(oversize.sender.address), "127.0.0.1");
    EXPECT_EQ(oversize.sender.port, m_peer.port());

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
    constexpr std::size_t kRoom = 8;
    constexpr int kSent = static_cast<int>(DatagramBatch::kCapacity) * 2 + 5;
    constexpr int kTooLong = 70;
    for (int i = 0; i < kSent; ++i) {
        ASSERT_TRUE(m_peer.sendTo(m_port, i == kTooLong ? std::string(kRoom + 1, 'x') : std::to_string(i)));
    }
    ASSERT_TRUE(awaitReadable(m_socket));

    DatagramBatch batch(kRoom);
    std::array<std::uint8_t, kRoom> buffer{};
    EXPECT_EQ(batch.take(buffer).result, ReadResult::Nothing) << "a new batch holds nothing";
    std::vector<int> fills;
    for (int i = 0; i < kSent; ++i) {
        SCOPED_TRACE(i);
        if (batch.empty()) {
            ASSERT_TRUE(batch.fill(m_socket.get()));
            fills.push_back(static_cast<int>(batch.waiting()));
        }
        const ReadDatagram read = batch.take(buffer);
        EXPECT_EQ(read.sender.port, m_peer.port());
        if (i == kTooLong) {
            EXPECT_EQ(read.result, ReadResult::Oversize);
            EXPECT_EQ(read.length, kRoom + 1);
            continue;
        }
        ASSERT_EQ(read.result, ReadResult::Received);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.length)),
                  std::to_string(i));
    }
    constexpr int kFull = static_cast<int>(DatagramBatch::kCapacity);
    EXPECT_EQ(fills, (std::vector<int>{kFull, kFull, 5}));
    EXPECT_FALSE(batch.fill(m_socket.get())) << "the socket is empty";
    EXPECT_EQ(batch.systemDrops(), 0U);
}

// A queue too small for a burst drops its tail; the datagram read after the
// drops tells how many there were.
TEST_F(UdpSocketTest, BatchCountsWhatTheSystemDropped)
{
    ASSERT_EQ(enableDropCount(m_socket), 0);
    // The smallest queue the kernel allows holds a handful of datagrams.
    const int granted = requestReceiveBuffer(m_socket, 1);
    ASSERT_GT(granted, 0);
    constexpr int kSent = 400;
    for (int i = 0; i < kSent; ++i) ASSERT_TRUE(m_peer.sendTo(m_port, "burst"));
    DatagramBatch batch(16);
    std::array<std::uint8_t, 16> buffer{};
    int received = 0;
    while (batch.fill(m_socket.get())) {
        while (batch.take(buffer).result == ReadResult::Received) ++received;
    }
    ASSERT_GT(received, 0);
    ASSERT_LT(received, kSent) << "the queue of " << granted << " octets held the whole burst";
    EXPECT_EQ(batch.systemDrops(), 0U) << "no datagram read was queued after a drop";

    ASSERT_TRUE(m_peer.sendTo(m_port, "after"));
    ASSERT_TRUE(awaitReadable(m_socket));
    ASSERT_TRUE(batch.fill(m_socket.get()));
    EXPECT_EQ(batch.systemDrops(), static_cast<std::uint64_t>(kSent - received));

    // A new socket counts from nothing, on top of what was counted.
    batch.reset();
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(batch.systemDrops(), static_cast<std::uint64_t>(kSent - received));
}

TEST_F(UdpSocketTest, SendReachesTheAddressAndPort)
{
    const std::string request = "discover";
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

}  // namespace
}  // namespace snmp
