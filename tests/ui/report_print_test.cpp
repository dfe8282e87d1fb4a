// Printing a list to PDF, read back with pdftotext: the title, the time
// printed, the headings and "Page N of M" on every page, long cells wrapped,
// more than twenty columns, a page too small for a body line, columns without
// width, selected items and page ranges.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/clock.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "ui/gui_application.h"
#include "ui/report_print.h"
#include "ui/rpt_list_ctrl.h"

namespace vexmon {
namespace {

// Prints reports through a real QPrinter and checks the text found in the PDF. Without pdftotext
// the tests are skipped. Settings go to a file in the temporary folder, which keeps the stored
// choices of whoever runs the tests out of the results.
class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    // The temporary folder is removed after this, so the settings must not go on pointing into it.
    // gtest calls TearDown even when SetUp has skipped the test.
    void TearDown() override { setSettingsFile(QString()); }

    // The job printed to a PDF of the page size, then its text page by page.
    QStringList printedPages(CReport& report, const QPageSize& size = QPageSize(QPageSize::A4), int from = 0,
                             int to = 0)
    {
        // The counter gives each job of a test its own file: job1.pdf, job2.pdf.
        const QString pdf = m_dir.filePath(QStringLiteral("job%1.pdf").arg(++m_jobs));
        {
            // The inner block destroys the printer before pdftotext opens the file, so the PDF is
            // not read while the printer still holds it.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(size);
            printer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // With from at 0 no range is set and the whole job is printed.
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            EXPECT_TRUE(printReport(report, printer));
        }
        QProcess text;
        // The -layout option keeps the cells of a row side by side in the text, and the last -
        // sends it to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000));
        // pdftotext ends each page with a form feed, so two pages split into three pieces, the
        // last one empty. That piece is dropped, or the page count would be one too high.
        QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    QTemporaryDir m_dir;
    int m_jobs = 0;
};

// Counts from 1, and the second cell is seven times the number: numberedRows(3) gives Device1 7,
// Device2 14 and Device3 21.
std::vector<QStringList> numberedRows(int count)
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({QStringLiteral("Device%1").arg(i), QString::number(i * 7)});
    return rows;
}

TEST_F(ReportPrintTest, TitleTimeHeadingsAndPageNOfMOnEveryPage)
{
    // The clock is fixed only while the job is reset, yet the pages must show this very time. The
    // printed time therefore belongs to ResetPrintJob and not to the moment the pages are drawn.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    CReport report;
    report.ResetPrintJob(5, QStringLiteral("Events by Device - Event1.log"));
    Clock::setFixed(QDateTime());
    report.loadLines({"Device", "Events"}, {200, 80}, numberedRows(120));
    const QStringList pages = printedPages(report);
    ASSERT_GT(pages.size(), 2);
    EXPECT_EQ(report.pageCount(), pages.size());
    const QString printed = QLocale().toString(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QLocale::ShortFormat);
    // Kept across the pages, so a missing row stops the count and the rows after it are not found
    // either.
    int next = 1;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(pages[page].contains(QLatin1String("Events by Device - Event1.log"))) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Printed ") + printed));
        EXPECT_TRUE(pages[page].contains(QLatin1String("Device"))) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QLatin1String("Events")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())));
        // Every row once, in order, across the pages.
        for (qsizetype at = pages[page].indexOf(QStringLiteral("Device%1 ").arg(next)); at >= 0;
             at = pages[page].indexOf(QStringLiteral("Device%1 ").arg(next), at)) {
            // The blank in the pattern keeps "Device1 " from matching Device12. The next search
            // starts at the place just matched, so a row that comes too early on the page is
            // missed.
            ++next;
        }
    }
    // Each of the 120 rows moves next on by one, from 1 to 121.
    EXPECT_EQ(next, 121);
    EXPECT_EQ(report.pointSize(), 16);
}

