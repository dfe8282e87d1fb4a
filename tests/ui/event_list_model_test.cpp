// The event list's model: the order of CompareEvents, live insertion by binary
// search in both directions of every column, the trim rule and sorting, each
// with Qt's model checker attached.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QPersistentModelIndex>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "base/string_table.h"
#include "events/trap.h"
#include "ui/event_list_model.h"
#include "ui/gui_application.h"

namespace vexmon {
namespace {

// Event times are offsets from this fixed moment, so no result depends on when the test runs.
const QDateTime kBase(QDate(2024, 5, 6), QTime(7, 0, 0));

// The milliseconds go both into the time stamp and into their own field: makeEvent(1, 900) gives
// 07:00:01.900 and milliseconds 900. The defaults are the same for each call, so two events made
// from times alone tie on device, description, severity and address.
CTrap makeEvent(int second, int ms, const char* device = "Printer", int severity = kStrSeverityWarning,
                const char* address = "10.0.0.1", const char* description = "Paper out")
{
    CTrap event;
    event.timeStamp = kBase.addSecs(second).addMSecs(ms);
    event.milliseconds = ms;
    event.severity = severity;
    event.severityText = loadString(severity);
    // Keeps the note flag in step with the severity, so a note event is consistent in both fields.
    event.note = severity == kStrSeverityNote ? 1 : 0;
    event.device = QString::fromLatin1(device);
    event.description = QString::fromLatin1(description);
    event.address = QString::fromLatin1(address);
    event.dateTime = CTrap::dateTimeText(event.timeStamp);
    return event;
}

class EventListModelTest : public ::testing::Test {
protected:
    // An empty model, checked against the model contract while it changes.
    EventListModel& checkedModel()
    {
        // The old checker goes first, so clear() runs unobserved and the new checker starts on an
        // empty model. Tests call this once per case because they reuse the one model. In Fatal
        // mode a broken model contract ends the program instead of failing a single expectation.
        m_tester.reset();
        m_model.clear();
        m_tester =
            std::make_unique<QAbstractItemModelTester>(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        return m_model;
    }

    std::vector<QString> devices() const
    {
        std::vector<QString> names;
        for (const CTrap* event : m_model.rows()) names.push_back(event->device);
        return names;
    }

    EventListModel m_model;
    // Declared after the model it watches, so it is destroyed before it.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// One pair of events with the exact result wanted, -1, 0 or 1. A result with only the right sign
// would fail, because the test compares for equality.
struct CompareCase {
    const char* name;
    CTrap a;
    CTrap b;
    int column;
    int expected;  // ascending; descending must give the negation
};

TEST_F(EventListModelTest, CompareEventsOrdersByColumnThenTime)
{
    const CompareCase cases[] = {
        {"earlier second", makeEvent(1, 900), makeEvent(2, 0), 0, -1},
        {"same second, fewer ms", makeEvent(1, 5), makeEvent(1, 6), 0, -1},
        {"same time", makeEvent(1, 5), makeEvent(1, 5), 0, 0},
        {"device text decides", makeEvent(9, 0, "Alpha"), makeEvent(1, 0, "Beta"), 1, -1},
        {"device is case-sensitive", makeEvent(1, 0, "beta"), makeEvent(2, 0, "Beta"), 1, 1},
        {"equal devices by time", makeEvent(1, 7, "Same"), makeEvent(1, 3, "Same"), 1, 1},
        {"description decides", makeEvent(1, 0, "X", kStrSeverityWarning, "1.1.1.1", "B"),
         makeEvent(2, 0, "X", kStrSeverityWarning, "1.1.1.1", "A"), 2, 1},
        {"note before urgent", makeEvent(5, 0, "X", kStrSeverityNote), makeEvent(1, 0, "X", kStrSeverityUrgent), 3, -1},
        {"debug before informational", makeEvent(5, 0, "X", kStrSeverityDebug),
         makeEvent(1, 0, "X", kStrSeverityInformational), 3, -1},
        {"warning before urgent", makeEvent(5, 0, "X", kStrSeverityWarning), makeEvent(1, 0, "X", kStrSeverityUrgent),
         3, -1},
        {"equal severity by time", makeEvent(5, 0, "X", kStrSeverityUrgent), makeEvent(1, 0, "X", kStrSeverityUrgent),
         3, 1},
        {"10.0.0.9 before 10.0.0.10", makeEvent(5, 0, "X", kStrSeverityUrgent, "10.0.0.9"),
         makeEvent(1, 0, "X", kStrSeverityUrgent, "10.0.0.10"), 4, -1},
        {"IPX addresses by time", makeEvent(5, 0, "X", kStrSeverityUrgent, "00000001-0080C7000001"),
         makeEvent(1, 0, "X", kStrSeverityUrgent, "00000002-0080C7000001"), 4, 1},
        {"empty address by time", makeEvent(1, 0, "X", kStrSeverityUrgent, ""),
         makeEvent(5, 0, "X", kStrSeverityUrgent, ""), 4, -1},
        {"column beyond 4", makeEvent(1, 0), makeEvent(5, 0), 5, 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareEvents(c.a, c.b, c.column, 0), c.expected);
        // Direction 1 negates the tie-break by time as well: equal devices at 7 ms and 3 ms give 1
        // ascending and -1 descending, so the newer event comes first.
        EXPECT_EQ(CompareEvents(c.a, c.b, c.column, 1), -c.expected);
    }
}

TEST_F(EventListModelTest, NewestEventGoesToTheEndAscendingAndTheTopDescending)
{
    for (const int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        EventListModel& model = checkedModel();
        // Set before the first insertion, because a live insert finds its row by the current
        // column and direction.
        model.setSortState(0, direction);
        // A deque leaves its earlier elements in place on push_back, so the references already
        // given to the model stay valid while events are added.
        std::deque<CTrap> events;
        for (int i = 0; i < 5; ++i) {
            // The qPrintable buffer lasts only until the end of this statement; makeEvent copies
            // the text into a QString before that.
            events.push_back(makeEvent(i, 0, qPrintable(QStringLiteral("P%1").arg(i))));
            const int row = model.insertEvent(events.back(), true);
            EXPECT_EQ(row, direction == 0 ? i : 0);
        }
        const std::vector<QString> expected = direction == 0 ? std::vector<QString>{"P0", "P1", "P2", "P3", "P4"}
                                                             : std::vector<QString>{"P4", "P3", "P2", "P1", "P0"};
        EXPECT_EQ(devices(), expected);
    }
}

// Live insertion keeps every column's order in both directions: the rows equal a
// stable sort of the same events.
TEST_F(EventListModelTest, LiveInsertionMatchesASortInEveryColumnAndDirection)
{
    // The fixed seed repeats the same events on each run of one build. Other compilers may produce
    // different ones, since the order in which the random() arguments below are evaluated is not
    // specified.
    std::mt19937 random(7);
    const char* devices[] = {"Alpha", "Beta", "beta", "Gamma"};
    const int severities[] = {kStrSeverityUrgent, kStrSeverityWarning, kStrSeverityInformational, kStrSeverityDebug,
                              kStrSeverityNote};
    const char* addresses[] = {"10.0.0.9", "10.0.0.10", "192.168.0.1", "", "00000001-0080C7000001"};
    std::deque<CTrap> events;
    // 20 seconds times 3 millisecond values allow only 60 different times for 200 events, so equal
    // times are certain to occur and ties are exercised.
    for (int i = 0; i < 200; ++i) {
        events.push_back(makeEvent(static_cast<int>(random() % 20), static_cast<int>(random() % 3),
                                   devices[random() % 4], severities[random() % 5], addresses[random() % 5],
                                   devices[random() % 4]));
    }
    for (int column = 0; column < kEventColumnCount; ++column) {
        for (const int direction : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "column " << column << " direction " << direction);
            EventListModel& model = checkedModel();
            model.setSortState(column, direction);
            for (const CTrap& event : events) model.insertEvent(event, true);
            // Starts from the model's own rows, so the size check below shows that no event was
            // lost or added, and the sort then shows whether their order was already right.
            std::vector<const CTrap*> sorted = model.rows();
            std::stable_sort(sorted.begin(), sorted.end(), [&](const CTrap* a, const CTrap* b) {
                return CompareEvents(*a, *b, column, direction) < 0;
            });
            ASSERT_EQ(sorted.size(), events.size());
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                // Compares by CompareEvents and not by pointer, because events that tie may stand
                // in either order.
                ASSERT_EQ(CompareEvents(*model.rows()[i], *sorted[i], column, direction), 0) << "row " << i;
            }
        }
    }
}

// The live flag is passed to both insertEvent and trim, and the trim limit is one less than the
// number of seconds, so exactly one row must go.
struct TrimCase {
    const char* name;
    int column;
    int direction;
    bool live;
    // Seconds of the events in insertion order; the one removed by a limit one below.
    std::vector<int> seconds;
    int removedSecond;
};

TEST_F(EventListModelTest, TrimRemovesTheEarliestEventWhereverItIs)
{
    // With seconds 5, 1, 9 and descriptions A, B, C, the earliest event is in row 1. A live trim
    // to 2 rows must find it there, while a trim that is not live drops row 0, the event of second
    // 5, though it is not the earliest.
    const TrimCase cases[] = {
        {"time ascending, live", 0, 0, true, {1, 2, 3}, 1},
        {"time descending, live: last row", 0, 1, true, {1, 2, 3}, 1},
        // Description order puts the earliest event in the middle.
        {"by description, live", 2, 0, true, {5, 1, 9}, 1},
        {"not live: row 0", 2, 0, false, {5, 1, 9}, 5},
    };
    // Handed out in insertion order, so sorting by description keeps the events in the order they
    // were inserted.
    const char* descriptions[] = {"A", "B", "C"};
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventListModel& model = checkedModel();
        model.setSortState(c.column, c.direction);
        std::deque<CTrap> events;
        for (std::size_t i = 0; i < c.seconds.size(); ++i) {
            events.push_back(makeEvent(c.seconds[i], 0, "X", kStrSeverityWarning, "10.0.0.1", descriptions[i % 3]));
            model.insertEvent(events.back(), c.live);
        }
        model.trim(static_cast<int>(c.seconds.size()) - 1, c.live);
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.seconds.size()) - 1);
        // The seconds in a case all differ, so the right row count together with the absence of
        // the removed second proves that the other events remain.
        for (const CTrap* event : model.rows()) {
            EXPECT_NE(event->timeStamp.toSecsSinceEpoch(), kBase.addSecs(c.removedSecond).toSecsSinceEpoch());
        }
        // A limit of 0 leaves no row.
        model.trim(0, c.live);
        EXPECT_EQ(model.rowCount(), 0);
    }
}

