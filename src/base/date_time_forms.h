// The date-and-time text forms the program shows and reads back: the event
// list's (the locale's short date, a blank and its long time without a zone;
// midnight as " 12:00:00 AM" whatever the locale) and the locale's long form,
// which filter times were once stored in.
//
//   const QString text = eventListDateTimeText(locale, time);   // "3/5/24 2:07:09 PM"
//   QDateTime back = readEventListDateTime(text, locale, Clock::now());
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vexmon {

// The time of day the event list shows for exactly midnight, after the date.
inline constexpr char kMidnightText[] = " 12:00:00 AM";

// A locale's format without its time-zone field ("t" outside quoted text).
QString withoutTimeZone(const QString& format);

// The event list's date and time formats of a locale.
QString eventListDateFormat(const QLocale& locale);
QString eventListTimeFormat(const QLocale& locale);

// The locale's long date-and-time form without its zone.
QString longDateTimeFormat(const QLocale& locale);

// An event list text read back; invalid when it is not one. A two-digit year
// is taken in the century that puts the date nearest to today (within 50 years
// of it), not in the 1900s as the locale's parser would.
QDateTime readEventListDateTime(const QString& text, const QLocale& locale, const QDate& today);

}  // namespace vexmon