TEST(WrapTextTest, BreaksAtBlanksThenInsideWordsAndLosesNothing)
{
    // The width is measured in the same metrics that wrapText gets, so the expected breaks need no
    // pixel sizes. "Printer on port" just fits, and one more word does not.
    const QFontMetrics metrics(QFont(QStringLiteral("Times New Roman"), 10));
    const int width = metrics.horizontalAdvance(QStringLiteral("Printer on port"));
    struct Case {
        const char* text;
        QStringList expected;  // empty: only checked for widths and words
    };
    const Case cases[] = {
        {"", {""}},
        {"Online", {"Online"}},
        {"Printer on port 1 (PORT1) is Offline", {"Printer on port", "1 (PORT1) is", "Offline"}},
        {"  blanks   between  ", {}},
        {"123456789012345678901234567890123456789012345678901234567890", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList lines = wrapText(QString::fromUtf8(c.text), width, metrics);
        // The empty text expects a list of one empty line, so it is compared here; a case with an
        // empty list gets only the general checks below.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(lines, c.expected);
        }
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        // Blanks may be dropped at a break, so they are taken out of both sides. What is left must
        // be the same characters in the same order.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString::fromUtf8(c.text).remove(u' '));
    }
    // The digits have no blank to break at, so more than one line shows that the word itself was
    // split.
    EXPECT_GT(
        wrapText(QStringLiteral("123456789012345678901234567890123456789012345678901234567890"), width, metrics).size(),
        1);
    // A column narrower than one character still ends, a character a line.
    EXPECT_EQ(wrapText(QStringLiteral("abc"), 1, metrics), (QStringList{"a", "b", "c"}));
}

// A long description wraps within its column onto the row's next lines: every
// word is printed, none is cut off, and the next row starts below it.
TEST_F(ReportPrintTest, CellsTooLongForTheirColumnWrap)
{
    CReport report;
    report.ResetPrintJob(2);
    const QString longText = QStringLiteral("Printer on port 1 (PORT1) is paused because its cover is open");
    // A width of 60 is far too narrow for the description, so its text has to go on in further
    // lines of the same row.
    report.loadLines({"Device", "Description", "Events"}, {60, 60, 300},
                     {{"Print Server 7", longText, "9"}, {"Hub", "Link up", "3"}});
    const QStringList pages = printedPages(report);
    ASSERT_EQ(pages.size(), 1);
    // Three dots would mean that a cell was cut short instead of wrapped.
    EXPECT_FALSE(pages[0].contains(QLatin1String("..."))) << pages[0].toStdString();
    for (const QString& word : longText.split(u' ')) EXPECT_TRUE(pages[0].contains(word)) << word.toStdString();
    // "cover" stands near the end of the long text, so Hub coming after it shows that the second
    // row waits for the wrapped lines.
    EXPECT_GT(pages[0].indexOf(QLatin1String("Hub")), pages[0].indexOf(QLatin1String("cover")));
    EXPECT_TRUE(pages[0].contains(QLatin1String("Server")));
}

TEST_F(ReportPrintTest, EveryColumnBeyondTheTwentiethHasItsPlace)
{
    QStringList headings;
    QStringList cells;
    for (int i = 1; i <= 25; ++i) {
        headings.append(QStringLiteral("H%1").arg(i));
        cells.append(QStringLiteral("v%1").arg(i));
    }
    CReport report;
    // Index 0 is the smallest size, 8 points, which leaves 25 columns the most room for their
    // cells.
    report.ResetPrintJob(0);
    report.loadLines(headings, std::vector<int>(25, 50), {cells});
    const QStringList pages = printedPages(report, QPageSize(QPageSize::A4));
    ASSERT_EQ(pages.size(), 1);
    for (int i = 21; i <= 25; ++i) {
        EXPECT_TRUE(pages[0].contains(QStringLiteral("H%1").arg(i))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("v%1").arg(i)));
    }
    // Index 19 is the twentieth column and 24 the last. If the later columns shared the stop of
    // the twentieth, the two would be equal.
    ASSERT_EQ(report.columnStops().size(), 25U);
    EXPECT_LT(report.columnStops()[19], report.columnStops()[24]);
}

