// The arrival path on a real receiver over loopback UDP: batching by timer
// 2002, one fetch for all that waits, dropping while the active log is not
// valid, the hand-over at shutdown, a burst larger than the socket's queue, and
// the headless list that prints what it shows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor/arrival_test_support.h"

namespace vexmon {
namespace {

namespace peers = snmp::test;

// Octets waiting in the queue of the UDP socket bound to the loopback port, as
// the kernel lists it; none when no such socket is listed.
std::optional<long> queuedOctets(std::uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        if (!(fields >> slot >> address >> remote >> state >> queues) || address != local) continue;
        const std::size_t colon = queues.find(':');
        if (colon == std::string::npos) return std::nullopt;
        return std::stol(queues.substr(colon + 1), nullptr, 16);
    }
    return std::nullopt;
}

class ArrivalPathTest : public test::ArrivalTestBase {
protected:
    void SetUp() override
    {
        ArrivalTestBase::SetUp();
        if (HasFatalFailure()) return;
        QObject::connect(m_arrival.get(), &ArrivalPath::batchStarting,
                         [this](int count) { m_batchSizes.push_back(count); });
        QObject::connect(m_arrival.get(), &ArrivalPath::batchDelivered, [this](int delivered, int shown) {
            m_delivered.push_back({delivered, shown});
            m_deliveredAfterMs = m_sinceFirstSend.elapsed();
        });
    }

    // Traps for ports first, first + 1, ...
    void sendPaperOut(int count, int first = 1)
    {
        m_sinceFirstSend.start();
        for (int port = first; port < first + count; ++port) {
            const QByteArray trap = test::paperOutTrap(port);
            const std::string_view octets(trap.constData(), static_cast<std::size_t>(trap.size()));
            ASSERT_TRUE(m_sender.sendTo(m_port, octets));
        }
    }

    std::vector<std::string> printedLines() const
    {
        std::fflush(m_out);
        std::rewind(m_out);
        std::vector<std::string> lines;
        char line[4096];
        while (std::fgets(line, sizeof line, m_out) != nullptr) lines.emplace_back(line);
        return lines;
    }

    // The port is shown as numbers are in the user's locale.
    static QString description(int port)
    {
        return QStringLiteral("Port %1 is Tray 2: ? (?)").arg(QLocale::system().toString(port));
    }

    peers::LoopbackPeer m_sender;
    QElapsedTimer m_sinceFirstSend;
    std::vector<int> m_batchSizes;
    std::vector<std::pair<int, int>> m_delivered;
    qint64 m_deliveredAfterMs = -1;
};

TEST_F(ArrivalPathTest, TrapsArrivingTogetherAreHandedOverAsOneBatchAfterTheDelay)
{
    constexpr int kTraps = 10;
    m_config.EventLimit = 4;
    sendPaperOut(kTraps);
    ASSERT_TRUE(runUntil([&] { return !m_delivered.empty(); }));

    EXPECT_EQ(m_batchSizes, std::vector<int>{kTraps});
    EXPECT_EQ(m_delivered, (std::vector<std::pair<int, int>>{{kTraps, kTraps}}));
    // Timer 2002 runs from the first arrival; nothing is handed over before it fires.
    EXPECT_GE(m_deliveredAfterMs, ArrivalPath::kBatchDelay.count() * 9 / 10);
    std::vector<QString> expected;
    for (int port = 1; port <= kTraps; ++port) expected.push_back(description(port));
    EXPECT_EQ(m_shown, expected);

    // All were waiting before the event loop ran: one wake-up, one fetch read them all.
    const ArrivalCounters& counters = m_arrival->counters();
    EXPECT_EQ(counters.fetches, 1U);
    EXPECT_EQ(counters.received, static_cast<std::uint64_t>(kTraps));
    EXPECT_EQ(counters.delivered, static_cast<std::uint64_t>(kTraps));
    EXPECT_EQ(counters.batches, 1U);
    EXPECT_EQ(m_arrival->pendingCount(), 0U);
    EXPECT_FALSE(m_arrival->isTimerActive(ArrivalTimer::Batch));
    EXPECT_EQ(m_document->liveList().size(), static_cast<std::size_t>(kTraps));
    EXPECT_EQ(m_document->log().GetEventCount(), kTraps);

    // Every shown event is printed; the list keeps the newest EventLimit rows.
    const std::vector<std::string> lines = printedLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kTraps));
    for (int port = 1; port <= kTraps; ++port) {
        SCOPED_TRACE(port);
        const std::string& line = lines[static_cast<std::size_t>(port - 1)];
        EXPECT_EQ(line.find("\t127.0.0.1\t"), line.find('\t')) << line;  // not in the device list: the address
        EXPECT_NE(line.find('\t' + description(port).toStdString() + "\tWarning\t127.0.0.1\n"), std::string::npos)
            << line;
    }
    const std::vector<const CTrap*> rows = m_view->rows();
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows.front()->description, description(7));
    EXPECT_EQ(rows.back()->description, description(10));
}

