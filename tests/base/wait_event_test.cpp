// The wait object on a real event loop: pumping, arrival, cancel, nesting and
// the deferred show, headless.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "snmp/loopback_peer.h"

namespace vexmon {
namespace {

constexpr std::uint32_t kSessionMessage = 0xA01;
constexpr int kArrivalBoundMs = 2000;
constexpr int kShortPumpMs = 10;

class WaitEventTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vexmon::testing::ensureApplication(); }

    void SetUp() override
    {
        QObject::connect(&wait_, &CWaitEvent::ownerEnabled, [this](QObject* owner, bool enabled) {
            ownerCalls_.push_back({owner, enabled});
        });
        QObject::connect(&wait_, &CWaitEvent::changed, [this] { ++changes_; });
    }

    struct OwnerCall {
        QObject* owner;
        bool enabled;
        bool operator==(const OwnerCall&) const = default;
    };

    CWaitEvent wait_;
    QObject owner_;
    std::vector<OwnerCall> ownerCalls_;
    int changes_ = 0;
};

TEST_F(WaitEventTest, ShortPumpWithNothingAwaitedTimesOut)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait_.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
    EXPECT_GE(clock.elapsed(), kShortPumpMs);
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_FALSE(wait_.isShown());
}

TEST_F(WaitEventTest, AwaitedMessageEndsThePumpWithItsParameters)
{
    wait_.postMessage(kSessionMessage + 1, 1, 1);
    EXPECT_EQ(wait_.PumpMessages(kSessionMessage, 30), CWaitEvent::kWaitTimedOut) << "another message is not awaited";

    wait_.postMessage(kSessionMessage, 42, -7);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait_.PumpMessages(kSessionMessage, kArrivalBoundMs), kSessionMessage);
    EXPECT_LT(clock.elapsed(), 500) << "the pump did not end on arrival";
    EXPECT_EQ(wait_.arrivalWParam(), 42u);
    EXPECT_EQ(wait_.arrivalLParam(), -7);
}

TEST_F(WaitEventTest, CancelEndsThePumpAndTheDialogStaysUntilTheOutermostEnd)
{
    WaitScope scope(wait_, QStringLiteral("Working..."), &owner_, nullptr, false);
    ASSERT_TRUE(wait_.isShown());
    // As a click on Cancel: handled while the pump runs.
    QTimer::singleShot(0, &wait_, &CWaitEvent::cancel);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wait_.PumpMessages(kSessionMessage, kArrivalBoundMs), CWaitEvent::kWaitCancelled);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(wait_.isShown()) << "cancel alone does not take the dialog down";
    EXPECT_EQ(wait_.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut) << "each pump starts uncancelled";
}

TEST_F(WaitEventTest, NestedWaitsEndOnlyAtTheOutermost)
{
    wait_.SetWaitText(QStringLiteral("Outer"));
    wait_.BeginWait(&owner_, nullptr, false);
    EXPECT_TRUE(wait_.isShown());
    EXPECT_EQ(wait_.owner(), &owner_);
    EXPECT_EQ(wait_.centreWindow(), &owner_) << "centred on the owner when no window is named";
    wait_.BeginWait(nullptr, nullptr, true);
    wait_.EndWait();
    EXPECT_TRUE(wait_.isShown()) << "an inner end left the dialog up";
    EXPECT_EQ(wait_.text(), "Outer");
    EXPECT_EQ(ownerCalls_, (std::vector<OwnerCall>{{&owner_, false}})) << "disabled once, not enabled yet";

    wait_.EndWait();
    EXPECT_FALSE(wait_.isShown());
    EXPECT_EQ(wait_.nesting(), 0);
    EXPECT_EQ(ownerCalls_, (std::vector<OwnerCall>{{&owner_, false}, {&owner_, true}}));
    EXPECT_EQ(wait_.owner(), nullptr);
    EXPECT_EQ(wait_.text(), loadString(kStrPleaseWait));
    EXPECT_TRUE(wait_.isFresh());

    wait_.EndWait();
    EXPECT_EQ(wait_.nesting(), 0) << "an unmatched end is ignored";
}

TEST_F(WaitEventTest, DeferredWaitUsesTheMainWindowAsOwner)
{
    wait_.setMainWindow(&owner_);
    {
        WaitScope scope(wait_, kStrLoadingEvents);
        EXPECT_FALSE(wait_.isShown());
        EXPECT_EQ(wait_.text(), loadString(kStrLoadingEvents));
        EXPECT_EQ(ownerCalls_, (std::vector<OwnerCall>{{&owner_, false}}));
    }
    EXPECT_EQ(ownerCalls_, (std::vector<OwnerCall>{{&owner_, false}, {&owner_, true}}));
}

