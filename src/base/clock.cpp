#include "base/clock.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace vexmon {
namespace {

using std::chrono::milliseconds;

constexpr qint64 kHourMs = milliseconds(std::chrono::hours(1)).count();
// No offset change lies this near the cached hour, so every instant of the hour,
// and every wall time that maps into it, has the hour's offset and only that one
// (no zone changes its offset by more than this at once).
constexpr qint64 kMarginMs = 2 * kHourMs;
constexpr qint64 kMsPerDay = milliseconds(std::chrono::days(1)).count();
constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kUnixEpochJulianDay = 2440588;

QDateTime& fixedTime()
{
    static QDateTime fixed;
    return fixed;
}

// The offset from UTC of one hour of instants that lies away from any offset change.
// Kept for one value of TZ: the C library reads the zone again when TZ changes.
// now() and fromLocal() keep one each, so that reading an old log while traps
// arrive does not make them take turns at the slow conversion.
class OffsetHour {
public:
    // Forgets the hour when TZ changed since the last call.
    void checkZone()
    {
        const char* tz = std::getenv("TZ");
        const bool set = tz != nullptr;
        if (set == m_tzSet && (!set || m_tz == tz)) return;
        m_tzSet = set;
        m_tz = set ? tz : "";
        m_learned = false;
        m_clean = false;
    }

    // The offset in seconds when the instant falls in the cached hour.
    std::optional<int> offsetAt(qint64 msecs) const
    {
        if (!m_clean || msecs < m_start || msecs >= m_start + kHourMs) return std::nullopt;
        return m_offset;
    }

    // The offset in seconds when the wall time, read with the cached offset, falls
    // in the cached hour: thanks to the margin it then has no other reading.
    std::optional<int> offsetOfWallTime(qint64 wallMsecs) const
    {
        return m_clean ? offsetAt(wallMsecs - m_offset * kMsPerSecond) : std::nullopt;
    }

    // Looks at the hour around the instant, once: it is cached when no offset change comes near it.
    void learn(qint64 msecs)
    {
        const qint64 start = msecs - floorMod(msecs, kHourMs);
        if (m_learned && start == m_start) return;
        m_learned = true;
        m_clean = false;
        m_start = start;
        const int offset = localOffset(m_start);
        for (const qint64 probe : {m_start - kMarginMs, m_start + kHourMs - 1, m_start + kHourMs + kMarginMs}) {
            if (localOffset(probe) != offset) return;
        }
        m_offset = offset;
        m_clean = true;
    }

private:
    static qint64 floorMod(qint64 value, qint64 divisor)
    {
        const qint64 rest = value % divisor;
        return rest < 0 ? rest + divisor : rest;
    }

    static int localOffset(qint64 msecs)
    {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    }

    bool m_tzSet = false;
    std::string m_tz;
    bool m_learned = false;  // m_start names the hour last looked at
    bool m_clean = false;    // that hour lies away from offset changes; m_offset is its offset
    qint64 m_start = 0;
    int m_offset = 0;
};

}  // namespace

QDateTime Clock::now()
{
    const QDateTime& fixed = fixedTime();
    if (fixed.isValid()) return fixed;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    thread_local OffsetHour hour;
    hour.checkZone();
    if (const std::optional<int> offset = hour.offsetAt(msecs)) {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, *offset);
    }
    hour.learn(msecs);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
}

void Clock::setFixed(const QDateTime& fixed)
{
    fixedTime() = fixed.isValid() ? fixed.toLocalTime() : QDateTime();
}

QDateTime Clock::fromLocal(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid()) return QDateTime(date, time);
    const qint64 wallMsecs = (date.toJulianDay() - kUnixEpochJulianDay) * kMsPerDay + time.msecsSinceStartOfDay();
    thread_local OffsetHour hour;
    hour.checkZone();
    if (const std::optional<int> offset = hour.offsetOfWallTime(wallMsecs)) {
        return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
    }
    const QDateTime local(date, time);
    if (local.isValid()) hour.learn(local.toMSecsSinceEpoch());
    return local;
}

}  // namespace vexmon
