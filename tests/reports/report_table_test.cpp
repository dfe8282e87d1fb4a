/*
 * Tests report tables as text, as files and under sorting. A table is written in tab or comma form
 * and parsed back, with the first line giving the headings and every later line fitted to that
 * number of columns. Saving and reading files builds on the same text, and a failed save must
 * leave the old file whole. Sorting orders the rows by a column's type but keeps the last row, the
 * totals, in place. Most tests build their tables with one helper that assigns the column types as
 * the parser does.
 */
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <csignal>

#include "base/string_table.h"
#include "reports/report_table.h"

namespace vexmon {
namespace {

// The first column is left-aligned and sorts automatically; the others are right-aligned numbers.
// parseReportText() gives the same layout, so built and parsed tables sort alike.
ReportTable tableOf(const QStringList& headings, const std::vector<QStringList>& rows)
{
    ReportTable table;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        table.columns.push_back({headings[i], i > 0, i == 0 ? ReportSortType::Automatic : ReportSortType::Number});
    }
    table.rows = rows;
    return table;
}

std::vector<QStringList> rowsOf(const ReportTable& table)
{
    return table.rows;
}

QStringList headingsOf(const ReportTable& table)
{
    QStringList headings;
    for (const ReportColumn& column : table.columns) headings.append(column.heading);
    return headings;
}

TEST(ReportTextTest, BothFormsReadBackExactlyAsSaved)
{
    // The cells hold what could break a line apart: commas, quotes and empty text. The row of
    // empty cells must come back too; its separators keep it from being taken for a blank line,
    // which the parser skips.
    const ReportTable saved = tableOf({"Device, site", "Jobs", "Pages \"A4\""}, {{"Hub, 2nd floor", "", "7"},
                                                                                 {"say \"hi\"", "3", ""},
                                                                                 {"", "-5", "12345678901234"},
                                                                                 {"", "", ""},
                                                                                 {"Totals", "-2", "12345678901241"}});
    for (const ReportTextForm form : {ReportTextForm::Tab, ReportTextForm::Comma}) {
        SCOPED_TRACE(form == ReportTextForm::Tab ? "tab" : "comma");
        ReportTable read;
        ASSERT_EQ(parseReportText(reportText(saved, form), read), 0);
        EXPECT_EQ(headingsOf(read), headingsOf(saved));
        EXPECT_EQ(rowsOf(read), rowsOf(saved));
    }
}

TEST(ReportTextTest, FormsAsWritten)
{
    const ReportTable table = tableOf({"Device", "Jobs"}, {{"a \"b\", c", "1"}, {"Totals", "1"}});
    EXPECT_EQ(reportText(table, ReportTextForm::Tab), QByteArray("Device\tJobs\na \"b\", c\t1\nTotals\t1\n"));
    // The comma form quotes every cell and doubles the quotes inside it; the tab form writes
    // quotes and commas as they are.
    EXPECT_EQ(reportText(table, ReportTextForm::Comma),
              QByteArray("\"Device\",\"Jobs\"\n\"a \"\"b\"\", c\",\"1\"\n\"Totals\",\"1\"\n"));
    // A tab or line break in a cell would split it when read back.
    EXPECT_EQ(reportText(tableOf({"A", "B"}, {{"x\ty\nz", "1"}}), ReportTextForm::Tab), QByteArray("A\tB\nx y z\t1\n"));
}

TEST(ReportTextTest, LinesSplitByPosition)
{
    struct SplitCase {
        QString line;
        QStringList cells;
    };
    // One tab anywhere makes the tab the separator, and commas are then plain text. Blanks around
    // unquoted cells are trimmed, a doubled quote inside quotes stands for one, and an unclosed
    // quote runs to the end of the line.
    const std::vector<SplitCase> cases = {
        {"a\t\tc", {"a", "", "c"}},       {" a \t b ", {"a", "b"}},
        {"a,,c", {"a", "", "c"}},         {"\"a,b\",\"\",\"c\"\"d\"", {"a,b", "", "c\"d"}},
        {"a, b ,\"c\"", {"a", "b", "c"}}, {"tab wins,\tx", {"tab wins,", "x"}},
        {"\"unclosed,x", {"unclosed,x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(splitReportLine(c.line), c.cells);
    }
}

TEST(ReportTextTest, ReadingRefusesTextWithoutTwoColumnsAndPadsShortLines)
{
    ReportTable table;
    EXPECT_EQ(parseReportText(QByteArray(), table), kStrReportFileFormat);
    EXPECT_EQ(parseReportText("Device\nHub\n", table), kStrReportFileFormat);
    // Three headings set the width. The Hub line is one cell short and gets an empty one, the
    // blank line is skipped, and the fourth cell of the PS7 line is dropped.
    ASSERT_EQ(parseReportText("Device\tJobs\tPages\r\nHub\t1\r\n\r\nPS7\t1\t2\t3\r\n", table), 0);
    EXPECT_EQ(rowsOf(table), (std::vector<QStringList>{{"Hub", "1", ""}, {"PS7", "1", "2"}}));
    EXPECT_EQ(table.columns[0].sortType, ReportSortType::Automatic);
    EXPECT_FALSE(table.columns[0].rightAligned);
    EXPECT_EQ(table.columns[2].sortType, ReportSortType::Number);
    EXPECT_TRUE(table.columns[2].rightAligned);
}

TEST(ReportFileTest, MissingFileAndSavedFileRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ReportTable table;
    unsigned cause = 0;
    EXPECT_EQ(readReportFile(dir.filePath("none.txt"), table, cause), kStrReportFileOpenError);
    EXPECT_EQ(cause, 2U);

    const ReportTable saved = tableOf({"Device", "Jobs"}, {{"Hub", "4"}, {"Totals", "4"}});
    const QString file = dir.filePath("report.txt");
    // Saved in comma form and read without naming the form, since the reader finds the separator
    // by itself.
    ASSERT_EQ(saveReportFile(file, saved, ReportTextForm::Comma), 0);
    ASSERT_EQ(readReportFile(file, table, cause), 0);
    EXPECT_EQ(rowsOf(table), rowsOf(saved));
    EXPECT_EQ(saveReportFile(dir.filePath("no/such/folder/report.txt"), saved, ReportTextForm::Tab),
              kStrSaveFileWriteError);
}

// The file size limit makes the save's write fail part-way, as a full disk would.
TEST(ReportFileTest, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("report.txt");
    const ReportTable old = tableOf({"Device", "Jobs"}, {{"Hub", "4"}});
    ASSERT_EQ(saveReportFile(file, old, ReportTextForm::Tab), 0);

    // Each row takes 25 + 1 + 10 + 1 = 37 bytes, so 200 rows and the heading line come to 7412
    // bytes, well over the limit of 1024 set below.
    std::vector<QStringList> many(200, QStringList{"A device with a long name", "1234567890"});
    const ReportTable large = tableOf({"Device", "Jobs"}, many);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays, or an ordinary process could not raise
    // the soft one again.
    const rlimit small{1024, limit.rlim_max};
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error that the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and has
    // to be lifted before anything else writes.
    const int result = saveReportFile(file, large, ReportTextForm::Tab);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, kStrSaveFileWriteError);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("Device\tJobs\nHub\t4\n"));
}

TEST(ReportSortTest, TotalsStayLastWhateverColumnAndDirection)
{
    // By text, Totals would fall between hub and Zulu, so its place at the end shows that the last
    // row is left out of the sort. The empty Jobs cell of beta counts as 0 and comes before 9.
    const ReportTable unsorted = tableOf({"Device", "Jobs", "Bytes"}, {{"hub", "10", "-3"},
                                                                       {"Alpha", "9", "4294970366"},
                                                                       {"Zulu", "100", "-12"},
                                                                       {"beta", "", "4294967296"},
                                                                       {"Totals", "119", "8589937647"}});
    struct SortCase {
        int column;
        bool descending;
        QStringList firstCells;
    };
    const std::vector<SortCase> cases = {
        {0, false, {"Alpha", "beta", "hub", "Zulu", "Totals"}}, {0, true, {"Zulu", "hub", "beta", "Alpha", "Totals"}},
        {1, false, {"beta", "Alpha", "hub", "Zulu", "Totals"}}, {1, true, {"Zulu", "hub", "Alpha", "beta", "Totals"}},
        {2, false, {"Zulu", "hub", "beta", "Alpha", "Totals"}}, {2, true, {"Alpha", "beta", "hub", "Zulu", "Totals"}},
    };
    for (const SortCase& c : cases) {
        // Gives each case its own number: column 1 descending is 1 * 2 + 1 = 3.
        SCOPED_TRACE(c.column * 2 + (c.descending ? 1 : 0));
        // Sorting works in place, so every case starts from a fresh copy.
        ReportTable table = unsorted;
        sortReportRows(table, c.column, c.descending);
        QStringList first;
        for (const QStringList& row : table.rows) first.append(row[0]);
        EXPECT_EQ(first, c.firstCells);
    }
}

// An automatic column sorts as numbers or as text for the whole sort, as the
// row first in the list decides.
TEST(ReportSortTest, TheFirstRowDecidesHowAnAutomaticColumnSorts)
{
    struct AutomaticCase {
        const char* name;
        std::vector<QString> labels;
        std::vector<QString> ascending;
    };
    // With 10 first, the cells compare as numbers and abc comes before 9. With abc first, they
    // compare as text and 100 comes before 9. An empty first cell also means text: as numbers, 9
    // would come before 10.
    const std::vector<AutomaticCase> cases = {
        {"a digit first: numbers", {"10", "9", "abc", "100"}, {"abc", "9", "10", "100"}},
        {"a letter first: text", {"abc", "10", "9", "100"}, {"10", "100", "9", "abc"}},
        {"an empty first cell: text", {"", "10", "9"}, {"", "10", "9"}},
    };
    for (const AutomaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows;
        for (const QString& label : c.labels) rows.push_back({label, QStringLiteral("1")});
        // The sort leaves the last row where it is, so without this row the last label would not
        // be sorted.
        rows.push_back({QStringLiteral("Totals"), QStringLiteral("4")});
        ReportTable table = tableOf({"Label", "Count"}, rows);
        ASSERT_EQ(table.columns[0].sortType, ReportSortType::Automatic);
        sortReportRows(table, 0, false);
        std::vector<QString> sorted;
        for (const QStringList& row : table.rows) sorted.push_back(row[0]);
        std::vector<QString> expected = c.ascending;
        expected.push_back(QStringLiteral("Totals"));
        EXPECT_EQ(sorted, expected);
    }
}

TEST(ReportSortTest, HeadingOnlyAndSingleRowTablesStayAsTheyAre)
{
    // No rows, the totals alone, and one row above the totals: in none of them is there a pair to
    // swap.
    for (const std::vector<QStringList>& rows : {std::vector<QStringList>{}, std::vector<QStringList>{{"Totals", "1"}},
                                                 std::vector<QStringList>{{"b", "2"}, {"Totals", "2"}}}) {
        ReportTable table = tableOf({"Device", "Jobs"}, rows);
        sortReportRows(table, 0, true);
        // The table has no column 5; such a request must leave the rows alone.
        sortReportRows(table, 5, false);
        EXPECT_EQ(table.rows, rows);
    }
}

TEST(ReportSortTest, CellsCompareByTheirColumnsType)
{
    // Date cells are read in the default locale's form, here month/day/year with AM and PM.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct CompareCase {
        QString a;
        QString b;
        ReportSortType type;
        int order;
    };
    // The large pair is 2^64 - 1 against 2^63 - 1, so numbers beyond the signed 64-bit range must
    // still compare correctly. An empty cell equals 0, and leading zeros do not count. Dates
    // compare by time and not by text: 5/9/24 comes before 5/10/24, and 12:00:00 AM is midnight,
    // before 1:00:00 AM.
    const std::vector<CompareCase> cases = {
        {"9", "10", ReportSortType::Number, -1},
        {"-10", "-9", ReportSortType::Number, -1},
        {"18446744073709551615", "9223372036854775807", ReportSortType::Number, 1},
        {"007", "7", ReportSortType::Number, 0},
        {"", "0", ReportSortType::Number, 0},
        {"9", "10", ReportSortType::Automatic, -1},
        {"b", "a", ReportSortType::Automatic, 1},
        {"Hub", "hub", ReportSortType::Text, 0},
        {"5/6/24 12:00:00 AM", "5/6/24 1:00:00 AM", ReportSortType::DateTime, -1},
        {"5/6/24 11:00:00 PM", "5/7/24 12:00:00 AM", ReportSortType::DateTime, -1},
        {"5/9/24", "5/10/24", ReportSortType::DateTime, -1},
        {"12/31/23 1:00:00 PM", "1/1/24 9:00:00 AM", ReportSortType::DateTime, -1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE((c.a + QStringLiteral(" ~ ") + c.b).toStdString());
        EXPECT_EQ(compareReportCells(c.a, c.b, c.type), c.order);
        // Swapping the cells must turn the sign around, which a sort relies on for a consistent
        // order.
        EXPECT_EQ(compareReportCells(c.b, c.a, c.type), -c.order);
    }
    // The default locale is shared by the whole process, so it is set back for later tests. The
    // checks above use EXPECT, which does not leave the function, so a failed one still gets here.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace vexmon
