// The Qt notification target on a real event loop and loopback sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>
#include <vector>

#include "app/qt_notification_target.h"

namespace vexmon {
namespace {

constexpr std::uint32_t kTrapMessage = 0xA01;
constexpr int kArrivalBoundMs = 5000;
// How long the loop runs to show that nothing further arrives.
constexpr int kQuietBoundMs = 200;

// A loopback UDP socket bound to an ephemeral port, receiving without waiting.
class LoopbackSocket {
public:
    LoopbackSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local = address(0);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = local.sin_port;
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    ~LoopbackSocket() { ::close(fd_); }

    int fd() const { return fd_; }

    void sendTo(const LoopbackSocket& to, const std::string& text) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = to.port_;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    // One datagram, or "(nothing)" when none waits.
    std::string readOne() const
    {
        char buffer[512];
        const ssize_t length = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        return length < 0 ? "(nothing)" : std::string(buffer, static_cast<std::size_t>(length));
    }

private:
    static sockaddr_in address(in_port_t port)
    {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_port = port;
        result.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return result;
    }

    int fd_;
    in_port_t port_ = 0;
};

struct Delivered {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::string datagram;
};

class QtNotificationTargetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "qt_notification_target_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    void SetUp() override
    {
        // The owner's answer to a socket message: read exactly one datagram, or
        // with readLater_ only note the message, as a wait does.
        target_.setHandler([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            const bool fromSocket = lParam == QtNotificationTarget::kReadEvent;
            delivered_.push_back({message, wParam, lParam, fromSocket && !readLater_ ? readOne() : ""});
        });
    }

    // Reads one datagram and tells the target, as the UDP transport does.
    std::string readOne()
    {
        std::string datagram = listener_.readOne();
        target_.socketRead(listener_.fd());
        return datagram;
    }

    // Runs the event loop until `count` messages came or the bound passed.
    void runUntilDelivered(std::size_t count, int boundMs)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (delivered_.size() < count && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    LoopbackSocket listener_;
    LoopbackSocket sender_;
    QtNotificationTarget target_;
    std::vector<Delivered> delivered_;
    bool readLater_ = false;
};

TEST_F(QtNotificationTargetTest, BurstOfDatagramsGivesOneMessageEach)
{
    ASSERT_TRUE(target_.watchSocket(listener_.fd(), kTrapMessage));
    const std::vector<std::string> burst{"one", "two", "three"};
    for (const std::string& text : burst) sender_.sendTo(listener_, text);

    runUntilDelivered(burst.size(), kArrivalBoundMs);
    runUntilDelivered(burst.size() + 1, kQuietBoundMs);
    ASSERT_EQ(delivered_.size(), burst.size()) << "every message must have a datagram behind it";
    for (std::size_t i = 0; i < burst.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delivered_[i].message, kTrapMessage);
        EXPECT_EQ(delivered_[i].wParam, static_cast<std::uintptr_t>(listener_.fd()));
        EXPECT_EQ(delivered_[i].datagram, burst[i]);
    }
}

// A handler that only notes the arrival leaves the datagram unread; the
// socket must stay quiet until the owner reads it, or a stale message would be
// taken for the answer to the next request.
TEST_F(QtNotificationTargetTest, NoStaleMessageAfterWaitThenRead)
{
    readLater_ = true;
    ASSERT_TRUE(target_.watchSocket(listener_.fd(), kTrapMessage));
    sender_.sendTo(listener_, "answer");
    runUntilDelivered(1, kArrivalBoundMs);
    ASSERT_EQ(delivered_.size(), 1u);
    runUntilDelivered(2, kQuietBoundMs);
    EXPECT_EQ(delivered_.size(), 1u) << "the unread datagram was announced twice";

    EXPECT_EQ(readOne(), "answer");
    runUntilDelivered(2, kQuietBoundMs);
    EXPECT_EQ(delivered_.size(), 1u) << "a message was left behind after the read";

    sender_.sendTo(listener_, "next");
    runUntilDelivered(2, kArrivalBoundMs);
    ASSERT_EQ(delivered_.size(), 2u) << "the socket was not heard again after the read";
    EXPECT_EQ(readOne(), "next");
}

TEST_F(QtNotificationTargetTest, PostedMessageCarriesItsParameters)
{
    target_.postMessage(1031, 42, -7);
    runUntilDelivered(1, kArrivalBoundMs);
    ASSERT_EQ(delivered_.size(), 1u);
    EXPECT_EQ(delivered_[0].message, 1031u);
    EXPECT_EQ(delivered_[0].wParam, 42u);
    EXPECT_EQ(delivered_[0].lParam, -7);
}

TEST_F(QtNotificationTargetTest, MessagesOutsideTheUserEventRangeAreRefused)
{
    EXPECT_FALSE(target_.watchSocket(listener_.fd(), 999));
    EXPECT_FALSE(target_.watchSocket(-1, kTrapMessage));
    target_.postMessage(70000, 0, 0);
    runUntilDelivered(1, kQuietBoundMs);
    EXPECT_TRUE(delivered_.empty());
}

TEST_F(QtNotificationTargetTest, UnwatchedSocketStaysQuiet)
{
    ASSERT_TRUE(target_.watchSocket(listener_.fd(), kTrapMessage));
    target_.unwatchSocket(listener_.fd());
    sender_.sendTo(listener_, "unheard");
    runUntilDelivered(1, kQuietBoundMs);
    EXPECT_TRUE(delivered_.empty());
}

}  // namespace
}  // namespace vexmon