TEST_F(ArrivalPathTest, TrapsWhileTheActiveLogIsNotValidAreFetchedAndDropped)
{
    m_document->log().Close();
    sendPaperOut(3);
    ASSERT_TRUE(runUntil([&] { return m_arrival->counters().received == 3; }));

    EXPECT_EQ(m_arrival->counters().droppedNoLog, 3U);
    EXPECT_EQ(m_arrival->pendingCount(), 0U);
    EXPECT_FALSE(m_arrival->isTimerActive(ArrivalTimer::Batch));
    EXPECT_TRUE(m_document->liveList().empty());
    EXPECT_TRUE(printedLines().empty());
}

// The close hands over what waits for timer 2002, so no built event is lost.
TEST_F(ArrivalPathTest, DeliverPendingHandsTheBatchOverAtOnce)
{
    sendPaperOut(2);
    ASSERT_TRUE(runUntil([&] { return m_arrival->pendingCount() == 2; }));
    ASSERT_TRUE(m_arrival->isTimerActive(ArrivalTimer::Batch));

    m_arrival->deliverPending();
    EXPECT_FALSE(m_arrival->isTimerActive(ArrivalTimer::Batch));
    EXPECT_EQ(m_delivered, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(m_document->log().GetEventCount(), 2);
    EXPECT_EQ(printedLines().size(), 2U);

    // Timer 2000 flushes the active log while there is one.
    EXPECT_TRUE(m_arrival->isTimerActive(ArrivalTimer::FlushLog));
    m_arrival->setDocument(nullptr);
    EXPECT_FALSE(m_arrival->isTimerActive(ArrivalTimer::FlushLog));
}

// Events the cache drops are built into again: a batch of shorter traps into the
// room of longer ones leaves nothing of them in the lines, the list or the log.
TEST_F(ArrivalPathTest, EventsTheCacheDropsAreBuiltIntoAgain)
{
    m_config.CacheLimit = 3;
    m_config.EventLimit = 2;
    // The third batch is built into the events the second one's hand-over dropped.
    for (const int first : {1000, 2000, 1}) {
        sendPaperOut(3, first);
        ASSERT_TRUE(runUntil([&] { return m_arrival->pendingCount() == 3; }));
        m_arrival->deliverPending();
    }
    const std::vector<int> ports{1000, 1001, 1002, 2000, 2001, 2002, 1, 2, 3};
    std::vector<QString> expected;
    for (const int port : ports) expected.push_back(description(port));
    EXPECT_EQ(m_shown, expected);
    const std::vector<std::string> lines = printedLines();
    ASSERT_EQ(lines.size(), ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_NE(lines[i].find('\t' + expected[i].toStdString() + "\tWarning\t127.0.0.1\n"), std::string::npos)
            << lines[i];
    }
    const std::vector<const CTrap*> rows = m_view->rows();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows.front()->description, description(2));
    EXPECT_EQ(rows.back()->description, description(3));
    ASSERT_EQ(m_document->liveList().size(), 3U);
    EXPECT_EQ(m_document->liveList().front()->rawMessage, test::paperOutTrap(1));

    // The log holds each event's own message: read back, they give the same texts.
    ASSERT_EQ(m_document->log().Flush(), 0);
    const test::LogWalk logged = load(m_document->log());
    std::vector<QString> descriptions;
    for (const CTrap& event : logged.events) {
        if (event.note == 0) descriptions.push_back(event.description);
    }
    EXPECT_EQ(descriptions, expected);
}

