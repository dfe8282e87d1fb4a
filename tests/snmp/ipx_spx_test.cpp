// SPX between two loopback nodes, directly and through a relay that loses and
// reorders packets: messages arrive once and in order, or the connection fails
// cleanly.
#include <poll.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "snmp/ipx_test_nodes.h"
#include "snmp/poll_notification_target.h"
#include "snmp/spx_connection.h"

namespace snmp {
namespace {

using namespace std::chrono_literals;
using namespace snmp::test;

constexpr auto kArrivalBound = 3000ms;
constexpr std::uint16_t kService = 0x400B;

std::vector<std::uint8_t> octetsOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The next message of a connection as text, waiting up to `bound`; the status
// of the receive otherwise.
std::string nextMessage(SpxConnection& connection, std::chrono::milliseconds bound = kArrivalBound)
{
    std::array<std::uint8_t, kSpxMaxData> buffer{};
    std::size_t length = 0;
    IpxStatus status = connection.receive(buffer, length);
    if (status == IpxStatus::NothingWaiting && connection.waitReadable(bound)) {
        status = connection.receive(buffer, length);
    }
    if (status != IpxStatus::Ok) return std::string("(") + ipxStatusName(status) + ")";
    return {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)};
}

// Stands between nodes A and B: A reaches B's node at the relay's port, B
// reaches A's at the other, and the relay passes each datagram on from the
// right address (so the node check holds) unless its policy loses or delays it.
class LossyRelay {
public:
    struct Policy {
        double loss = 0;       // chance that a datagram is lost
        bool reorder = false;  // every other datagram waits for the one after it
        int passFirst = -1;    // >= 0: after this many datagrams in all, lose every one
        int loseNumber = -1;   // >= 0: lose the datagram with this number (from 0, both ways)
    };

    LossyRelay(std::uint16_t tunnelPort, Policy policy) : m_tunnelPort(tunnelPort), m_policy(policy)
    {
        m_towardB = openUdpSocket();
        m_towardA = openUdpSocket();
        m_ok = bindSocket(m_towardB, {kNodeB, 0}) == 0 && bindSocket(m_towardA, {kNodeA, 0}) == 0;
        if (m_ok) m_thread = std::thread([this] { run(); });
    }
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;
    ~LossyRelay()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    bool ok() const { return m_ok; }
    // The peers each node names so that its packets to the other pass the relay.
    IpxPeer peerForA() const { return {kNodeB, localPort(m_towardB.get())}; }
    IpxPeer peerForB() const { return {kNodeA, localPort(m_towardA.get())}; }
    int lost() const { return m_lost; }

private:
    struct Held {
        int fromFd;
        Ipv4Endpoint to;
        std::vector<std::uint8_t> octets;
    };

    void run()
    {
        std::minstd_rand random(20261215);
        std::uniform_real_distribution<double> chance(0, 1);
        std::optional<Held> held;
        int number = 0;
        while (!m_stop) {
            pollfd watched[2] = {{m_towardB.get(), POLLIN, 0}, {m_towardA.get(), POLLIN, 0}};
            if (::poll(watched, 2, 10) <= 0) {
                if (held) forward(*std::exchange(held, std::nullopt));
                continue;
            }
            for (int side = 0; side < 2; ++side) {
                if ((watched[side].revents & POLLIN) == 0) continue;
                std::array<std::uint8_t, 2048> buffer{};
                const ReadDatagram read = readDatagram(watched[side].fd, buffer);
                if (read.result != ReadResult::Received) continue;
                // From A (arriving at B's address) goes on from A's address, and back.
                Held packet{side == 0 ? m_towardA.get() : m_towardB.get(),
                            {side == 0 ? kNodeB : kNodeA, m_tunnelPort},
                            {buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.length)}};
                const int current = number++;
                const bool beyond = m_policy.passFirst >= 0 && current >= m_policy.passFirst;
                if (beyond || current == m_policy.loseNumber || chance(random) < m_policy.loss) {
                    ++m_lost;
                    continue;
                }
                if (m_policy.reorder && !held) {
                    held = std::move(packet);
                    continue;
                }
                forward(packet);
                if (held) forward(*std::exchange(held, std::nullopt));
            }
        }
    }

    static void forward(const Held& packet) { sendDatagram(packet.fromFd, packet.to, packet.octets); }

    std::uint16_t m_tunnelPort;
    Policy m_policy;
    Socket m_towardB;
    Socket m_towardA;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_lost{0};
    std::thread m_thread;
};

class SpxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = ipxTestPort();
        ASSERT_NE(m_port, 0);
    }
    // Nodes A and B, directly or through a relay.
    void openNodes(const LossyRelay* relay = nullptr)
    {
        m_a = openIpxTestNode(kNodeA, m_port, relay ? std::vector{relay->peerForA()} : std::vector<IpxPeer>{});
        m_b = openIpxTestNode(kNodeB, m_port, relay ? std::vector{relay->peerForB()} : std::vector<IpxPeer>{});
        ASSERT_TRUE(m_a && m_b);
        ASSERT_EQ(m_listener.listen(kService, m_b), IpxStatus::Ok);
    }
    // A connects to B's service; B accepts.
    void connect()
    {
        ASSERT_EQ(m_client.connect(ipxAddressOf(kNodeB, kService), 5s, m_a), IpxStatus::Ok);
        ASSERT_EQ(m_client.waitConnected(kArrivalBound), IpxStatus::Ok);
        ASSERT_TRUE(m_listener.waitReadable(kArrivalBound));
        ASSERT_EQ(m_listener.accept(m_server), IpxStatus::Ok);
    }

    std::uint16_t m_port = 0;
    std::shared_ptr<IpxTunnel> m_a;
    std::shared_ptr<IpxTunnel> m_b;
    SpxListener m_listener;
    SpxConnection m_client;
    SpxConnection m_server;
};

TEST_F(SpxTest, ConnectionCarriesMessagesBothWaysAndEndsAtAClose)
{
    openNodes();
    connect();
    EXPECT_EQ(m_client.remoteAddress(), ipxAddressOf(kNodeB, kService));
    EXPECT_EQ(m_server.remoteAddress(), m_client.localAddress());
    EXPECT_EQ(m_server.state(), SpxState::Open);

    ASSERT_EQ(m_client.send(octetsOf("request")), IpxStatus::Ok);
    EXPECT_EQ(nextMessage(m_server), "request");
    ASSERT_EQ(m_server.send(octetsOf("answer one")), IpxStatus::Ok);
    ASSERT_EQ(m_server.send(octetsOf("answer two")), IpxStatus::Ok);
    EXPECT_EQ(nextMessage(m_client), "answer one");
    EXPECT_EQ(nextMessage(m_client), "answer two");

    const std::vector<std::uint8_t> oversize(kSpxMaxData + 1, 0);
    EXPECT_EQ(m_client.send(oversize), IpxStatus::TooLarge);

    // The server's last message is acknowledged before it closes, so it is
    // read before the close is seen.
    ASSERT_EQ(m_server.send(octetsOf("goodbye")), IpxStatus::Ok);
    for (int wait = 0; wait < 100 && !m_server.allAcknowledged(); ++wait) std::this_thread::sleep_for(10ms);
    m_server.close();
    EXPECT_EQ(nextMessage(m_client), "goodbye");
    EXPECT_EQ(nextMessage(m_client), "(connection closed)");
    EXPECT_EQ(m_client.state(), SpxState::Closed);
    EXPECT_EQ(m_client.send(octetsOf("too late")), IpxStatus::Closed);
}

TEST_F(SpxTest, ConnectCompletesWithANoticeThroughTheTarget)
{
    constexpr std::uint32_t kMessage = 0x401;
    openNodes();
    PollNotificationTarget target;
    ASSERT_EQ(m_client.connect(ipxAddressOf(kNodeB, kService), 5s, m_a), IpxStatus::Ok);
    ASSERT_TRUE(m_client.watch(target, kMessage));
    const auto notice = target.waitMessage(kArrivalBound);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, kMessage);
    EXPECT_EQ(m_client.state(), SpxState::Open);
    // Reading the state took the notice: nothing more until something happens.
    EXPECT_FALSE(target.waitMessage(100ms));
    m_client.unwatch();
}

struct FailedConnectCase {
    const char* name;
    bool listenerAtB;  // B's node exists but listens on another socket
    IpxStatus expected;
};

class SpxConnectFailureTest : public SpxTest, public ::testing::WithParamInterface<FailedConnectCase> {};

