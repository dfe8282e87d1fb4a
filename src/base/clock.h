// The one source of "now" for the core. Every current-time read goes through
// Clock::now() so that a test can pin the time (setFixed) and see exactly the
// value that a load, a note or a roll would record.
//
// A local-time conversion through the C library costs more than the rest of an
// event's time handling, and every event needs one. Away from a change of the
// zone's offset (more than two hours from it), now() and fromLocal() therefore
// return the date-time with that hour's offset from UTC instead of in the
// local-time spec: the same instant, date and time. Near a change, or after the
// TZ variable changed, they convert through the C library as before.
#pragma once

#include <QDateTime>

namespace vexmon {

class Clock {
public:
    // The current local time, or the fixed time when one is set.
    static QDateTime now();

    // Pins now() to the given time; an invalid date-time returns to the system clock.
    static void setFixed(const QDateTime& fixed);

    // The local wall time as QDateTime(date, time) reads it, invalid parts included.
    static QDateTime fromLocal(QDate date, QTime time);
};

}  // namespace vexmon
