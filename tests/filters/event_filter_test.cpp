// The three filter tests: device selection, event selection, time windows and notes.
#include <gtest/gtest.h>

#include <array>

#include "config/config.h"
#include "definitions/trapdef.h"
#include "events/trap.h"
#include "filters/event_filter.h"

namespace vexmon {
namespace {

// Lets each test run the same rows against the three filters.
constexpr std::array kKinds = {FilterKind::Log, FilterKind::View, FilterKind::Report};
// Port n is bit n - 1, so port 3 is 1 << 2 = 0x4.
constexpr PortSet kPort3 = 0x4;
// The other filters of the device select every port but 3, so a test that read
// the wrong filter's set would give the opposite answer.
constexpr PortSet kAllButPort3 = ~kPort3;

// Text for SCOPED_TRACE, so that a failure inside the nested loops names the filter. Report leaves
// the switch and returns below it, which gives the function a return on every path.
const char* kindName(FilterKind kind)
{
    switch (kind) {
    case FilterKind::Log: return "log";
    case FilterKind::View: return "view";
    case FilterKind::Report: break;
    }
    return "report";
}

// Picks the filter function by kind, so one table of cases can drive all three.
bool passes(FilterKind kind, const CConfig& config, const CTrap& event)
{
    switch (kind) {
    case FilterKind::Log: return PassesLogFilter(config, event);
    case FilterKind::View: return PassesViewFilter(config, event);
    case FilterKind::Report: break;
    }
    return PassesReportFilter(config, event);
}

// Returns a reference into the config through the member pointers of filterMembers, so tests can
// write the setting of one kind without naming its field. The two helpers below work the same way.
// A wrong entry in filterMembers would make these tests write to the wrong filter.
int& methodOf(CConfig& config, FilterKind kind)
{
    return config.*filterMembers(kind).selectionMethod;
}

CCommunityNames& communityOf(CConfig& config, FilterKind kind)
{
    return config.*filterMembers(kind).communities;
}

qint32& flagOf(CTrapDef& definition, FilterKind kind)
{
    return definition.*filterMembers(kind).flag;
}

class EventFilterTest : public ::testing::Test {
protected:
    // The event points at the fixture's own definition, and both live as long as the fixture.
    // Tests that expect a pass without touching the flags rely on a default CTrapDef being
    // selected in the three filters.
    EventFilterTest()
    {
        m_event.definition = &m_definition;
        m_event.community = QStringLiteral("Public");
        m_event.address = QStringLiteral("10.0.0.1");
        m_event.portSet = kPortSetNoPort;
        m_event.timeStamp = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    }

    // Gives the filter of this kind the community "Public" and port 3 of the device
    // at 10.0.0.1; the other two filters get "public" and every other port.
    void selectFor(FilterKind kind)
    {
        // Indexed by the numeric value of the kind, so this needs Log, View and Report to be 0, 1
        // and 2, in the order in which CDevice takes its port sets. For View the sets become all
        // but 3, port 3, all but 3.
        PortSet ports[3] = {kAllButPort3, kAllButPort3, kAllButPort3};
        ports[static_cast<int>(kind)] = kPort3;
        // The function is called once per kind on the same config; without this the devices of
        // earlier kinds would stay in the list under the same address.
        m_config.Devices.DeleteAll();
        m_config.Devices.Add(CDevice("printer", "10.0.0.1", ports[0], ports[1], ports[2], 4));
        // The lists differ only in the case of one letter, so an event with community "Public"
        // tells the right list from the wrong one. Methods start at 0, and the test then sets only
        // the one under test.
        for (FilterKind other : kKinds) {
            communityOf(m_config, other).names = {other == kind ? QStringLiteral("Public") : QStringLiteral("public")};
            methodOf(m_config, other) = 0;
        }
    }

