#include "monitor/arrival_path.h"

#include <algorithm>
#include <utility>

#include "base/clock.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/window_messages.h"

namespace vexmon {

ArrivalPath::ArrivalPath(CTrapMsg& receiver, CWaitEvent& wait, QObject* parent)
    : QObject(parent), m_receiver(receiver), m_wait(wait)
{
    m_messages.setHandler([this](std::uint32_t message, std::uintptr_t, std::intptr_t) { messageArrived(message); });
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchDelay);
    connect(&m_batchTimer, &QTimer::timeout, this, &ArrivalPath::deliverPending);
    m_flushTimer.setInterval(kFlushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &ArrivalPath::flushLog);
    m_rewatchTimer.setSingleShot(true);
    connect(&m_rewatchTimer, &QTimer::timeout, this, &ArrivalPath::readOrWatchAgain);
    m_stormTimer.setInterval(std::chrono::milliseconds(StormGuard::kSecondMs));
    connect(&m_stormTimer, &QTimer::timeout, this, &ArrivalPath::reportStorms);
}

ArrivalPath::~ArrivalPath() = default;

void ArrivalPath::setDocument(CAlertDoc* document)
{
    m_document = document;
    if (m_document != nullptr) {
        m_flushTimer.start();
    } else {
        m_flushTimer.stop();
    }
}

void ArrivalPath::messageArrived(std::uint32_t message)
{
    if (message == snmp::kSessionMessage) {
        ++m_counters.notifications;
        queueFetch();
    } else if (message == snmp::kFetchMessage) {
        fetchArrivals();
    }
}

void ArrivalPath::queueFetch()
{
    // One fetch in the queue at a time: it reads everything that waits, and the
    // socket reports again after each read while datagrams remain.
    if (m_fetchPending) return;
    m_fetchPending = true;
    m_messages.postMessage(snmp::kFetchMessage, 0, 0);
}

void ArrivalPath::fetchArrivals()
{
    ++m_counters.fetches;
    const bool more = receiveUpTo(kFetchLimit) == kFetchLimit;
    m_fetchPending = false;
    // Stopped at the limit: the rest is read after the event loop has run.
    if (more) queueFetch();
}

int ArrivalPath::receiveUpTo(int limit)
{
    int read = 0;
    while (read < limit && receiveOne()) ++read;
    return read;
}

bool ArrivalPath::receiveOne()
{
    const std::uint64_t datagramsBefore = m_receiver.counters().datagrams;
    // A datagram that was read but is no usable trap is counted by the receiver;
    // the next one may be.
    if (m_receiver.receiveTrap() != 0) return m_receiver.counters().datagrams != datagramsBefore;
    ++m_counters.received;
    if (m_storm.enabled() &&
        !m_storm.admit(m_receiver.sourceAddress(), m_receiver.community(), Clock::now().toMSecsSinceEpoch())) {
        ++m_counters.suppressed;
        if (!m_stormTimer.isActive()) m_stormTimer.start();
        return true;
    }
    if (m_document == nullptr || !m_document->log().IsValid()) {
        // Without a valid active log the trap is read and dropped.
        ++m_counters.droppedNoLog;
        return true;
    }
    std::unique_ptr<CTrap> event = m_document->takeSpareEvent();
    if (const int result = m_receiver.buildArrival(*event); result == 0) {
        m_pending.push_back(std::move(event));
        if (!m_batchTimer.isActive()) m_batchTimer.start();
    } else {
        ++m_counters.buildFailed;
        if (result == kNoDefinition) m_unknown.record(m_receiver, Clock::now());
    }
    return true;
}

void ArrivalPath::reportStorms()
{
    const QDateTime now = Clock::now();
    const bool logValid = m_document != nullptr && m_document->log().IsValid();
    for (const StormReport& report : m_storm.takeReports(now.toMSecsSinceEpoch())) {
        if (!logValid) {
            ++m_counters.droppedNoLog;
            continue;
        }
        auto event = std::make_unique<CTrap>();
        if (const int result = buildStormEvent(m_receiver, report, now, *event); result == 0) {
            m_pending.push_back(std::move(event));
            if (!m_batchTimer.isActive()) m_batchTimer.start();
        } else if (result == kNoDefinition) {
            // A trapdef.ini without the storm definition: the report waits among the unknown traps.
            m_unknown.record(m_receiver, now);
        }
    }
    if (!m_storm.storming()) m_stormTimer.stop();
}

void ArrivalPath::drainArrivals()
{
    m_counters.drained += static_cast<std::uint64_t>(receiveUpTo(kDrainLimit));
}

