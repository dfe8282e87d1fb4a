// The program's single "Please Wait" object: the logic of the progress dialog,
// without widgets. Long loops pump through it so that the program stays
// responsive and the user can cancel; network waits pump until their message
// arrives, a time limit passes or the user cancels.
//
//   WaitScope scope(wait, kStrLoadingEvents);           // deferred: shown after 300 ms
//   PacedPump pump(wait);
//   for (int i = 0; i < count; ++i) {
//       load(i);
//       if (!pump.pump()) break;                          // cancelled
//   }
//
// The dialog is a view on this object: it shows and hides with isShown(),
// draws text() with percentage() as a bar, calls cancel() from its Cancel
// button and close box, and disables or re-enables the owner window it is
// told of. Messages posted to this object (an SNMP session's 0xA01, when the
// session's window is the wait) arrive through Qt's event loop; the one a pump
// awaits ends the pump.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>

#include "base/qt_notification_target.h"
#include "snmp/session_window.h"

namespace vexmon {

class CWaitEvent : public QObject, public snmp::SessionWindow {
    Q_OBJECT
public:
    // A wait shows the dialog once this much pumping has accumulated.
    static constexpr qint64 kShowAfterMs = 300;
    // Added to the accumulated time for each pump, for the work between pumps.
    static constexpr qint64 kPumpSurchargeMs = 20;
    // Longest the pump sleeps between looks at the clock.
    static constexpr int kPumpSliceMs = 10;

    explicit CWaitEvent(QObject* parent = nullptr);

    // The owner when a wait names none.
    void setMainWindow(QObject* window) { m_mainWindow = window; }

    // With onlyIfFresh, only when no text has been set since the outermost end.
    void SetWaitText(const QString& text, bool onlyIfFresh = false);
    // Also the session's progress text (snmp::SessionWindow).
    void SetWaitText(int stringId, bool onlyIfFresh = false) override;
    // Clamped to 0..100.
    void SetWaitProgress(int percentage);
    // Waits nest; the outermost begin records the owner and centre window.
    // A deferred begin disables the owner and leaves showing to the pump.
    void BeginWait(QObject* owner = nullptr, QObject* centre = nullptr, bool deferred = true);
    void EndWait();
    // kWaitCancelled, the awaited message, or kWaitTimedOut.
    std::uint32_t PumpMessages(std::uint32_t awaitedMessage, int timeLimitMs);
    // The Cancel button and the close box: the running pump returns kWaitCancelled.
    // Each pump starts uncancelled, so a cancel counts only while pumping.
    void cancel();

    bool isShown() const { return m_shown; }
    int nesting() const { return m_nesting; }
    const QString& text() const { return m_text; }
    bool isFresh() const { return m_fresh; }
    int percentage() const { return m_percentage; }
    bool isCancelled() const { return m_cancelled; }
    qint64 accumulatedMs() const { return m_accumulated; }
    // The window disabled while the wait lasts, and the one the dialog is centred on.
    QObject* owner() const { return m_owner; }
    QObject* centreWindow() const { return m_centre; }

    // snmp::SessionWindow
    bool watchSocket(int fd, std::uint32_t message) override { return m_messages.watchSocket(fd, message); }
    void unwatchSocket(int fd) override { m_messages.unwatchSocket(fd); }
    void socketRead(int fd) override { m_messages.socketRead(fd); }
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        m_messages.postMessage(message, wParam, lParam);
    }
    std::uint32_t pumpMessages(std::uint32_t awaitedMessage, int timeLimitMs) override
    {
        return PumpMessages(awaitedMessage, timeLimitMs);
    }
    std::uintptr_t arrivalWParam() const override { return m_arrivalWParam; }
    std::intptr_t arrivalLParam() const override { return m_arrivalLParam; }

signals:
    // The shown state, the text or the percentage changed.
    void changed();
    // The view disables the owner, or enables it again and brings it forward.
    void ownerEnabled(QObject* owner, bool enabled);

private:
    void messageArrived(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void disableOwner();
    // "Please Wait...", fresh again.
    void restoreIdleText();
    // Sleeps until an event comes or the time passes, whichever is first.
    void waitForEvents(int milliseconds);

    QtNotificationTarget m_messages;
    QTimer m_wake;
    QObject* m_mainWindow = nullptr;
    QPointer<QObject> m_owner;
    QPointer<QObject> m_centre;
    bool m_ownerDisabled = false;

    bool m_shown = false;
    int m_nesting = 0;
    qint64 m_accumulated = 0;
    std::uint32_t m_awaited = 0;
    bool m_cancelled = false;
    bool m_arrived = false;
    std::uintptr_t m_arrivalWParam = 0;
    std::intptr_t m_arrivalLParam = 0;
    QString m_text;
    bool m_fresh = true;
    int m_percentage = 0;
};

// A wait for the length of a scope: sets its text (always) and begins; ends on leaving.
// The pump of a long loop, paced by time: a 10 ms pump every few items would
// make a loop over fast items (events read from a log, rows saved) spend most
// of its time waiting in the pump. The first pump comes with the first item, so
// that a cancel already pressed is seen at once.
class PacedPump {
public:
    static constexpr qint64 kEveryMs = 100;
    static constexpr int kLimitMs = 10;

    explicit PacedPump(CWaitEvent& wait) : m_wait(wait) {}
    // Whether the next pump() pumps: a text for it is set before.
    bool due() const { return !m_since.isValid() || m_since.elapsed() >= kEveryMs; }
    // After an item: pumps when due. False when the user cancelled.
    bool pump();

private:
    CWaitEvent& m_wait;
    QElapsedTimer m_since;
};

class WaitScope {
public:
    WaitScope(CWaitEvent& wait, const QString& text, QObject* owner = nullptr, QObject* centre = nullptr,
              bool deferred = true);
    WaitScope(CWaitEvent& wait, int stringId, QObject* owner = nullptr, QObject* centre = nullptr,
              bool deferred = true);
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    ~WaitScope() { m_wait.EndWait(); }

private:
    CWaitEvent& m_wait;
};

}  // namespace vexmon