// A stream of traps is read on the rewatch timer, not fetched a wake-up at a
// time; a socket gone quiet is watched again, so an idle monitor reads nothing
// until the next trap wakes it.
TEST_F(ArrivalPathTest, AStreamIsReadOnTheTimerAndAQuietSocketIsWatchedAgain)
{
    constexpr int kTraps = 40;
    const auto delay = m_arrival->rewatchDelay();
    // Several traps in each wait of the timer.
    std::thread sender([&] {
        for (int port = 1; port <= kTraps; ++port) {
            const QByteArray trap = test::paperOutTrap(port);
            m_sender.sendTo(m_port, std::string_view(trap.constData(), static_cast<std::size_t>(trap.size())));
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(delay) / 8);
        }
    });
    const bool arrived = runUntil([&] { return m_arrival->counters().received == kTraps; });
    sender.join();
    ASSERT_TRUE(arrived);
    const ArrivalCounters streamed = m_arrival->counters();
    EXPECT_GT(streamed.streamReads, 0U);
    EXPECT_LT(streamed.fetches + streamed.streamReads, static_cast<std::uint64_t>(kTraps) / 2)
        << "reads took several traps each: " << streamed.fetches << " fetches, " << streamed.streamReads
        << " timer reads";

    // Quiet: the timer stops after one read that finds nothing, and nothing wakes the loop.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 20 * delay.count()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const ArrivalCounters quiet = m_arrival->counters();
    EXPECT_EQ(quiet.streamReads, streamed.streamReads);
    EXPECT_EQ(quiet.fetches, streamed.fetches);
    EXPECT_EQ(quiet.notifications, streamed.notifications);

    // The watched socket wakes the loop for the next trap.
    sendPaperOut(1);
    ASSERT_TRUE(runUntil([&] { return m_arrival->counters().received == kTraps + 1; }));
    EXPECT_EQ(m_arrival->counters().fetches, quiet.fetches + 1);
    m_arrival->deliverPending();
    EXPECT_EQ(printedLines().size(), static_cast<std::size_t>(kTraps + 1));
}

// Traps that wait in the socket while a large batch is handed over are read
// into the next batch, not left to overflow the socket's buffer.
TEST_F(ArrivalPathTest, ArrivalsWaitingDuringAHandOverJoinTheNextBatch)
{
    constexpr int kBatch = 3 * static_cast<int>(ArrivalPath::kDrainEvery);
    constexpr int kWaiting = 100;
    // More than the default log keeps: what was written is counted, not what it holds.
    const qint64 writtenBefore = m_document->log().GetRecordsWritten();
    sendPaperOut(kBatch);
    ASSERT_TRUE(runUntil([&] { return m_arrival->pendingCount() == kBatch; }));
    sendPaperOut(kWaiting);

    m_arrival->deliverPending();
    EXPECT_EQ(m_delivered, (std::vector<std::pair<int, int>>{{kBatch, kBatch}}));
    EXPECT_EQ(m_arrival->counters().drained, static_cast<std::uint64_t>(kWaiting));
    EXPECT_EQ(m_arrival->pendingCount(), static_cast<std::size_t>(kWaiting));
    EXPECT_TRUE(m_arrival->isTimerActive(ArrivalTimer::Batch));

    ASSERT_TRUE(runUntil([&] { return m_delivered.size() == 2; }));
    EXPECT_EQ(m_delivered.back(), std::make_pair(kWaiting, kWaiting));
    EXPECT_EQ(m_document->log().GetRecordsWritten() - writtenBefore, kBatch + kWaiting);
}

