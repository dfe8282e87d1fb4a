/*
 * Holds one date-time whose validity is the switch: while valid it replaces the system time,
 * otherwise now() reads the clock.
 */
#include "app/clock.h"

namespace vexmon {
namespace {

QDateTime& fixedTime()
{
    static QDateTime fixed;
    return fixed;
}

}  // namespace

QDateTime Clock::now()
{
    const QDateTime& fixed = fixedTime();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& fixed)
{
    fixedTime() = fixed.isValid() ? fixed.toLocalTime() : QDateTime();
}

}  // namespace vexmon