TEST_F(ReportPrintTest, SmallPagesAndColumnsWithoutWidthStillPrintAndEnd)
{
    struct LayoutCase {
        const char* name;
        QPageSize size;
        std::vector<int> widths;
        int rows;
    };
    const std::vector<LayoutCase> cases = {
        {"a page too small for a body line", QPageSize(QSizeF(60, 40), QPageSize::Point), {100, 50}, 3},
        {"columns without width", QPageSize(QPageSize::A5), {0, 0}, 4},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReport report;
        report.ResetPrintJob(2);
        report.loadLines({"D", "E"}, c.widths, numberedRows(c.rows));
        const QStringList pages = printedPages(report, c.size);
        ASSERT_GE(pages.size(), 1);
        // A page must take at least one row even when no body line fits, so three rows give at
        // most three pages. Pages that took none would never use up the rows.
        EXPECT_LE(pages.size(), c.rows);
        EXPECT_GT(report.columnStops().front(), 0);
        // Widths of 0 must still give stops that move to the right, or the columns would print on
        // top of each other.
        EXPECT_GT(report.columnStops().back(), report.columnStops().front());
        // The page after the last one must be refused, as that is how a print job comes to its
        // end.
        EXPECT_FALSE(report.ContinuePrinting(static_cast<int>(pages.size()) + 1));
    }
}

TEST_F(ReportPrintTest, SelectedItemsAndAPageRange)
{
    CRptListCtrl list;
    ReportTable table;
    table.columns = {{QStringLiteral("Device"), false, ReportSortType::Text},
                     {QStringLiteral("Events"), true, ReportSortType::Number}};
    table.rows = numberedRows(8);
    list.setTable(table, CRptListCtrl::Widths::Headings);
    CReport selected;
    {
        // The third argument 1 asks for the selected items. None is selected yet, so loading fails
        // with one message, which the presenter records.
        test::ScriptedPresenter presenter;
        EXPECT_FALSE(LoadPrintJob(selected, list, 1, 2));
        ASSERT_EQ(presenter.boxes.size(), 1U);
        EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("You must first select one or more items")));
    }
    // Selected as 6, 1, 3 but loaded in list order. Row 1 is Device2 with 2 * 7 = 14, and each
    // cell ends with a tab.
    for (const int row : {6, 1, 3}) list.setRowSelected(row, true);
    ASSERT_TRUE(LoadPrintJob(selected, list, 1, 2));
    EXPECT_EQ(selected.lines(), (QStringList{"Device2\t14\t", "Device4\t28\t", "Device7\t49\t"}));
    CReport all;
    // With 0 the whole list is taken, although three rows are still selected.
    ASSERT_TRUE(LoadPrintJob(all, list, 0, 2));
    EXPECT_EQ(all.lines().size(), 8);

    CReport ranged;
    ranged.ResetPrintJob(5);
    ranged.loadLines({"Device", "Events"}, {200, 80}, numberedRows(200));
    // Just two pages reach the PDF, but they keep their numbers within the full job, so the first
    // one reads Page 2.
    const QStringList pages = printedPages(ranged, QPageSize(QPageSize::A4), 2, 3);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 2 of %1").arg(ranged.pageCount())));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 3 of %1").arg(ranged.pageCount())));
    EXPECT_FALSE(pages[0].contains(QLatin1String("Device1 ")));
}

TEST_F(ReportPrintTest, FontSizeByIndexAndTheDialogsStoredChoice)
{
    // Indexes 0 to 5 have sizes of their own; 6 and -1 lie outside and fall back to 10 points, the
    // size of index 2.
    const std::vector<std::pair<int, int>> sizes = {{0, 8},  {1, 9},  {2, 10}, {3, 12},
                                                    {4, 14}, {5, 16}, {6, 10}, {-1, 10}};
    for (const auto& [index, points] : sizes) {
        CReport report;
        report.ResetPrintJob(index);
        EXPECT_EQ(report.pointSize(), points) << index;
    }
    {
        // Nothing is stored yet, so the dialog starts from its defaults: report type 0 and size
        // index 2.
        CReportDlg dialog(true);
        EXPECT_EQ(dialog.reportType(), 0);
        EXPECT_EQ(dialog.fontSizeIndex(), 2);
        dialog.setReportType(1);
        dialog.setFontSizeIndex(4);
        dialog.reject();
    }
    {
        CReportDlg dialog(true);
        EXPECT_EQ(dialog.reportType(), 0) << "a cancelled dialog keeps the stored choice";
        EXPECT_EQ(dialog.fontSizeIndex(), 2);
    }
    // 9 is not a valid size index, so the dialog opens with the default 2 and not with the stored
    // number.
    openSettingsStore()->setValue(QStringLiteral("Report/FontSize"), 9);
    CReportDlg dialog(true);
    EXPECT_EQ(dialog.fontSizeIndex(), 2);
}

}  // namespace
}  // namespace vexmon
