// Printing a list to PDF, read back with pdftotext: headings and "Page N" on
// every page, cells cut with "...", more than twenty columns, a page too small
// for a body line, columns without width, selected items and page ranges.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "ui/gui_application.h"
#include "ui/report_print.h"
#include "ui/rpt_list_ctrl.h"

namespace vexmon {
namespace {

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
    void TearDown() override { setSettingsFile(QString()); }

    // The job printed to a PDF of the page size, then its text page by page.
    QStringList printedPages(CReport& report, const QPageSize& size = QPageSize(QPageSize::A4), int from = 0,
                             int to = 0)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("job%1.pdf").arg(++m_jobs));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(size);
            printer.setPageMargins(QMarginsF(0, 0, 0, 0));
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            EXPECT_TRUE(printReport(report, printer));
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000));
        QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    QTemporaryDir m_dir;
    int m_jobs = 0;
};

std::vector<QStringList> numberedRows(int count)
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({QStringLiteral("Device%1").arg(i), QString::number(i * 7)});
    return rows;
}

TEST_F(ReportPrintTest, HeadingsAndPageNumberOnEveryPage)
{
    CReport report;
    report.ResetPrintJob(5);
    report.loadLines({"Device", "Events"}, {200, 80}, numberedRows(120));
    const QStringList pages = printedPages(report);
    ASSERT_GT(pages.size(), 2);
    int next = 1;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(pages[page].contains(QLatin1String("Device"))) << pages[page].toStdString();
        EXPECT_TRUE(pages[page].contains(QLatin1String("Events")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Page %1").arg(page + 1)));
        // Every row once, in order, across the pages.
        for (qsizetype at = pages[page].indexOf(QStringLiteral("Device%1 ").arg(next)); at >= 0;
             at = pages[page].indexOf(QStringLiteral("Device%1 ").arg(next), at)) {
            ++next;
        }
    }
    EXPECT_EQ(next, 121);
    EXPECT_EQ(report.pointSize(), 16);
}

TEST_F(ReportPrintTest, CellsTooLongForTheirColumnEndInDots)
{
    CReport report;
    report.ResetPrintJob(2);
    const QString longText = QStringLiteral("An extraordinarily long device name that cannot fit");
    report.loadLines({"Device", "A heading far too long for its column", "Events"}, {40, 20, 300},
                     {{longText, "12345678901234567890", "9"}});
    const QStringList pages = printedPages(report);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages[0].contains(longText));
    EXPECT_FALSE(pages[0].contains(QLatin1String("12345678901234567890")));
    EXPECT_GE(pages[0].count(QLatin1String("...")), 3) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QLatin1String("Events")));
    for (const QString& cell : report.lines().front().split(u'\t').mid(0, 2)) {
        EXPECT_TRUE(cell.endsWith(QLatin1String("..."))) << cell.toStdString();
    }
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
    report.ResetPrintJob(0);
    report.loadLines(headings, std::vector<int>(25, 50), {cells});
    const QStringList pages = printedPages(report, QPageSize(QPageSize::A4));
    ASSERT_EQ(pages.size(), 1);
    for (int i = 21; i <= 25; ++i) {
        EXPECT_TRUE(pages[0].contains(QStringLiteral("H%1").arg(i))) << pages[0].toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("v%1").arg(i)));
    }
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
        EXPECT_LE(pages.size(), c.rows);
        EXPECT_GT(report.columnStops().front(), 0);
        EXPECT_GT(report.columnStops().back(), report.columnStops().front());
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
        testing::ScriptedPresenter presenter;
        EXPECT_FALSE(LoadPrintJob(selected, list, 1, 2));
        ASSERT_EQ(presenter.boxes.size(), 1U);
        EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("You must first select one or more items")));
    }
    for (const int row : {6, 1, 3}) list.setRowSelected(row, true);
    ASSERT_TRUE(LoadPrintJob(selected, list, 1, 2));
    EXPECT_EQ(selected.lines(), (QStringList{"Device2\t14\t", "Device4\t28\t", "Device7\t49\t"}));
    CReport all;
    ASSERT_TRUE(LoadPrintJob(all, list, 0, 2));
    EXPECT_EQ(all.lines().size(), 8);

    CReport ranged;
    ranged.ResetPrintJob(5);
    ranged.loadLines({"Device", "Events"}, {200, 80}, numberedRows(200));
    const QStringList pages = printedPages(ranged, QPageSize(QPageSize::A4), 2, 3);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Page 2")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("Page 3")));
    EXPECT_FALSE(pages[0].contains(QLatin1String("Device1 ")));
}

TEST_F(ReportPrintTest, FontSizeByIndexAndTheDialogsStoredChoice)
{
    const std::vector<std::pair<int, int>> sizes = {{0, 8},  {1, 9},  {2, 10}, {3, 12},
                                                    {4, 14}, {5, 16}, {6, 10}, {-1, 10}};
    for (const auto& [index, points] : sizes) {
        CReport report;
        report.ResetPrintJob(index);
        EXPECT_EQ(report.pointSize(), points) << index;
    }
    {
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
    openSettingsStore()->setValue(QStringLiteral("Report/FontSize"), 9);
    CReportDlg dialog(true);
    EXPECT_EQ(dialog.fontSizeIndex(), 2);
}

}  // namespace
}  // namespace vexmon
