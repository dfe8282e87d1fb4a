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
    static void SetUpTestSuite() { vexmon::test::ensureApplication(); }

    void SetUp() override
    {
        QObject::connect(&m_wait, &CWaitEvent::ownerEnabled, [this](QObject* owner, bool enabled) {
            m_ownerCalls.push_back({owner, enabled});
        });
        QObject::connect(&m_wait, &CWaitEvent::changed, [this] { ++m_changes; });
    }

    struct OwnerCall {
        QObject* owner;
        bool enabled;
        bool operator==(const OwnerCall&) const = default;
    };

    CWaitEvent m_wait;
    QObject m_owner;
    std::vector<OwnerCall> m_ownerCalls;
    int m_changes = 0;
};

TEST_F(WaitEventTest, ShortPumpWithNothingAwaitedTimesOut)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(m_wait.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
    EXPECT_GE(clock.elapsed(), kShortPumpMs);
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_FALSE(m_wait.isShown());
}

// A long loop pumps with its first item, then once per interval however many
// items it handles in between: a cancel is seen at the first pump and at the
// first one due after it, never by the items between.
TEST_F(WaitEventTest, PacedPumpPumpsWithTheFirstItemThenOncePerInterval)
{
    PacedPump pump(m_wait);
    EXPECT_TRUE(pump.due());
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &m_wait, [this] { m_wait.cancel(); });
    EXPECT_FALSE(pump.pump()) << "the first item pumps and sees the cancel";
    // Items until the next pump, which each pump adds to the accumulated time.
    const qint64 pumped = m_wait.accumulatedMs();
    int items = 0;
    while (m_wait.accumulatedMs() == pumped && clock.elapsed() < kArrivalBoundMs) {
        EXPECT_TRUE(pump.pump());
        ++items;
    }
    EXPECT_GE(clock.elapsed(), PacedPump::kEveryMs) << "pumped again after " << items << " items";
    EXPECT_GT(items, 1);
    while (!pump.due()) {}
    QTimer::singleShot(0, &m_wait, [this] { m_wait.cancel(); });
    EXPECT_FALSE(pump.pump()) << "the next pump due sees a new cancel";
}

TEST_F(WaitEventTest, AwaitedMessageEndsThePumpWithItsParameters)
{
    m_wait.postMessage(kSessionMessage + 1, 1, 1);
    EXPECT_EQ(m_wait.PumpMessages(kSessionMessage, 30), CWaitEvent::kWaitTimedOut) << "another message is not awaited";

    m_wait.postMessage(kSessionMessage, 42, -7);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(m_wait.PumpMessages(kSessionMessage, kArrivalBoundMs), kSessionMessage);
    EXPECT_LT(clock.elapsed(), 500) << "the pump did not end on arrival";
    EXPECT_EQ(m_wait.arrivalWParam(), 42u);
    EXPECT_EQ(m_wait.arrivalLParam(), -7);
}

TEST_F(WaitEventTest, CancelEndsThePumpAndTheDialogStaysUntilTheOutermostEnd)
{
    WaitScope scope(m_wait, QStringLiteral("Working..."), &m_owner, nullptr, false);
    ASSERT_TRUE(m_wait.isShown());
    // As a click on Cancel: handled while the pump runs.
    QTimer::singleShot(0, &m_wait, &CWaitEvent::cancel);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(m_wait.PumpMessages(kSessionMessage, kArrivalBoundMs), CWaitEvent::kWaitCancelled);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(m_wait.isShown()) << "cancel alone does not take the dialog down";
    EXPECT_EQ(m_wait.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut) << "each pump starts uncancelled";
}

TEST_F(WaitEventTest, NestedWaitsEndOnlyAtTheOutermost)
{
    m_wait.SetWaitText(QStringLiteral("Outer"));
    m_wait.BeginWait(&m_owner, nullptr, false);
    EXPECT_TRUE(m_wait.isShown());
    EXPECT_EQ(m_wait.owner(), &m_owner);
    EXPECT_EQ(m_wait.centreWindow(), &m_owner) << "centred on the owner when no window is named";
    m_wait.BeginWait(nullptr, nullptr, true);
    m_wait.EndWait();
    EXPECT_TRUE(m_wait.isShown()) << "an inner end left the dialog up";
    EXPECT_EQ(m_wait.text(), "Outer");
    EXPECT_EQ(m_ownerCalls, (std::vector<OwnerCall>{{&m_owner, false}})) << "disabled once, not enabled yet";

    m_wait.EndWait();
    EXPECT_FALSE(m_wait.isShown());
    EXPECT_EQ(m_wait.nesting(), 0);
    EXPECT_EQ(m_ownerCalls, (std::vector<OwnerCall>{{&m_owner, false}, {&m_owner, true}}));
    EXPECT_EQ(m_wait.owner(), nullptr);
    EXPECT_EQ(m_wait.text(), loadString(kStrPleaseWait));
    EXPECT_TRUE(m_wait.isFresh());

    m_wait.EndWait();
    EXPECT_EQ(m_wait.nesting(), 0) << "an unmatched end is ignored";
}

