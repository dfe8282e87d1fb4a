// The clock's cached hour offset against the C library's own conversion: every
// wall time and "now" must name the same instant, date and time, also across the
// offset changes of daylight saving and after TZ changes.
#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>
#include <ostream>

#include "base/clock.h"

void PrintTo(const QDateTime& time, std::ostream* out)
{
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}

namespace vexmon {
namespace {

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_hadZone) {
            qputenv("TZ", m_previous);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }

    static void useZone(const char* zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_hadZone = qEnvironmentVariableIsSet("TZ");
    QByteArray m_previous = qgetenv("TZ");
};

void expectSameLocalTime(const QDateTime& cached, const QDateTime& local)
{
    ASSERT_EQ(cached.isValid(), local.isValid());
    if (!local.isValid()) return;
    EXPECT_EQ(cached.toMSecsSinceEpoch(), local.toMSecsSinceEpoch()) << local.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(cached.date(), local.date());
    EXPECT_EQ(cached.time(), local.time());
    EXPECT_EQ(cached.offsetFromUtc(), local.offsetFromUtc());
}

// Wall times read in order, as a log is, from a clean hour through an offset change:
// spring forward with its gap, fall back with its repeated hour, a half-hour zone
// changing in the middle of a UTC hour, a 30-minute change, and a zone without DST.
TEST_F(ZoneTest, WallTimesAcrossOffsetChangesReadAsTheCLibraryReadsThem)
{
    struct Case {
        const char* zone;
        QDate day;  // the day of the change; the walk runs from the evening before
    };
    const Case kCases[] = {
        {"Europe/Berlin", QDate(2024, 3, 31)},      {"Europe/Berlin", QDate(2024, 10, 27)},
        {"America/St_Johns", QDate(2024, 3, 10)},   {"America/St_Johns", QDate(2024, 11, 3)},
        {"Australia/Lord_Howe", QDate(2024, 4, 7)}, {"Asia/Kolkata", QDate(2024, 3, 31)},
    };
    constexpr int kStepSeconds = 7 * 60 + 13;  // lands on many minutes and seconds
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.zone);
        useZone(c.zone);
        const QDateTime from(c.day.addDays(-1), QTime(18, 0), Qt::UTC);
        const QDateTime to(c.day.addDays(1), QTime(6, 0), Qt::UTC);
        for (QDateTime wall = from; wall <= to; wall = wall.addSecs(kStepSeconds)) {
            const QTime time = wall.time().addMSecs(123);
            // In the repeated hour the C library's answer depends on its previous call: the
            // library's reading comes first, in one order whatever the compiler's order of arguments.
            const QDateTime local(wall.date(), time);
            expectSameLocalTime(Clock::fromLocal(wall.date(), time), local);
        }
    }
}

// A cached hour must not outlive the zone it was learned in: the same wall time,
// and the same now, read in one zone after another.
TEST_F(ZoneTest, AChangedZoneIsReadAfresh)
{
    constexpr const char* kZones[] = {"Europe/Berlin", "Asia/Kolkata", "America/St_Johns", "Europe/Berlin"};
    const QDate day(2024, 7, 1);
    const QTime time(12, 0, 30);
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        useZone(zone);
        expectSameLocalTime(Clock::fromLocal(day, time), QDateTime(day, time));
        expectSameLocalTime(Clock::fromLocal(day, time), QDateTime(day, time));
    }
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        useZone(zone);
        for (int i = 0; i < 2; ++i) {
            const QDateTime now = Clock::now();
            EXPECT_EQ(now.offsetFromUtc(), now.toLocalTime().offsetFromUtc());
        }
    }
}

// Parts the log may hold but no calendar has read as QDateTime reads them.
TEST(ClockTest, InvalidPartsReadAsQDateTimeReadsThem)
{
    struct Case {
        QDate date;
        QTime time;
    };
    const Case kCases[] = {
        {QDate(2024, 2, 30), QTime(1, 0)},
        {QDate(2024, 2, 3), QTime(25, 0)},
        {QDate(), QTime(1, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        Clock::fromLocal(c.date.isValid() ? c.date : QDate(2024, 2, 3), QTime(1, 0));  // a cached hour nearby
        expectSameLocalTime(Clock::fromLocal(c.date, c.time), QDateTime(c.date, c.time));
    }
}

// The walks above mean something only when the cache answers between the changes.
TEST_F(ZoneTest, AHourAwayFromChangesIsAnsweredWithItsOffset)
{
    useZone("Europe/Berlin");
    const QDate day(2024, 7, 1);
    Clock::fromLocal(day, QTime(12, 0));
    const QDateTime cached = Clock::fromLocal(day, QTime(12, 40, 5));
    EXPECT_EQ(cached.timeSpec(), Qt::OffsetFromUTC);
    expectSameLocalTime(cached, QDateTime(day, QTime(12, 40, 5)));
}

}  // namespace
}  // namespace vexmon