// A burst longer than one read of the socket and larger than its queue: the
// sender keeps the queue from overflowing only as long as the monitor reads it,
// through several hand-overs; every trap arrives once, in order, and the
// counters add up.
TEST_F(ArrivalPathTest, BurstLargerThanTheSocketsQueueArrivesWholeAndInOrder)
{
    constexpr int kSmallQueue = 64 * 1024;
    SnmpUdpSettings settings = SnmpGetUdpSettings();
    settings.trapReceiveBuffer = kSmallQueue;
    SnmpSetUdpSettings(settings);
    ASSERT_EQ(m_receiver->open(&m_target), 0);
    ASSERT_TRUE(queuedOctets(m_port).has_value()) << "the trap socket is listed";

    constexpr int kTraps = 3000;
    m_config.CacheLimit = kTraps;
    std::vector<QByteArray> traps;
    for (int port = 1; port <= kTraps; ++port) traps.push_back(test::paperOutTrap(port));
    std::atomic<long> mostQueued = 0;
    std::atomic<bool> stalled = false;
    // The second half goes out once a hand-over has begun, so that it arrives while one runs.
    std::atomic<int> handOvers = 0;
    QObject::connect(m_arrival.get(), &ArrivalPath::batchStarting, [&handOvers] { ++handOvers; });
    std::thread sender([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        const auto waitFor = [&](const auto& ready) {
            while (!ready()) {
                if (std::chrono::steady_clock::now() > giveUp) return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return true;
        };
        for (std::size_t i = 0; i < traps.size(); ++i) {
            if (i == traps.size() / 2 && !waitFor([&] { return handOvers > 0; })) {
                stalled = true;
                return;
            }
            const QByteArray& trap = traps[i];
            // Waits while the queue is half full: only a monitor that reads keeps the burst going.
            const bool room = waitFor([&] {
                const long queued = queuedOctets(m_port).value_or(0);
                mostQueued = std::max(mostQueued.load(), queued);
                return queued < kSmallQueue / 2;
            });
            if (!room) {
                stalled = true;
                return;
            }
            m_sender.sendTo(m_port, std::string_view(trap.constData(), static_cast<std::size_t>(trap.size())));
        }
    });
    const bool arrived = runUntil([&] { return stalled || m_shown.size() == kTraps; });
    sender.join();
    ASSERT_FALSE(stalled) << "the monitor stopped reading its socket";
    ASSERT_TRUE(arrived);

    std::size_t outOfOrder = 0;
    for (int port = 1; port <= kTraps; ++port) {
        const QString& shown = m_shown[static_cast<std::size_t>(port - 1)];
        if (shown != description(port) && outOfOrder++ == 0) ADD_FAILURE() << port << ": " << shown.toStdString();
    }
    EXPECT_EQ(outOfOrder, 0U);
    EXPECT_GT(m_delivered.size(), 1U);
    const ReceiverCounters& receiver = m_receiver->counters();
    EXPECT_EQ(receiver.droppedBySystem, 0U);
    EXPECT_EQ(receiver.datagrams, static_cast<std::uint64_t>(kTraps));
    EXPECT_EQ(receiver.built, static_cast<std::uint64_t>(kTraps));
    const ArrivalCounters& arrival = m_arrival->counters();
    EXPECT_EQ(arrival.received, static_cast<std::uint64_t>(kTraps));
    EXPECT_EQ(arrival.delivered, static_cast<std::uint64_t>(kTraps));
    EXPECT_EQ(arrival.shown, static_cast<std::uint64_t>(kTraps));
    EXPECT_LE(arrival.fetches, arrival.notifications);
    // The sender waited only at half the queue: the rest of it was the margin.
    EXPECT_LT(mostQueued.load(), static_cast<long>(kSmallQueue) * 2);
}

}  // namespace
}  // namespace vexmon