    CConfig m_config;
    CTrapDef m_definition;
    CTrap m_event;
};

TEST_F(EventFilterTest, DeviceSelectionByMethod)
{
    struct SelectionCase {
        const char* name;
        int method;
        const char* community;
        const char* address;
        PortSet ports;
        bool expected;
    };
    static const SelectionCase kCases[] = {
        {"no filtering passes an unknown device", 0, "other", "10.9.9.9", 0, true},
        {"community in the list", 1, "Public", "10.9.9.9", 0, true},
        {"community differing in case", 1, "public", "10.0.0.1", kPort3, false},
        {"empty community not in the list", 1, "", "10.0.0.1", kPort3, false},
        {"device with the event's port selected", 2, "other", "10.0.0.1", kPort3, true},
        {"device without the event's port", 2, "Public", "10.0.0.1", 0x2, false},
        {"event naming no port, device with one selected", 2, "other", "10.0.0.1", kPortSetNoPort, true},
        {"event with an empty port set", 2, "Public", "10.0.0.1", 0, false},
        {"address not in the device list", 2, "Public", "10.0.0.10", kPortSetNoPort, false},
        {"address compared exactly", 2, "Public", "10.0.0.1 ", kPortSetNoPort, false},
        {"method 3 behaves as 0", 3, "other", "10.9.9.9", 0, true},
        {"method -1 behaves as 0", -1, "other", "10.9.9.9", 0, true},
    };
    for (FilterKind kind : kKinds) {
        selectFor(kind);
        for (const SelectionCase& c : kCases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.name);
            // The other two methods stay at 0, which passes everything, so reading the wrong
            // method shows in the rows that expect a refusal.
            methodOf(m_config, kind) = c.method;
            m_event.community = QString::fromLatin1(c.community);
            m_event.address = QString::fromLatin1(c.address);
            m_event.portSet = c.ports;
            EXPECT_EQ(passes(kind, m_config, m_event), c.expected);
        }
    }
}

TEST_F(EventFilterTest, EventSelectionIsTheDefinitionsOwnFlag)
{
    for (FilterKind kind : kKinds) {
        for (const qint32 flag : {0, 1}) {
            SCOPED_TRACE(std::string(kindName(kind)) + " flag " + std::to_string(flag));
            // The other two flags are the opposite, so reading the wrong one shows.
            for (FilterKind other : kKinds) {
                flagOf(m_definition, other) = other == kind ? flag : 1 - flag;
            }
            // The device method is still the default here, so the flag alone decides the result.
            EXPECT_EQ(passes(kind, m_config, m_event), flag != 0);
        }
    }
}

// A null definition is an ordinary refusal, not an error: the filters must test the pointer before
// they read a flag through it.
TEST_F(EventFilterTest, EventWithoutDefinitionPassesNoFilter)
{
    m_event.definition = nullptr;
    for (FilterKind kind : kKinds) {
        SCOPED_TRACE(kindName(kind));
        EXPECT_FALSE(passes(kind, m_config, m_event));
    }
}

TEST_F(EventFilterTest, TimeWindowBoundsAreInclusiveToTheSecond)
{
    const QDateTime start(QDate(2026, 3, 10), QTime(8, 0));
    const QDateTime end(QDate(2026, 3, 10), QTime(17, 0));
    // The first two numbers switch the bounds off: a nonzero firstEvent drops the start, a nonzero
    // lastEvent drops the end, each independently of the other.
    struct WindowCase {
        const char* name;
        int firstEvent;
        int lastEvent;
        QDateTime time;
        bool expected;  // for the view and report filters; the log filter has no window
    };
    // Times are cut to whole seconds, not rounded. 17:00:00.999 counts as 17:00:00 and still
    // passes, while 7:59:59.999 counts as 7:59:59 and is refused.
    const WindowCase kCases[] = {
        {"at the start time", 0, 0, start, true},
        {"at the end time", 0, 0, end, true},
        {"a second before the start", 0, 0, start.addSecs(-1), false},
        {"a second after the end", 0, 0, end.addSecs(1), false},
        {"milliseconds past the end count as the end", 0, 0, end.addMSecs(999), true},
        {"milliseconds before the start count as the second before", 0, 0, start.addMSecs(-1), false},
        {"no lower bound", 1, 0, start.addDays(-400), true},
        {"no upper bound", 0, 1, end.addDays(400), true},
        {"no bounds", 1, 1, QDateTime(QDate(1999, 1, 1), QTime(0, 0)), true},
        {"upper bound still applies without a lower one", 1, 0, end.addSecs(1), false},
        {"lower bound still applies without an upper one", 0, 1, start.addSecs(-1), false},
    };
    for (FilterKind kind : kKinds) {
        for (const WindowCase& c : kCases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.name);
            // Only this filter's window is in use; a test that read the other window
            // would let everything through.
            m_config.View = {};
            m_config.Report = {};
            // The log kind also gets the view window, so its rows prove that the log filter passes
            // events the window would refuse.
            CConfig::TimeWindow& window = kind == FilterKind::Report ? m_config.Report : m_config.View;
            window = {c.firstEvent, c.lastEvent, start, end};
            m_event.timeStamp = c.time;
            EXPECT_EQ(passes(kind, m_config, m_event), kind == FilterKind::Log || c.expected);
        }
    }
}