void ArrivalPath::deliverPending()
{
    m_batchTimer.stop();
    if (m_pending.empty()) return;
    // Taken first: the document's handlers may pump messages (a question box),
    // and a trap fetched meanwhile starts the next batch instead of joining this one.
    std::vector<std::unique_ptr<CTrap>> batch;
    batch.swap(m_pending);
    if (m_document == nullptr) {
        m_counters.droppedNoLog += batch.size();
        return;
    }
    ++m_counters.batches;
    emit batchStarting(static_cast<int>(batch.size()));
    // The log writes the batch's records together once all are added.
    m_document->beginArrivalBatch();
    int shown = 0;
    for (std::size_t handed = 0; handed < batch.size(); ++handed) {
        // A large batch takes long enough for the socket's buffer to fill; what
        // waits there is read into the next batch meanwhile.
        if ((handed + 1) % kDrainEvery == 0) drainArrivals();
        if (handed + kPrefetchEventsAhead < batch.size()) prefetchEvent(*batch[handed + kPrefetchEventsAhead]);
        if (handed + kPrefetchTextsAhead < batch.size()) prefetchEventTexts(*batch[handed + kPrefetchTextsAhead]);
        std::unique_ptr<CTrap>& event = batch[handed];
        const CTrap& added = *event;
        ++m_counters.delivered;
        if (m_document->AddEvent(std::move(event))) {
            ++shown;
            ++m_counters.shown;
            emit eventShown(added);
        }
    }
    m_document->endArrivalBatch();
    emit batchDelivered(static_cast<int>(batch.size()), shown);
    // The list's room serves the next batch, unless one has started meanwhile.
    if (m_pending.empty()) {
        batch.clear();
        m_pending.swap(batch);
    }
}

const ReceiverCounters& ArrivalPath::receiverCounters() const
{
    return m_receiver.counters();
}

void ArrivalPath::flushLog()
{
    if (m_document != nullptr) m_document->log().Flush();
}

bool ArrivalPath::watchSocket(int fd, std::uint32_t message)
{
    return m_messages.watchSocket(fd, message);
}

void ArrivalPath::unwatchSocket(int fd)
{
    std::erase(m_rewatch, fd);
    m_messages.unwatchSocket(fd);
}

void ArrivalPath::socketRead(int fd)
{
    if (std::find(m_rewatch.begin(), m_rewatch.end(), fd) == m_rewatch.end()) m_rewatch.push_back(fd);
    if (m_rewatchTimer.isActive()) return;
    m_rewatchTimer.start(rewatchDelay());
}

std::chrono::milliseconds ArrivalPath::rewatchDelay() const
{
    const int queue = m_receiver.receiveQueue();
    if (queue < kLargeReceiveQueue) return kRewatchDelay;
    return std::min(kLongestRewatchDelay, kRewatchDelayPerMiB * (queue / (1024 * 1024)));
}

void ArrivalPath::readOrWatchAgain()
{
    // While traps stream in, the sockets are read on this timer rather than
    // watched: a watched socket would wake the event loop, and the wake-up would
    // queue a fetch, for traps that a read now takes at once. The reads ask for
    // the timer again (socketRead); a read that finds nothing ends the stream.
    if (!m_fetchPending) {
        // The engine announces each trap it still holds; as in a fetch, those
        // announcements fold into this read instead of queueing a fetch.
        m_fetchPending = true;
        const int read = receiveUpTo(kFetchLimit);
        m_fetchPending = false;
        m_counters.streamReads += read > 0 ? 1 : 0;
        if (read == kFetchLimit) queueFetch();
        if (read > 0) return;
    }
    m_rewatchTimer.stop();
    for (const int fd : std::exchange(m_rewatch, {})) m_messages.socketRead(fd);
}

void ArrivalPath::postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The engine announces each trap it holds from a batch it read; a fetch
    // reads them all, so the announcements fold into the one fetch.
    if (message == snmp::kSessionMessage) {
        ++m_counters.notifications;
        queueFetch();
        return;
    }
    m_messages.postMessage(message, wParam, lParam);
}

void ArrivalPath::SetWaitText(int stringNumber, bool onlyIfFresh)
{
    m_wait.SetWaitText(stringNumber, onlyIfFresh);
}

std::uint32_t ArrivalPath::pumpMessages(std::uint32_t awaitedMessage, int timeLimitMs)
{
    return m_wait.PumpMessages(awaitedMessage, timeLimitMs);
}

std::uintptr_t ArrivalPath::arrivalWParam() const
{
    return m_wait.arrivalWParam();
}

std::intptr_t ArrivalPath::arrivalLParam() const
{
    return m_wait.arrivalLParam();
}

}  // namespace vexmon
