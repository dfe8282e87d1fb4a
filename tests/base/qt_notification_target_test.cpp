// The Qt notification target on a real event loop and loopback sockets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/qt_notification_target.h"
#include "snmp/loopback_peer.h"

namespace vexmon {
namespace {

constexpr std::uint32_t kTrapMessage = 0xA01;
constexpr int kArrivalBoundMs = 5000;
// How long the loop runs to show that nothing further arrives.
constexpr int kQuietBoundMs = 200;

struct Delivered {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::string datagram;
};

class QtNotificationTargetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vexmon::test::ensureApplication(); }

    void SetUp() override
    {
        // The owner's answer to a socket message: read exactly one datagram, or
        // with m_readLater only note the message, as a wait does.
        m_target.setHandler([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            const bool fromSocket = lParam == QtNotificationTarget::kReadEvent;
            m_delivered.push_back({message, wParam, lParam, fromSocket && !m_readLater ? readOne() : ""});
        });
    }

    // Reads one datagram and tells the target, as the UDP transport does.
    std::string readOne()
    {
        std::uint16_t senderPort = 0;
        std::string datagram = m_listener.receive(senderPort, 0);
        m_target.socketRead(m_listener.fd());
        return datagram;
    }

    // Runs the event loop until `count` messages came or the bound passed.
    void runUntilDelivered(std::size_t count, int boundMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (m_delivered.size() < count && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    snmp::test::LoopbackPeer m_listener;
    snmp::test::LoopbackPeer m_sender;
    QtNotificationTarget m_target;
    std::vector<Delivered> m_delivered;
    bool m_readLater = false;
};

TEST_F(QtNotificationTargetTest, BurstOfDatagramsGivesOneMessageEach)
{
    ASSERT_TRUE(m_target.watchSocket(m_listener.fd(), kTrapMessage));
    const std::vector<std::string> burst{"one", "two", "three"};
    for (const std::string& text : burst) ASSERT_TRUE(m_sender.sendTo(m_listener.port(), text));

    runUntilDelivered(burst.size(), kArrivalBoundMs);
    runUntilDelivered(burst.size() + 1, kQuietBoundMs);
    ASSERT_EQ(m_delivered.size(), burst.size()) << "every message must have a datagram behind it";
    for (std::size_t i = 0; i < burst.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_delivered[i].message, kTrapMessage);
        EXPECT_EQ(m_delivered[i].wParam, static_cast<std::uintptr_t>(m_listener.fd()));
        EXPECT_EQ(m_delivered[i].datagram, burst[i]);
    }
}

// A handler that only notes the arrival leaves the datagram unread; the
// socket must stay quiet until the owner reads it, or a stale message would be
// taken for the answer to the next request.
TEST_F(QtNotificationTargetTest, NoStaleMessageAfterWaitThenRead)
{
    m_readLater = true;
    ASSERT_TRUE(m_target.watchSocket(m_listener.fd(), kTrapMessage));
    ASSERT_TRUE(m_sender.sendTo(m_listener.port(), "answer"));
    runUntilDelivered(1, kArrivalBoundMs);
    ASSERT_EQ(m_delivered.size(), 1u);
    runUntilDelivered(2, kQuietBoundMs);
    EXPECT_EQ(m_delivered.size(), 1u) << "the unread datagram was announced twice";

    EXPECT_EQ(readOne(), "answer");
    runUntilDelivered(2, kQuietBoundMs);
    EXPECT_EQ(m_delivered.size(), 1u) << "a message was left behind after the read";

    ASSERT_TRUE(m_sender.sendTo(m_listener.port(), "next"));
    runUntilDelivered(2, kArrivalBoundMs);
    ASSERT_EQ(m_delivered.size(), 2u) << "the socket was not heard again after the read";
    EXPECT_EQ(readOne(), "next");
}

TEST_F(QtNotificationTargetTest, PostedMessageCarriesItsParameters)
{
    m_target.postMessage(1031, 42, -7);
    runUntilDelivered(1, kArrivalBoundMs);
    ASSERT_EQ(m_delivered.size(), 1u);
    EXPECT_EQ(m_delivered[0].message, 1031u);
    EXPECT_EQ(m_delivered[0].wParam, 42u);
    EXPECT_EQ(m_delivered[0].lParam, -7);
}

TEST_F(QtNotificationTargetTest, MessagesOutsideTheUserEventRangeAreRefused)
{
    EXPECT_FALSE(m_target.watchSocket(m_listener.fd(), 999));
    EXPECT_FALSE(m_target.watchSocket(-1, kTrapMessage));
    m_target.postMessage(70000, 0, 0);
    runUntilDelivered(1, kQuietBoundMs);
    EXPECT_TRUE(m_delivered.empty());
}

TEST_F(QtNotificationTargetTest, UnwatchedSocketStaysQuiet)
{
    ASSERT_TRUE(m_target.watchSocket(m_listener.fd(), kTrapMessage));
    m_target.unwatchSocket(m_listener.fd());
    ASSERT_TRUE(m_sender.sendTo(m_listener.port(), "unheard"));
    runUntilDelivered(1, kQuietBoundMs);
    EXPECT_TRUE(m_delivered.empty());
}

}  // namespace
}  // namespace vexmon