// A loop that pumps every few items: the dialog appears once more than 300 ms
// of pumping (20 ms added per pump) has accumulated, never before, and goes
// with the outermost end.
TEST_F(WaitEventTest, DeferredShowFollowsTheAccumulatedTime)
{
    {
        WaitScope shortLoop(wait_, QStringLiteral("Short"));
        for (int pump = 0; pump < 5; ++pump) EXPECT_EQ(wait_.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
        EXPECT_FALSE(wait_.isShown()) << "a short operation flashed the dialog";
    }
    {
        WaitScope longLoop(wait_, QStringLiteral("Long"));
        int pumps = 0;
        constexpr int kPumpBound = 40;
        while (!wait_.isShown() && pumps < kPumpBound) {
            EXPECT_EQ(wait_.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
            ++pumps;
            // Shown within a pump exactly when the time before it plus its own passed 300 ms.
            EXPECT_EQ(wait_.isShown(), wait_.accumulatedMs() > CWaitEvent::kShowAfterMs + CWaitEvent::kPumpSurchargeMs)
                << "after pump " << pumps << " with " << wait_.accumulatedMs() << " ms";
        }
        ASSERT_TRUE(wait_.isShown());
        EXPECT_GE(pumps, 10) << "shown before 300 ms of pumping";
        EXPECT_EQ(wait_.nesting(), 1) << "the pump's own wait has ended";
        EXPECT_EQ(wait_.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
        EXPECT_TRUE(wait_.isShown()) << "stays up while the operation runs";
    }
    EXPECT_FALSE(wait_.isShown());
}

TEST_F(WaitEventTest, FreshOnlyTextsAndProgress)
{
    EXPECT_TRUE(wait_.isFresh());
    wait_.SetWaitText(QStringLiteral("Session"), true);
    EXPECT_EQ(wait_.text(), "Session") << "a fresh wait takes the first text";
    wait_.SetWaitText(QStringLiteral("Later"), true);
    EXPECT_EQ(wait_.text(), "Session") << "only-if-fresh keeps the text already set";
    wait_.SetWaitText(QStringLiteral("Forced"));
    EXPECT_EQ(wait_.text(), "Forced");
    EXPECT_EQ(wait_.PumpMessages(0, 1), CWaitEvent::kWaitTimedOut);
    EXPECT_EQ(wait_.text(), loadString(kStrPleaseWait)) << "a pump outside any wait keeps no text";
    EXPECT_TRUE(wait_.isFresh());

    struct ProgressCase {
        int set;
        int stored;
    };
    constexpr ProgressCase kProgress[] = {{50, 50}, {-5, 0}, {150, 100}, {100, 100}};
    for (const ProgressCase& row : kProgress) {
        SCOPED_TRACE(row.set);
        const int before = changes_;
        const int previous = wait_.percentage();
        wait_.SetWaitProgress(row.set);
        EXPECT_EQ(wait_.percentage(), row.stored);
        EXPECT_EQ(changes_ - before, previous == row.stored ? 0 : 1) << "repainted only on a change";
    }
}

// A socket watched through the wait, as an SNMP session's is: the arrival ends
// the pump, the read comes after it, and no stale message is left for the next wait.
TEST_F(WaitEventTest, SocketArrivalThenReadLeavesNoStaleMessage)
{
    const snmp::test::LoopbackPeer listener;
    const snmp::test::LoopbackPeer sender;
    ASSERT_TRUE(listener.bound());
    ASSERT_TRUE(wait_.watchSocket(listener.fd(), kSessionMessage));

    for (const std::string answer : {"first answer", "second answer"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(sender.sendTo(listener.port(), answer));
        ASSERT_EQ(wait_.PumpMessages(kSessionMessage, kArrivalBoundMs), kSessionMessage);
        EXPECT_EQ(wait_.arrivalWParam(), static_cast<std::uintptr_t>(listener.fd()));
        // Other work pumps before the owner reads, with the datagram still waiting.
        EXPECT_EQ(wait_.PumpMessages(0, 20), CWaitEvent::kWaitTimedOut);
        std::uint16_t senderPort = 0;
        const std::string read = listener.receive(senderPort, 0);
        wait_.socketRead(listener.fd());
        EXPECT_EQ(read, answer);
        EXPECT_EQ(wait_.PumpMessages(kSessionMessage, 100), CWaitEvent::kWaitTimedOut)
            << "a stale message would pass for the next answer";
    }
    wait_.unwatchSocket(listener.fd());
}

}  // namespace
}  // namespace vexmon
