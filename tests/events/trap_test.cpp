/*
 * Checks how a CTrap turns its time into text, what makeNote fills in, and what a fresh event
 * holds. The date tests switch Qt's process-wide default locale through a scope object, so the
 * expected text depends on which scope is alive when the formatting runs. The rows of the first
 * test share whatever the formatter remembers between calls, so their order is part of the test.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

#include "events/trap.h"

namespace vexmon {
namespace {

// The default locale of the case, restored afterwards.
class LocaleScope {
public:
    // The saved locale is a member and is therefore initialised before this body runs, so it
    // captures the default in force before the switch.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }
    // A copy would restore the default a second time when it is destroyed, possibly in the middle
    // of another scope.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_saved;
};

TEST(TrapDateTimeTest, LocaleFormsAndMidnight)
{
    struct Case {
        const char* name;
        QLocale locale;
        QDateTime time;
        const char* text;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Day and month differ, so a swapped order shows: 1/5/24 in the US form, 05.01.24 in the
    // German one.
    const QDate day(2024, 1, 5);
    // In order: each row also checks that the texts kept from the row before are not reused wrongly.
    const std::vector<Case> cases{
        {"US afternoon", us, QDateTime(day, QTime(15, 4, 5)), "1/5/24 3:04:05 PM"},
        {"same second, other milliseconds", us, QDateTime(day, QTime(15, 4, 5, 999)), "1/5/24 3:04:05 PM"},
        {"same second of the next day", us, QDateTime(day.addDays(1), QTime(15, 4, 5)), "1/6/24 3:04:05 PM"},
        {"US midnight", us, QDateTime(day, QTime(0, 0)), "1/5/24 12:00:00 AM"},
        {"US midnight and a quarter second", us, QDateTime(day, QTime(0, 0, 0, 250)), "1/5/24 12:00:00 AM"},
        {"US one second past midnight", us, QDateTime(day, QTime(0, 0, 1)), "1/5/24 12:00:01 AM"},
        {"German afternoon", german, QDateTime(day, QTime(15, 4, 5)), "05.01.24 15:04:05"},
        // Midnight appends the same text whatever the locale.
        {"German midnight", german, QDateTime(day, QTime(0, 0)), "05.01.24 12:00:00 AM"},
        {"invalid", german, QDateTime(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends with each pass of the loop, so the previous default returns before the next row
        // sets its own.
        const LocaleScope scope(c.locale);
        EXPECT_EQ(CTrap::dateTimeText(c.time).toStdString(), c.text);
    }
}

TEST(TrapDateTimeTest, ChangedLocaleReformats)
{
    CTrap note;
    {
        const LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
        note.makeNote(NoteKind::StartLogging, QDateTime(QDate(2024, 1, 5), QTime(15, 4, 5, 678)));
        EXPECT_EQ(note.dateTime.toStdString(), "1/5/24 3:04:05 PM");
    }
    const LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    // The time stamp is untouched here; only the default locale has changed, so a text kept for
    // this second must not survive.
    note.formatDateTime();
    EXPECT_EQ(note.dateTime.toStdString(), "05.01.24 15:04:05");
}

TEST(TrapNoteTest, KindsReadAsTheirTexts)
{
    struct Case {
        int kind;
        const char* description;
    };
    // Kinds 0 to 2 have texts. Values on either side, 3 and -1, give an empty description, yet the
    // other fields are filled in as for a known kind.
    constexpr Case kCases[]{
        {0, "Start Logging"}, {1, "Stop Logging"}, {2, "Log Rolled"}, {3, ""}, {-1, ""},
    };
    const QDateTime time(QDate(2024, 3, 1), QTime(8, 9, 10, 456));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        CTrap note;
        note.makeNote(c.kind, time);
        EXPECT_EQ(note.description.toStdString(), c.description);
        EXPECT_EQ(note.device, "Vexmon");
        EXPECT_EQ(note.severity, 2030);
        EXPECT_EQ(note.severityText, "Note");
        EXPECT_EQ(note.note, 1);
        EXPECT_TRUE(note.address.isEmpty());
        EXPECT_TRUE(note.community.isEmpty());
        EXPECT_EQ(note.definition, nullptr);
        EXPECT_TRUE(note.rawMessage.isEmpty());
        EXPECT_EQ(note.milliseconds, 456);
        EXPECT_EQ(note.timeStamp, time);
    }
}

TEST(TrapNoteTest, NewEventIsEmpty)
{
    const CTrap event;
    // -1 cannot be mistaken for a real value, which runs from 0 to 999.
    EXPECT_EQ(event.milliseconds, -1);
    EXPECT_EQ(event.definition, nullptr);
    EXPECT_EQ(event.note, 0);
    EXPECT_EQ(event.portSet, 0u);
    EXPECT_TRUE(event.rawMessage.isEmpty());
    EXPECT_TRUE(event.device.isEmpty());
}

}  // namespace
}  // namespace vexmon
