// The arrival path: the receiver's session reports an arrival (2561) to this
// object, which keeps at most one fetch (1031) queued; a fetch receives and
// builds every trap that waits (the engine reads them from the socket a batch
// at a time), so a burst costs one wake-up of the event loop per batch, not one
// per trap. The events collect in a pending list and, 900 ms after the first of
// a batch, go in arrival order to the active log's document.
// It also flushes the active log every five minutes. The desktop frame and the
// headless runner both drive traps through it; neither has a copy.
//
//   ArrivalPath arrival(receiver, wait);
//   snmp::SnmpTarget target = receiverTarget(store, protocol, address, &arrival);
//   receiver.open(&target);
//   arrival.setDocument(&activeDoc);
//   connect(&arrival, &ArrivalPath::eventShown, tray, &Tray::countAndAlert);
//
// A batch is announced by batchStarting (a list holds its redraw when more than
// one event comes), each event the active list shows by eventShown (the event
// is valid only during the call: the document may drop it from its cache with
// the next one) and the end by batchDelivered.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/qt_notification_target.h"
#include "monitor/storm_guard.h"
#include "monitor/unknown_traps.h"
#include "snmp/session_window.h"

namespace vexmon {

class CAlertDoc;
class CTrap;
class CTrapMsg;
class CWaitEvent;
struct ReceiverCounters;

// The timers of the arrival path, by the main frame's timer ids.
enum class ArrivalTimer : int { FlushLog = 2000, Batch = 2002 };

// What became of the arrivals, beside the receiver's own counters.
struct ArrivalCounters {
    std::uint64_t notifications = 0;  // arrival messages seen
    std::uint64_t fetches = 0;        // fetch messages handled
    std::uint64_t received = 0;       // traps read
    std::uint64_t droppedNoLog = 0;   // read while the active log was not valid
    std::uint64_t buildFailed = 0;    // read but not built (no definition, bad trap OID)
    std::uint64_t delivered = 0;      // handed to the active log's document
    std::uint64_t shown = 0;          // of those, shown by its list
    std::uint64_t batches = 0;
    std::uint64_t drained = 0;      // read while a batch was handed over
    std::uint64_t suppressed = 0;   // held back by the storm guard
    std::uint64_t streamReads = 0;  // reads on the rewatch timer that found traps
};

class ArrivalPath : public QObject, public snmp::SessionWindow {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBatchDelay{900};
    static constexpr std::chrono::milliseconds kFlushInterval{300000};
    // While a batch is handed over, the socket is read after every kDrainEvery
    // events, at most kDrainLimit traps at a time, so that a burst waits in the
    // pending list rather than overflowing the socket's buffer. kDrainEvery
    // events take about a millisecond, which the socket's queue (8 MiB asked)
    // holds many times over; a read of an empty socket costs two system calls.
    static constexpr std::size_t kDrainEvery = 512;
    static constexpr int kDrainLimit = 1024;
    // A fetch reads at most this many traps before it lets the event loop run
    // (input, painting) and queues the next fetch.
    static constexpr int kFetchLimit = 1024;
    // A socket just read is read again this much later, not watched at once: a
    // steady stream then costs one read per few hundred traps and no wake-up of
    // its own, and a trap waits for the batch timer anyway; a read that finds
    // nothing has the socket watched again. The wait is longer when the trap
    // socket's queue holds it at any rate the program takes: a 146-octet trap
    // takes 832 octets of a queue that counts twice the size granted, so each
    // MiB granted holds some 2,500 such traps, 5 ms at 500,000/s.
    static constexpr std::chrono::milliseconds kRewatchDelay{1};
    static constexpr int kLargeReceiveQueue = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kRewatchDelayPerMiB{5};
    static constexpr std::chrono::milliseconds kLongestRewatchDelay{40};

    // The receiver and the wait outlive this object. Waits of the receiver's
    // session run in the program's one wait object.
    ArrivalPath(CTrapMsg& receiver, CWaitEvent& wait, QObject* parent = nullptr);
    ~ArrivalPath() override;
    ArrivalPath(const ArrivalPath&) = delete;
    ArrivalPath& operator=(const ArrivalPath&) = delete;

    // The active log's document; null while there is none (arrivals are then
    // fetched and dropped). Starts the flush timer when set.
    void setDocument(CAlertDoc* document);
    CAlertDoc* document() const { return m_document; }

    // Timer 2002's work, also run at shutdown so that no built event is lost
    // before the "Stop Logging" note.
    void deliverPending();
    // Timer 2000's work: flushes the active log; failures are ignored.
    void flushLog();

    std::size_t pendingCount() const { return m_pending.size(); }
    // How long a socket just read waits for its next read, by the trap socket's queue.
    std::chrono::milliseconds rewatchDelay() const;
    bool isTimerActive(ArrivalTimer timer) const
    {
        return (timer == ArrivalTimer::Batch ? m_batchTimer : m_flushTimer).isActive();
    }
    const ArrivalCounters& counters() const { return m_counters; }
    // The traps that no definition matched.
    UnknownTrapInbox& unknownTraps() { return m_unknown; }
    // "Access"/"StormLimit": traps per second from one sender beyond which they
    // are only counted; 0 turns the guard off.
    void setStormLimit(int limit) { m_storm.setLimit(limit); }
    const StormGuard& stormGuard() const { return m_storm; }
    // Once a second while a storm lasts: an event for each sender that held
    // traps back since the last report, into the pending list.
    void reportStorms();
    // The receiver's, from the kernel's drops to the built events.
    const ReceiverCounters& receiverCounters() const;

    // snmp::SessionWindow: the receiver's sockets report here; waits go to the
    // wait object.
    bool watchSocket(int fd, std::uint32_t message) override;
    void unwatchSocket(int fd) override;
    void socketRead(int fd) override;
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void SetWaitText(int stringNumber, bool onlyIfFresh) override;
    std::uint32_t pumpMessages(std::uint32_t awaitedMessage, int timeLimitMs) override;
    std::uintptr_t arrivalWParam() const override;
    std::intptr_t arrivalLParam() const override;

signals:
    // A batch of count events is about to be handed over.
    void batchStarting(int count);
    // The active log's list shows this event: count it and raise the alerts.
    void eventShown(const vexmon::CTrap& event);
    // The batch is handed over; shown of its delivered events were shown.
    void batchDelivered(int delivered, int shown);

private:
    void messageArrived(std::uint32_t message);
    // Queues a fetch unless one is queued or running.
    void queueFetch();
    void fetchArrivals();
    // Reads one datagram and, when it is a trap, builds it into the pending
    // list; false when nothing was waiting.
    bool receiveOne();
    // Receives up to `limit` traps; the number read.
    int receiveUpTo(int limit);
    void drainArrivals();
    // The rewatch timer's work: reads what came meanwhile, or watches the sockets again.
    void readOrWatchAgain();

    CTrapMsg& m_receiver;
    CWaitEvent& m_wait;
    CAlertDoc* m_document = nullptr;
    QtNotificationTarget m_messages;
    QTimer m_batchTimer;
    QTimer m_flushTimer;
    QTimer m_rewatchTimer;
    std::vector<int> m_rewatch;  // sockets read, to be watched again
    bool m_fetchPending = false;
    std::vector<std::unique_ptr<CTrap>> m_pending;
    ArrivalCounters m_counters;
    UnknownTrapInbox m_unknown;
    StormGuard m_storm;
    QTimer m_stormTimer;
};

}  // namespace vexmon