TEST_F(EventListModelTest, SortKeepsSelectedRowsOnTheirEvents)
{
    EventListModel& model = checkedModel();
    std::deque<CTrap> events;
    for (int i = 0; i < 4; ++i) {
        // Descriptions run against time: seconds 0 to 3 get "3", "2", "1", "0", so sorting by
        // description reverses the rows.
        events.push_back(makeEvent(i, 0, "X", kStrSeverityWarning, "10.0.0.1", qPrintable(QString::number(3 - i))));
        model.insertEvent(events.back(), true);
    }
    // Qt's selections are kept in persistent indexes, so this one stands for a selected row. It
    // starts on "2" in row 1 and must follow that event to row 2, where the ascending order 0, 1,
    // 2, 3 puts it.
    const QPersistentModelIndex second(model.index(1, 2));
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(model.sortColumn(), 2);
    EXPECT_EQ(model.sortDirection(), 0);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("0"));
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(second.data().toString(), QStringLiteral("2"));
    EXPECT_EQ(second.row(), 2);
}

TEST_F(EventListModelTest, RowsShowTheEventsTextsIconAndSeverityTip)
{
    EventListModel& model = checkedModel();
    const CTrap event = makeEvent(1, 0, "Printer 3", kStrSeverityUrgent, "192.0.2.7", "Paper out");
    model.insertEvent(event, true);
    // In column order, and in need of one entry per column, because the loop below indexes it up
    // to kEventColumnCount.
    const QString expected[] = {event.dateTime, QStringLiteral("Printer 3"), QStringLiteral("Paper out"),
                                QStringLiteral("Urgent"), QStringLiteral("192.0.2.7")};
    for (int column = 0; column < kEventColumnCount; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(model.data(model.index(0, column)).toString(), expected[column]);
    }
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Urgent"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date & Time"));
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Address"));
    // The first call takes the row out, so the second finds nothing and reports false.
    EXPECT_TRUE(model.removeEvent(event));
    EXPECT_FALSE(model.removeEvent(event));
}

}  // namespace
}  // namespace vexmon
