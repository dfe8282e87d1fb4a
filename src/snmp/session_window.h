// What an SNMP session needs of its target's window: a notification target
// that can also run the wait for a response.
//
//   window->SetWaitText(kReadingServerText, true);
//   const std::uint32_t result = window->pumpMessages(0xA01, timeoutMs);
//   if (result == SessionWindow::kWaitTimedOut) ...send again...
//
// The session's sockets report to the same window, so the awaited message is
// the one its transport posts when the answer arrives. The waiting window only
// notes the arrival; the session reads the datagram after the pump returns.
#pragma once

#include <cstdint>

#include "snmp/notification_target.h"

namespace snmp {

class SessionWindow : public NotificationTarget {
public:
    // Results of pumpMessages other than the awaited message itself.
    static constexpr std::uint32_t kWaitCancelled = 2;
    static constexpr std::uint32_t kWaitTimedOut = 3;

    // Shows the text of a string number while waiting; with onlyIfFresh, only
    // when no text has been set since the outermost wait began.
    virtual void SetWaitText(int stringNumber, bool onlyIfFresh) = 0;
    // Runs the thread's messages until the awaited message arrives (returns it),
    // the user cancels (kWaitCancelled) or timeLimitMs pass (kWaitTimedOut).
    virtual std::uint32_t pumpMessages(std::uint32_t awaitedMessage, int timeLimitMs) = 0;
    // The parameters of the awaited message of the last pump that saw it.
    virtual std::uintptr_t arrivalWParam() const = 0;
    virtual std::intptr_t arrivalLParam() const = 0;
};

}  // namespace snmp
