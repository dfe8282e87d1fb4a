// The socket helper shared by the UDP transport and discovery, on loopback.
#include <poll.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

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
