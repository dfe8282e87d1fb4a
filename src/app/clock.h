// The one source of "now" for the core. Every current-time read goes through
// Clock::now() so that a test can pin the time (setFixed) and see exactly the
// value that a load, a note or a roll would record.
#pragma once

#include <QDateTime>

namespace vexmon {

class Clock {
public:
    // The current local time, or the fixed time when one is set.
    static QDateTime now();

    // Pins now() to the given time; an invalid date-time returns to the system clock.
    static void setFixed(const QDateTime& fixed);
};

}  // namespace vexmon