TEST_P(SpxConnectFailureTest, ConnectFailsAndNeverCountsAsOpen)
{
    const FailedConnectCase& failure = GetParam();
    openNodes();
    // Socket 0x4444 has no listener at B; kStranger has no node at all.
    const IpxAddress target = failure.listenerAtB ? ipxAddressOf(kNodeB, 0x4444) : ipxAddressOf(kStranger, kService);
    ASSERT_EQ(m_client.connect(target, 300ms, m_a), IpxStatus::Ok);
    EXPECT_EQ(m_client.waitConnected(kArrivalBound), failure.expected);
    EXPECT_EQ(m_client.state(), SpxState::Failed);
    EXPECT_EQ(m_client.failure(), failure.expected);
    EXPECT_EQ(m_client.send(octetsOf("x")), failure.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpxConnectFailureTest,
                         ::testing::Values(FailedConnectCase{"Refused", true, IpxStatus::Refused},
                                           FailedConnectCase{"TimedOut", false, IpxStatus::TimedOut}),
                         [](const auto& param) { return std::string(param.param.name); });

struct RelayCase {
    const char* name;
    LossyRelay::Policy policy;
};

class SpxRelayTest : public SpxTest, public ::testing::WithParamInterface<RelayCase> {};

// A sends numbered messages, B echoes each; both sides must see every
// message once and in order whatever the relay does to the packets.
TEST_P(SpxRelayTest, MessagesArriveOnceAndInOrder)
{
    constexpr int kMessages = 150;
    LossyRelay relay(m_port, GetParam().policy);
    ASSERT_TRUE(relay.ok());
    openNodes(&relay);
    connect();

    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(m_client.send(octetsOf("message " + std::to_string(i))), IpxStatus::Ok);

    int echoed = 0;
    int answered = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (answered < kMessages && std::chrono::steady_clock::now() < deadline) {
        std::array<std::uint8_t, kSpxMaxData> buffer{};
        std::size_t length = 0;
        while (m_server.receive(buffer, length) == IpxStatus::Ok) {
            const std::string text(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
            ASSERT_EQ(text, "message " + std::to_string(echoed));
            ++echoed;
            ASSERT_EQ(m_server.send(octetsOf("echo " + text)), IpxStatus::Ok);
        }
        while (m_client.receive(buffer, length) == IpxStatus::Ok) {
            const std::string text(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
            ASSERT_EQ(text, "echo message " + std::to_string(answered));
            ++answered;
        }
        m_client.waitReadable(5ms);
    }
    EXPECT_EQ(echoed, kMessages);
    EXPECT_EQ(answered, kMessages);
    EXPECT_EQ(m_client.state(), SpxState::Open);
    EXPECT_EQ(m_server.state(), SpxState::Open);
    if (GetParam().policy.loss > 0) {
        EXPECT_GT(relay.lost(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpxRelayTest,
                         ::testing::Values(RelayCase{"Clean", {}}, RelayCase{"Lossy", {.loss = 0.25}},
                                           RelayCase{"Reordered", {.reorder = true}},
                                           RelayCase{"LossyAndReordered", {.loss = 0.2, .reorder = true}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SpxTest, ALostAcknowledgementOfTheRequestMakesNoSecondConnection)
{
    // Datagram 0 is A's request, 1 B's acknowledgement: A asks again.
    LossyRelay relay(m_port, {.loseNumber = 1});
    ASSERT_TRUE(relay.ok());
    openNodes(&relay);
    connect();
    EXPECT_EQ(relay.lost(), 1);
    SpxConnection second;
    EXPECT_FALSE(m_listener.waitReadable(200ms));
    EXPECT_EQ(m_listener.accept(second), IpxStatus::NothingWaiting);
    ASSERT_EQ(m_client.send(octetsOf("still one connection")), IpxStatus::Ok);
    EXPECT_EQ(nextMessage(m_server), "still one connection");
}

TEST_F(SpxTest, APeerThatFallsSilentFailsTheConnectionCleanly)
{
    // The request and its acknowledgement pass; nothing after them does.
    LossyRelay relay(m_port, {.passFirst = 2});
    ASSERT_TRUE(relay.ok());
    openNodes(&relay);
    connect();
    ASSERT_EQ(m_client.send(octetsOf("into the void")), IpxStatus::Ok);
    // 10 resends 40 ms apart, then the connection fails.
    EXPECT_EQ(nextMessage(m_client, 5000ms), "(timed out)");
    EXPECT_EQ(m_client.state(), SpxState::Failed);
    EXPECT_EQ(m_client.failure(), IpxStatus::TimedOut);
    EXPECT_EQ(m_client.send(octetsOf("again")), IpxStatus::TimedOut);
    EXPECT_EQ(nextMessage(m_server, 100ms), "(nothing waiting)");
}

TEST_F(SpxTest, APacketForAConnectionThatIsGoneIsAnsweredWithItsEnd)
{
    // Datagram 2 is A's close: lost, so B still believes in the connection
    // until its next packet is answered by A's node.
    LossyRelay relay(m_port, {.loseNumber = 2});
    ASSERT_TRUE(relay.ok());
    openNodes(&relay);
    connect();
    m_client.close();
    EXPECT_EQ(m_server.state(), SpxState::Open);
    ASSERT_EQ(m_server.send(octetsOf("anyone?")), IpxStatus::Ok);
    EXPECT_EQ(nextMessage(m_server), "(connection closed)");
    EXPECT_EQ(m_server.state(), SpxState::Closed);
}

TEST_F(SpxTest, ClosingTheListenerEndsConnectionsNotYetAccepted)
{
    openNodes();
    ASSERT_EQ(m_client.connect(ipxAddressOf(kNodeB, kService), 5s, m_a), IpxStatus::Ok);
    ASSERT_EQ(m_client.waitConnected(kArrivalBound), IpxStatus::Ok);
    ASSERT_TRUE(m_listener.waitReadable(kArrivalBound));
    m_listener.close();
    EXPECT_EQ(nextMessage(m_client), "(connection closed)");
    // With no listener left, a new request is refused.
    SpxConnection again;
    ASSERT_EQ(again.connect(ipxAddressOf(kNodeB, kService), 2s, m_a), IpxStatus::Ok);
    EXPECT_EQ(again.waitConnected(kArrivalBound), IpxStatus::Refused);
}

}  // namespace
}  // namespace snmp
