#include "base/wait_event.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "base/string_table.h"

namespace vexmon {

CWaitEvent::CWaitEvent(QObject* parent) : QObject(parent), text_(loadString(kStrPleaseWait))
{
    messages_.setHandler([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        messageArrived(message, wParam, lParam);
    });
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
}

void CWaitEvent::SetWaitText(const QString& text, bool onlyIfFresh)
{
    if (onlyIfFresh && !fresh_) return;
    fresh_ = false;
    if (text == text_) return;
    text_ = text;
    emit changed();
}

void CWaitEvent::SetWaitText(int stringId, bool onlyIfFresh) { SetWaitText(loadString(stringId), onlyIfFresh); }

void CWaitEvent::SetWaitProgress(int percentage)
{
    const int clamped = std::clamp(percentage, 0, 100);
    if (clamped == percentage_) return;
    percentage_ = clamped;
    emit changed();
}

void CWaitEvent::BeginWait(QObject* owner, QObject* centre, bool deferred)
{
    if (++nesting_ == 1) {
        owner_ = owner != nullptr ? owner : mainWindow_;
        centre_ = centre != nullptr ? centre : owner_.data();
        accumulated_ = 0;
    }
    // Inner begins keep the outermost owner: only it is enabled again at the end.
    disableOwner();
    if (deferred || shown_) return;
    shown_ = true;
    emit changed();
}

void CWaitEvent::EndWait()
{
    if (nesting_ == 0) return;
    if (--nesting_ > 0) return;
    if (ownerDisabled_) {
        ownerDisabled_ = false;
        if (owner_ != nullptr) emit ownerEnabled(owner_, true);
    }
    shown_ = false;
    owner_ = nullptr;
    centre_ = nullptr;
    percentage_ = 0;
    restoreIdleText();
}

void CWaitEvent::restoreIdleText()
{
    text_ = loadString(kStrPleaseWait);
    fresh_ = true;
    emit changed();
}

void CWaitEvent::disableOwner()
{
    if (ownerDisabled_) return;
    ownerDisabled_ = true;
    if (owner_ != nullptr) emit ownerEnabled(owner_, false);
}

std::uint32_t CWaitEvent::PumpMessages(std::uint32_t awaitedMessage, int timeLimitMs)
{
    awaited_ = awaitedMessage;
    cancelled_ = false;
    arrived_ = false;
    QElapsedTimer clock;
    clock.start();
    qint64 elapsed = 0;
    bool showedHere = false;
    while (!cancelled_ && !arrived_ && elapsed < timeLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        elapsed = clock.elapsed();
        // Time pumped earlier in the same wait counts, so that a loop of short
        // pumps shows the dialog as one long wait would.
        const qint64 waited = elapsed + (nesting_ > 0 ? accumulated_ : 0);
        if (!showedHere && waited > kShowAfterMs) {
            BeginWait(nullptr, nullptr, false);
            showedHere = true;
        }
        if (!cancelled_ && !arrived_ && elapsed < timeLimitMs) {
            waitForEvents(static_cast<int>(std::min<qint64>(kPumpSliceMs, timeLimitMs - elapsed)));
        }
    }
    if (showedHere) EndWait();
    // A pump outside any wait is a wait of its own: its text (a request's
    // progress text) must not stick and keep the next request's text out.
    if (nesting_ == 0 && !fresh_) restoreIdleText();
    accumulated_ += elapsed + kPumpSurchargeMs;
    if (cancelled_) return kWaitCancelled;
    if (arrived_) return awaitedMessage;
    return kWaitTimedOut;
}

void CWaitEvent::cancel() { cancelled_ = true; }

void CWaitEvent::messageArrived(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != awaited_) return;
    arrived_ = true;
    arrivalWParam_ = wParam;
    arrivalLParam_ = lParam;
}

void CWaitEvent::waitForEvents(int milliseconds)
{
    // The timer's own event wakes the dispatcher if nothing else does.
    wake_.start(milliseconds);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake_.stop();
}

WaitScope::WaitScope(CWaitEvent& wait, const QString& text, QObject* owner, QObject* centre, bool deferred)
    : wait_(wait)
{
    wait_.SetWaitText(text);
    wait_.BeginWait(owner, centre, deferred);
}

WaitScope::WaitScope(CWaitEvent& wait, int stringId, QObject* owner, QObject* centre, bool deferred) : wait_(wait)
{
    wait_.SetWaitText(stringId);
    wait_.BeginWait(owner, centre, deferred);
}

}  // namespace vexmon
