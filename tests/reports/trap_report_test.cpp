/*
 * Runs the report engine over small hand-built logs and compares the finished table, as
 * tab-separated text, with the expected lines. Most tests write a log through the shared fixture,
 * open it, add a report definition to the configuration and pass its index to the engine with a
 * filter and a decoder. The cases cover grouping by key, summing columns, time bounds, the order
 * of several logs, cancelling and a damaged log. One test feeds the same events from memory
 * instead of a log, and another looks at the column layout without counting events.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <deque>

#include "reports/report_test_support.h"

namespace vexmon::test {
namespace {

// Two days of events: devices spelled in two cases, a note, a trap without its
// counter and delta, one whose counter is an OCTET STRING, and a counter at
// the 32-bit maximum, so sums need 64 bits.
std::vector<Logged> twoDays()
{
    // Seven items, of which six are events. The order matters: the first spelling of a device met
    // is the one a report shows, and the tests split the list by position.
    return {
        {at(6, 0, 40), QStringLiteral("Print Server 7"), paperOut(1, counter(2048), ber::integer(-2048))},
        {at(6, 10, 0), QString(), QByteArray()},
        {at(6, 13, 5), QStringLiteral("PRINT SERVER 7"), paperOut(2, counter(1023), ber::integer(5))},
        {at(6, 13, 59, 59), QStringLiteral("Hub"), linkDown(1)},
        {at(7, 9, 0), QStringLiteral("hub"), paperOut(1, counter(4294967295), ber::integer(-1))},
        {at(7, 10, 0), QStringLiteral("Hub"), paperOut(3, std::nullopt, std::nullopt)},
        {at(7, 11, 0), QStringLiteral("Hub"), paperOut(3, ber::octets("12"), ber::integer(7))},
    };
}

// One report definition and the text it must give. Key and columns are written as a name, a label
// and an optional third part: an hour or day grouping for a <DateTime> key, a divisor for a field
// column. An empty event list lets every event take part.
struct EngineCase {
    const char* name;
    QString key;
    QStringList columns;
    QStringList events;
    const char* expected;  // the tab form; empty: no rows
};

class TrapReportTest : public ReportTestBase {};

TEST_F(TrapReportTest, CountsHandBuiltLogByEveryKindOfKeyAndColumn)
{
    // The KB column shows that division comes before summing: 2048, 1023 and 4294967295 over 1024
    // give 2 + 0 + 4194303 = 4194305, while dividing the sum would give 4194306. DeltaK rounds
    // toward zero in the same way: -2048 gives -2 and -1 gives 0. In the repeated-label case both
    // columns add to one total, so each of the five Paper Out events counts twice and gives 10.
    const std::vector<EngineCase> cases = {
        {"event names, notes not counted",
         "<EventName>,Event",
         {"<EventCount>,Count"},
         {},
         "Event\tCount\nLink Down\t1\nPaper Out\t5\nTotals\t6\n"},
        {"devices without regard to case, first spelling kept",
         "<DeviceName>,Device",
         {"<EventCount>,Count"},
         {},
         "Device\tCount\nHub\t4\nPrint Server 7\t2\nTotals\t6\n"},
        {"hours, midnight hour written in full",
         "<DateTime>,Hour,hour",
         {"<EventCount>,Events"},
         {},
         "Hour\tEvents\n5/6/24 12:00:00 AM\t1\n5/6/24 1:00:00 PM\t2\n5/7/24 9:00:00 AM\t1\n"
         "5/7/24 10:00:00 AM\t1\n5/7/24 11:00:00 AM\t1\nTotals\t6\n"},
        {"days", "<DateTime>,Day,DAY", {"<EventCount>,Events"}, {}, "Day\tEvents\n5/6/24\t3\n5/7/24\t3\nTotals\t6\n"},
        {"date-time text",
         "<DateTime>,When",
         {"Link Down,Downs"},
         {},
         "When\tDowns\n5/6/24 1:59:59 PM\t1\nTotals\t1\n"},
        {"field sums in 64 bits, divisors per event, signed division, missing and mistyped fields add nothing",
         "<EventName>,Event",
         {"bytes,Bytes", "bytes,KB,1024", "delta,Delta", "delta,DeltaK,1024"},
         {},
         "Event\tBytes\tKB\tDelta\tDeltaK\nPaper Out\t4294970366\t4194305\t-2037\t-2\n"
         "Totals\t4294970366\t4194305\t-2037\t-2\n"},
        {"field key", "port,Port", {"<EventCount>,Count"}, {}, "Port\tCount\n1\t3\n2\t1\n3\t2\nTotals\t6\n"},
        {"repeated label: one total, shown under its last column",
         "<EventName>,Event",
         {"<EventCount>,Total", "Paper Out,Total"},
         {},
         "Event\tTotal\tTotal\nLink Down\t\t1\nPaper Out\t\t10\nTotals\t\t11\n"},
        {"count beside definition columns, a label never received shows 0",
         "<DeviceName>,Device",
         {"<EventCount>,All", "Link Down,Downs"},
         {},
         "Device\tAll\tDowns\nHub\t4\t1\nPrint Server 7\t2\t0\nTotals\t6\t1\n"},
        {"listed events only",
         "<EventName>,Event",
         {"<EventCount>,Count"},
         {"Link Down"},
         "Event\tCount\nLink Down\t1\nTotals\t1\n"},
        {"field key without a column that applies: the totals alone", "port,Port", {"nosuch,X"}, {}, "Port\nTotals\n"},
        {"names that match nothing", "<EventName>,Event", {"nosuch,X"}, {}, ""},
        {"names compared with case", "<eventname>,Event", {"<EventCount>,Count"}, {}, ""},
    };
    std::vector<CTrapLog*> logs;
    CTrapLog log;
    // The log is opened once and read again by each case, so a run must leave it fit for the next
    // one.
    ASSERT_EQ(log.Open(writeLog(QStringLiteral("two-days.log"), twoDays()), true), 0);
    logs.push_back(&log);
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Definitions pile up in the configuration from case to case; the returned index keeps
        // each run on its own.
        const int report = addReport(c.key, c.columns, c.events);
        CTrapReport engine(m_config);
        ReportTable table;
        ReportDecoder source = decoder();
        const ReportOutcome outcome = engine.RunOnLogs(report, logs, allEventsFilter(), source, table);
        // An empty expectation stands for the NoRows outcome. That differs from a table with only
        // a heading and a totals line, which counts as Built.
        if (*c.expected == '\0') {
            EXPECT_EQ(outcome, ReportOutcome::NoRows);
        } else {
            EXPECT_EQ(outcome, ReportOutcome::Built);
            EXPECT_EQ(reportText(table, ReportTextForm::Tab), QByteArray(c.expected));
        }
    }
    // Not even the cases without rows may put up a message box.
    EXPECT_TRUE(m_presenter.boxes.empty());
}

// Both bounds fall exactly on an event, 13:05 on the 6th and 9:00 on the 7th. With the one at
// 13:59:59 between them that makes three; an exclusive bound would lose one. The event at 0:40 is
// outside, so its spelling of the device is never met and the upper-case one is shown.
TEST_F(TrapReportTest, ReportFilterTimeBoundsAreInclusive)
{
    m_config.Report.FirstEvent = 0;
    m_config.Report.StartTime = at(6, 13, 5);
    m_config.Report.LastEvent = 0;
    m_config.Report.EndTime = at(7, 9, 0);
    CTrapLog log;
    ASSERT_EQ(log.Open(writeLog(QStringLiteral("bounds.log"), twoDays()), true), 0);
    const int report = addReport(QStringLiteral("<DeviceName>,Device"), {QStringLiteral("<EventCount>,Count")});
    CTrapReport engine(m_config);
    ReportTable table;
    ReportDecoder source = decoder();
    ASSERT_EQ(engine.RunOnLogs(report, {&log}, reportFilter(m_config), source, table), ReportOutcome::Built);
    EXPECT_EQ(reportText(table, ReportTextForm::Tab),
              QByteArray("Device\tCount\nHub\t2\nPRINT SERVER 7\t1\nTotals\t3\n"));
}

TEST_F(TrapReportTest, LogsCountInOrderAndMatchTheCache)
{
    const std::vector<Logged> items = twoDays();
    CTrapLog first;
    CTrapLog second;
    // The first log gets the 0:40 event and the note, the second the other five events. The two
    // spellings of the print server thus lie in different logs, and the spelling shown tells which
    // log was read first.
    ASSERT_EQ(first.Open(writeLog(QStringLiteral("first.log"), {items.begin(), items.begin() + 2}), true), 0);
    ASSERT_EQ(second.Open(writeLog(QStringLiteral("second.log"), {items.begin() + 2, items.end()}), true), 0);
    const int report = addReport(QStringLiteral("<DeviceName>,Device"), {QStringLiteral("<EventCount>,Count")});

    CTrapReport engine(m_config);
    ReportTable fromLogs;
    ReportDecoder source = decoder();
    // Logs count in the order given: the second log's spelling is met first.
    ASSERT_EQ(engine.RunOnLogs(report, {&second, &first}, allEventsFilter(), source, fromLogs), ReportOutcome::Built);
    EXPECT_EQ(reportText(fromLogs, ReportTextForm::Tab),
              QByteArray("Device\tCount\nHub\t4\nPRINT SERVER 7\t2\nTotals\t6\n"));

    // The same items in their original order, held in memory, so the mixed-case spelling comes
    // first again.
    std::deque<std::unique_ptr<CTrap>> cache;
    for (const Logged& item : items) {
        auto cached = std::make_unique<CTrap>();
        if (item.message.isEmpty()) {
            cached->makeNote(NoteKind::StartLogging, item.time);
        } else {
            *cached = event(item.time, item.device, QStringLiteral("192.0.2.7"), item.message);
        }
        cache.push_back(std::move(cached));
    }
    ReportTable fromCache;
    // The engine that has just counted the logs is used again. The counts must be 4 and 2, not 8
    // and 4, so a run starts from zero.
    ASSERT_EQ(engine.RunOnCache(report, cache, viewFilter(m_config), source, fromCache), ReportOutcome::Built);
    EXPECT_EQ(reportText(fromCache, ReportTextForm::Tab),
              QByteArray("Device\tCount\nHub\t4\nPrint Server 7\t2\nTotals\t6\n"));
}

// Stops at the first call: the events read up to then stay counted.
class CancelAtOnce : public ReportProgress {
public:
    // Records the count it is given, so the test can check both when the call came and that none
    // followed it.
    bool eventsRead(int count) override
    {
        seen.push_back(count);
        return false;
    }
    std::vector<int> seen;
};

TEST_F(TrapReportTest, CancelKeepsWhatWasCounted)
{
    std::vector<Logged> items;
    // The 25 events are more than one progress interval, so the cancel falls in the middle of the
    // log.
    for (int i = 0; i < 25; ++i) items.push_back({at(6, 1, i), QStringLiteral("Hub"), linkDown(1)});
    CTrapLog log;
    ASSERT_EQ(log.Open(writeLog(QStringLiteral("many.log"), items), true), 0);
    const int report = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Count")});
    CTrapReport engine(m_config);
    ReportTable table;
    CancelAtOnce cancel;
    ReportDecoder source{*m_decoder, m_session, &cancel};
    // The log is passed twice to show that a cancel ends the whole run and not just the current
    // log. The outcome is still Built, with 10 of the 50 possible events counted.
    ASSERT_EQ(engine.RunOnLogs(report, {&log, &log}, allEventsFilter(), source, table), ReportOutcome::Built);
    EXPECT_EQ(cancel.seen, std::vector<int>{CTrapReport::kProgressEvery});
    EXPECT_EQ(reportText(table, ReportTextForm::Tab), QByteArray("Event\tCount\nLink Down\t10\nTotals\t10\n"));
}

TEST_F(TrapReportTest, DamagedLogIsReportedOnceAndDropsTheReport)
{
    const QString file = writeLog(QStringLiteral("damaged.log"), twoDays());
    QByteArray bytes = readFile(file);
    // The header now promises five records more than were written. Opening still succeeds; the
    // damage shows only when the run reads past the last real record.
    setLe32(bytes, logformat::kHeaderRecordCount, le32(bytes, logformat::kHeaderRecordCount) + 5);
    writeFile(file, bytes);
    CTrapLog log;
    ASSERT_EQ(log.Open(file, true), 0);
    const int report = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Count")});
    CTrapReport engine(m_config);
    ReportTable table;
    ReportDecoder source = decoder();
    EXPECT_EQ(engine.RunOnLogs(report, {&log}, allEventsFilter(), source, table), ReportOutcome::ReadFailed);
    // The events read before the failure are dropped too, unlike after a cancel.
    EXPECT_TRUE(table.rows.empty());
    ASSERT_EQ(m_presenter.boxes.size(), 1U);
    EXPECT_TRUE(m_presenter.boxes[0].text.contains(QLatin1String("Unable to read event log.")));
    EXPECT_TRUE(m_presenter.boxes[0].text.contains(QLatin1String("damaged.log")));
}

// Checks which trap definitions take part in a report and where each column gets its value.
// Position 1 stands for the event itself, used by <EventCount> and by a definition's own name. A
// field has its number plus one, so port is 2, bytes 3 and delta 4.
TEST_F(TrapReportTest, LayoutTakesDefinitionsThatHaveTheKeyOrAColumn)
{
    struct LayoutCase {
        const char* name;
        QString key;
        QStringList columns;
        std::vector<std::vector<qint32>> positions;  // per definition taking part: key, then columns
    };
    // In the third case Paper Out has both fields and gives 3 and 2 in column order, while Link
    // Down has no bytes field and gives only 2. In the last case only Paper Out has the delta
    // field, so Link Down is left out although <EventCount> would apply to it.
    const std::vector<LayoutCase> cases = {
        {"count applies to all", "<EventName>", {"<EventCount>"}, {{kKeyEventName, 1}, {kKeyEventName, 1}}},
        {"a definition's own name applies to it alone", "<DeviceName>", {"Link Down"}, {{kKeyDeviceName, 1}}},
        {"a field applies where it is named",
         "<DateTime>",
         {"bytes", "port"},
         {{kKeyDateTime, 3, 2}, {kKeyDateTime, 2}}},
        {"a field key takes the definitions that have it", "delta", {"<EventCount>"}, {{4, 1}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReportDef definition;
        definition.key = c.key;
        definition.columns = c.columns;
        CTrapReport engine(m_config);
        // Called directly, so the definition need not be in the configuration and no log is read.
        engine.BuildLayout(definition);
        std::vector<std::vector<qint32>> positions;
        for (const ReportEventLayout& layout : engine.layout()) {
            std::vector<qint32> specs;
            for (const ReportColumnSpec& spec : layout.specs) specs.push_back(spec.position);
            positions.push_back(specs);
        }
        EXPECT_EQ(positions, c.positions);
    }
}

}  // namespace
}  // namespace vexmon::test