TEST_F(WaitEventTest, DeferredWaitUsesTheMainWindowAsOwner)
{
    m_wait.setMainWindow(&m_owner);
    {
        WaitScope scope(m_wait, kStrLoadingEvents);
        EXPECT_FALSE(m_wait.isShown());
        EXPECT_EQ(m_wait.text(), loadString(kStrLoadingEvents));
        EXPECT_EQ(m_ownerCalls, (std::vector<OwnerCall>{{&m_owner, false}}));
    }
    EXPECT_EQ(m_ownerCalls, (std::vector<OwnerCall>{{&m_owner, false}, {&m_owner, true}}));
}

// A loop that pumps every few items: the dialog appears once more than 300 ms
// of pumping (20 ms added per pump) has accumulated, never before, and goes
// with the outermost end.
TEST_F(WaitEventTest, DeferredShowFollowsTheAccumulatedTime)
{
    {
        WaitScope shortLoop(m_wait, QStringLiteral("Short"));
        for (int pump = 0; pump < 5; ++pump) EXPECT_EQ(m_wait.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
        EXPECT_FALSE(m_wait.isShown()) << "a short operation flashed the dialog";
    }
    {
        WaitScope longLoop(m_wait, QStringLiteral("Long"));
        int pumps = 0;
        constexpr int kPumpBound = 40;
        while (!m_wait.isShown() && pumps < kPumpBound) {
            EXPECT_EQ(m_wait.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
            ++pumps;
            // Shown within a pump exactly when the time before it plus its own passed 300 ms.
            EXPECT_EQ(m_wait.isShown(),
                      m_wait.accumulatedMs() > CWaitEvent::kShowAfterMs + CWaitEvent::kPumpSurchargeMs)
                << "after pump " << pumps << " with " << m_wait.accumulatedMs() << " ms";
        }
        ASSERT_TRUE(m_wait.isShown());
        // By the time pumped, not by the number of pumps: a loaded machine makes each pump longer.
        EXPECT_GT(m_wait.accumulatedMs(), CWaitEvent::kShowAfterMs) << "shown before 300 ms of pumping";
        EXPECT_EQ(m_wait.nesting(), 1) << "the pump's own wait has ended";
        EXPECT_EQ(m_wait.PumpMessages(0, kShortPumpMs), CWaitEvent::kWaitTimedOut);
        EXPECT_TRUE(m_wait.isShown()) << "stays up while the operation runs";
    }
    EXPECT_FALSE(m_wait.isShown());
}

TEST_F(WaitEventTest, FreshOnlyTextsAndProgress)
{
    EXPECT_TRUE(m_wait.isFresh());
    m_wait.SetWaitText(QStringLiteral("Session"), true);
    EXPECT_EQ(m_wait.text(), "Session") << "a fresh wait takes the first text";
    m_wait.SetWaitText(QStringLiteral("Later"), true);
    EXPECT_EQ(m_wait.text(), "Session") << "only-if-fresh keeps the text already set";
    m_wait.SetWaitText(QStringLiteral("Forced"));
    EXPECT_EQ(m_wait.text(), "Forced");
    EXPECT_EQ(m_wait.PumpMessages(0, 1), CWaitEvent::kWaitTimedOut);
    EXPECT_EQ(m_wait.text(), loadString(kStrPleaseWait)) << "a pump outside any wait keeps no text";
    EXPECT_TRUE(m_wait.isFresh());

    struct ProgressCase {
        int set;
        int stored;
    };
    constexpr ProgressCase kProgress[] = {{50, 50}, {-5, 0}, {150, 100}, {100, 100}};
    for (const ProgressCase& row : kProgress) {
        SCOPED_TRACE(row.set);
        const int before = m_changes;
        const int previous = m_wait.percentage();
        m_wait.SetWaitProgress(row.set);
        EXPECT_EQ(m_wait.percentage(), row.stored);
        EXPECT_EQ(m_changes - before, previous == row.stored ? 0 : 1) << "repainted only on a change";
    }
}

// A socket watched through the wait, as an SNMP session's is: the arrival ends
// the pump, the read comes after it, and no stale message is left for the next wait.
TEST_F(WaitEventTest, SocketArrivalThenReadLeavesNoStaleMessage)
{
    const snmp::test::LoopbackPeer listener;
    const snmp::test::LoopbackPeer sender;
    ASSERT_TRUE(listener.bound());
    ASSERT_TRUE(m_wait.watchSocket(listener.fd(), kSessionMessage));

    for (const std::string answer : {"first answer", "second answer"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(sender.sendTo(listener.port(), answer));
        ASSERT_EQ(m_wait.PumpMessages(kSessionMessage, kArrivalBoundMs), kSessionMessage);
        EXPECT_EQ(m_wait.arrivalWParam(), static_cast<std::uintptr_t>(listener.fd()));
        // Other work pumps before the owner reads, with the datagram still waiting.
        EXPECT_EQ(m_wait.PumpMessages(0, 20), CWaitEvent::kWaitTimedOut);
        std::uint16_t senderPort = 0;
        const std::string read = listener.receive(senderPort, 0);
        m_wait.socketRead(listener.fd());
        EXPECT_EQ(read, answer);
        EXPECT_EQ(m_wait.PumpMessages(kSessionMessage, 100), CWaitEvent::kWaitTimedOut)
            << "a stale message would pass for the next answer";
    }
    m_wait.unwatchSocket(listener.fd());
}

}  // namespace
}  // namespace vexmon