// A bound in use whose time is invalid bounds nothing: no event is refused by
// it, none admitted past the other bound, and no day number overflows.
TEST_F(EventFilterTest, AnInvalidBoundTimeBoundsNothing)
{
    const QDateTime start(QDate(2026, 3, 10), QTime(8, 0));
    const QDateTime end(QDate(2026, 3, 10), QTime(17, 0));
    struct InvalidCase {
        const char* name;
        QDateTime start;
        QDateTime end;
        QDateTime time;
        bool expected;
    };
    // Both bounds are in use in these rows, since the flags below are 0. The refused rows show
    // that the valid bound still applies when the other one is invalid.
    const InvalidCase kCases[] = {
        {"invalid end, event long after", start, {}, end.addDays(400), true},
        {"invalid end, event before the start", start, {}, start.addSecs(-1), false},
        {"invalid start, event long before", {}, end, start.addDays(-400), true},
        {"invalid start, event after the end", {}, end, end.addSecs(1), false},
        {"both invalid", {}, {}, QDateTime(QDate(1999, 1, 1), QTime(0, 0)), true},
    };
    // The log filter is left out because it has no window.
    for (FilterKind kind : {FilterKind::View, FilterKind::Report}) {
        for (const InvalidCase& c : kCases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.name);
            m_config.View = {};
            m_config.Report = {};
            CConfig::TimeWindow& window = kind == FilterKind::Report ? m_config.Report : m_config.View;
            window = {0, 0, c.start, c.end};
            m_event.timeStamp = c.time;
            EXPECT_EQ(passes(kind, m_config, m_event), c.expected);
        }
    }
}

// A reversed window is not read as one that wraps past midnight. With start 17:00 and end 8:00,
// the event at 8:00 fails the start, the one at 17:00 fails the end, and noon fails both.
TEST_F(EventFilterTest, StartPastEndLetsNothingThrough)
{
    m_config.View = {0, 0, QDateTime(QDate(2026, 3, 10), QTime(17, 0)), QDateTime(QDate(2026, 3, 10), QTime(8, 0))};
    m_config.Report = m_config.View;
    for (const QTime time : {QTime(8, 0), QTime(12, 0), QTime(17, 0)}) {
        SCOPED_TRACE(time.toString().toStdString());
        m_event.timeStamp = QDateTime(QDate(2026, 3, 10), time);
        EXPECT_FALSE(PassesViewFilter(m_config, m_event));
        EXPECT_FALSE(PassesReportFilter(m_config, m_event));
    }
}

TEST_F(EventFilterTest, NotesFollowEachFiltersOwnRule)
{
    // Turns the fixture's event into a note; the loop below then changes only its time stamp.
    m_event.makeNote(NoteKind::StartLogging, QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    const QDateTime start(QDate(2026, 3, 10), QTime(8, 0));
    const QDateTime end(QDate(2026, 3, 10), QTime(17, 0));
    struct NoteCase {
        const char* name;
        int showNotes;
        QTime noteTime;
        bool log;
        bool view;
        bool report;
    };
    // The log filter takes a note whatever ShowNotes and the window say. The view filter needs
    // both ShowNotes and a time inside its window: 7:59:59 and 17:00:01 each miss by one second.
    // The report filter refuses notes altogether.
    static const NoteCase kCases[] = {
        {"inside the window, notes shown", 1, QTime(12, 0), true, true, false},
        {"inside the window, notes hidden", 0, QTime(12, 0), true, false, false},
        {"before the window, notes shown", 1, QTime(7, 59, 59), true, false, false},
        {"after the window, notes shown", 1, QTime(17, 0, 1), true, false, false},
    };
    // Every other criterion refuses everything: notes must not be tested by them.
    for (FilterKind kind : kKinds) {
        // Selection by community with an empty list would refuse any ordinary event, so a note
        // that passes has skipped this criterion.
        methodOf(m_config, kind) = static_cast<int>(SelectionMethod::CommunityNames);
        communityOf(m_config, kind).names.clear();
    }
    m_config.View = {0, 0, start, end};
    // Both report bounds are off, so a refused note is refused for being a note and not for its
    // time.
    m_config.Report = {1, 1, start, end};
    for (const NoteCase& c : kCases) {
        SCOPED_TRACE(c.name);
        m_config.ShowNotes = c.showNotes;
        m_event.timeStamp = QDateTime(QDate(2026, 3, 10), c.noteTime);
        EXPECT_EQ(PassesLogFilter(m_config, m_event), c.log);
        EXPECT_EQ(PassesViewFilter(m_config, m_event), c.view);
        EXPECT_EQ(PassesReportFilter(m_config, m_event), c.report);
    }
}

// Stored numbers outside 0 to 2 fall back to no filtering, so an odd setting lets events through
// instead of hiding them. The largest int and -1 cover both ends of the range.
TEST(SelectionMethodTest, StoredValuesMapToTheThreeMethods)
{
    struct MethodCase {
        int value;
        SelectionMethod expected;
    };
    static constexpr MethodCase kCases[] = {
        {0, SelectionMethod::NoFiltering},   {1, SelectionMethod::CommunityNames},
        {2, SelectionMethod::DeviceAddress}, {3, SelectionMethod::NoFiltering},
        {-1, SelectionMethod::NoFiltering},  {0x7FFFFFFF, SelectionMethod::NoFiltering},
    };
    for (const MethodCase& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(selectionMethodFromValue(c.value), c.expected);
    }
}

}  // namespace
}  // namespace vexmon
