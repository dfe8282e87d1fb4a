/*
 * Derives the event list's formats from the locale and reads text back with those same formats, so
 * a change to a format changes both what is shown and what can be read. Reading tries the fixed
 * midnight text first, then the locale's full form, and last corrects the century.
 */
#include "base/date_time_forms.h"

namespace vexmon {
namespace {

constexpr int kYearsInCentury = 100;
constexpr int kNearestYears = 50;

bool hasTwoDigitYearOnly(const QString& format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// The date of a two-digit year moved into the century nearest to today.
QDate nearestCentury(QDate date, const QDate& today)
{
    while (date.addYears(kYearsInCentury) <= today.addYears(kNearestYears)) date = date.addYears(kYearsInCentury);
    return date;
}

}  // namespace

QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // A doubled quote toggles twice and so leaves the state as it was; "h:mm:ss AP t" gives
        // "h:mm:ss AP" once the trailing blank is removed.
        if (c == u'\'') {
            quoted = !quoted;
        } else if (c == u't' && !quoted) {
            continue;
        }
        result.append(c);
    }
    return result.simplified();
}

QString eventListDateFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString eventListTimeFormat(const QLocale& locale)
{
    return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString longDateTimeFormat(const QLocale& locale)
{
    return withoutTimeZone(locale.dateTimeFormat(QLocale::LongFormat));
}

QDateTime readEventListDateTime(const QString& text, const QLocale& locale, const QDate& today)
{
    const QString dateFormat = eventListDateFormat(locale);
    const QString trimmed = text.trimmed();
    QDate date;
    QTime time;
    const QString midnight = QString::fromLatin1(kMidnightText).trimmed();
    if (trimmed.endsWith(midnight)) {
        const QString datePart = trimmed.chopped(midnight.size()).trimmed();
        date = locale.toDate(datePart, dateFormat);
        time = QTime(0, 0);
    }
    // Also reached when the text ended like midnight but its date part did not parse; both date
    // and time are then replaced.
    if (!date.isValid()) {
        const QDateTime both = locale.toDateTime(trimmed, dateFormat + u' ' + eventListTimeFormat(locale));
        date = both.date();
        time = both.time();
    }
    if (!date.isValid() || !time.isValid()) return {};
    // With today in 2024, "24" read as 1924 moves to 2024, while "80" stays 1980 because 2080 lies
    // past 2074.
    if (hasTwoDigitYearOnly(dateFormat)) date = nearestCentury(date, today);
    return QDateTime(date, time);
}

}  // namespace vexmon
