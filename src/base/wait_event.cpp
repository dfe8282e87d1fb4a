/*
 * Runs the program's waits on one object, as counted begin and end pairs around calls to
 * PumpMessages. The outermost begin records and disables the owner, and the matching end enables
 * it and puts the idle text back. Each pump runs Qt's event loop in short slices and adds its time
 * to a total kept for the wait, which decides when a deferred dialog appears. PacedPump and
 * WaitScope are thin helpers that call these methods in the right order.
 */
#include "base/wait_event.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "base/string_table.h"

namespace vexmon {

CWaitEvent::CWaitEvent(QObject* parent) : QObject(parent), m_text(loadString(kStrPleaseWait))
{
    m_messages.setHandler([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        messageArrived(message, wParam, lParam);
    });
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
}

void CWaitEvent::SetWaitText(const QString& text, bool onlyIfFresh)
{
    // The first text set marks the wait as taken, even if it equals the current one, so later
    // onlyIfFresh texts are refused until the idle text returns.
    if (onlyIfFresh && !m_fresh) return;
    m_fresh = false;
    if (text == m_text) return;
    m_text = text;
    emit changed();
}

void CWaitEvent::SetWaitText(int stringId, bool onlyIfFresh)
{
    SetWaitText(loadString(stringId), onlyIfFresh);
}

void CWaitEvent::SetWaitProgress(int percentage)
{
    const int clamped = std::clamp(percentage, 0, 100);
    if (clamped == m_percentage) return;
    m_percentage = clamped;
    emit changed();
}

void CWaitEvent::BeginWait(QObject* owner, QObject* centre, bool deferred)
{
    // Only the outermost begin resets the accumulated time; an inner one must not, or the dialog
    // would be delayed again.
    if (++m_nesting == 1) {
        m_owner = owner != nullptr ? owner : m_mainWindow;
        m_centre = centre != nullptr ? centre : m_owner.data();
        m_accumulated = 0;
    }
    // Inner begins keep the outermost owner: only it is enabled again at the end.
    disableOwner();
    if (deferred || m_shown) return;
    m_shown = true;
    emit changed();
}

void CWaitEvent::EndWait()
{
    if (m_nesting == 0) return;
    if (--m_nesting > 0) return;
    if (m_ownerDisabled) {
        m_ownerDisabled = false;
        // The owner pointer turns null if its window is destroyed during the wait, and then no
        // signal is sent. Enabling comes before the changed() that hides the dialog.
        if (m_owner != nullptr) emit ownerEnabled(m_owner, true);
    }
    m_shown = false;
    m_owner = nullptr;
    m_centre = nullptr;
    m_percentage = 0;
    restoreIdleText();
}

void CWaitEvent::restoreIdleText()
{
    m_text = loadString(kStrPleaseWait);
    m_fresh = true;
    emit changed();
}

void CWaitEvent::disableOwner()
{
    if (m_ownerDisabled) return;
    m_ownerDisabled = true;
    if (m_owner != nullptr) emit ownerEnabled(m_owner, false);
}

std::uint32_t CWaitEvent::PumpMessages(std::uint32_t awaitedMessage, int timeLimitMs)
{
    m_awaited = awaitedMessage;
    m_cancelled = false;
    m_arrived = false;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    bool showedHere = false;
    while (!m_cancelled && !m_arrived && elapsed < timeLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        elapsed = clock.elapsed();
        // Time pumped earlier in the same wait counts, so that a loop of short
        // pumps shows the dialog as one long wait would.
        const qint64 waited = elapsed + (m_nesting > 0 ? m_accumulated : 0);
        // Ten 10 ms pumps in one wait add about 30 ms each, so the eleventh passes 300 and shows
        // the dialog. In an open wait this begin is an inner one: the EndWait below only lowers
        // the count, and the dialog stays up until the outer end.
        if (!showedHere && waited > kShowAfterMs) {
            BeginWait(nullptr, nullptr, false);
            showedHere = true;
        }
        if (!m_cancelled && !m_arrived && elapsed < timeLimitMs) {
            waitForEvents(static_cast<int>(std::min<qint64>(kPumpSliceMs, timeLimitMs - elapsed)));
        }
    }
    if (showedHere) EndWait();
    // A pump outside any wait is a wait of its own: its text (a request's
    // progress text) must not stick and keep the next request's text out.
    if (m_nesting == 0 && !m_fresh) restoreIdleText();
    m_accumulated += elapsed + kPumpSurchargeMs;
    if (m_cancelled) return kWaitCancelled;
    if (m_arrived) return awaitedMessage;
    return kWaitTimedOut;
}

bool PacedPump::pump()
{
    if (!due()) return true;
    const bool cancelled = m_wait.PumpMessages(0, kLimitMs) == CWaitEvent::kWaitCancelled;
    // The clock restarts after the pump, so the loop gets a full 100 ms of work before the next
    // one.
    m_since.start();
    return !cancelled;
}

void CWaitEvent::cancel()
{
    m_cancelled = true;
}

void CWaitEvent::messageArrived(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != m_awaited) return;
    m_arrived = true;
    m_arrivalWParam = wParam;
    m_arrivalLParam = lParam;
}

void CWaitEvent::waitForEvents(int milliseconds)
{
    // The timer's own event wakes the dispatcher if nothing else does.
    m_wake.start(milliseconds);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_wake.stop();
}

WaitScope::WaitScope(CWaitEvent& wait, const QString& text, QObject* owner, QObject* centre, bool deferred)
    : m_wait(wait)
{
    // The text goes in before the begin, so a dialog shown at once already carries it. An inner
    // scope's text remains after that scope ends.
    m_wait.SetWaitText(text);
    m_wait.BeginWait(owner, centre, deferred);
}

WaitScope::WaitScope(CWaitEvent& wait, int stringId, QObject* owner, QObject* centre, bool deferred) : m_wait(wait)
{
    m_wait.SetWaitText(stringId);
    m_wait.BeginWait(owner, centre, deferred);
}

}  // namespace vexmon
