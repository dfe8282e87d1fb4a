// Report windows over a main window with a real active log: a report from the
// Report menu over the cached events, sorting with "Totals" last, Save As in
// both forms and opening the file again, and the right-button graph menu.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <memory>

#include "base/scripted_presenter.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "reports/report_test_support.h"
#include "ui/alert_view.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_trap_page.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/report_view.h"
#include "ui/report_windows.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon::test {
namespace {

// value() gives an empty string for a row that is shorter than the column asked for, so a ragged
// table shows up as a failed comparison.
QStringList columnOf(const ReportTable& table, int column)
{
    QStringList cells;
    for (const QStringList& row : table.rows) cells.append(row.value(column));
    return cells;
}

// A paper-out trap sent with another community than the others'.
QByteArray paperOutFrom(const std::string& community)
{
    const ber::Bytes port = ber::binding({1, 3, 6, 1, 4, 1, 32473, 1, 1}, ber::integer(1));
    const ber::Bytes bytes = ber::message(ber::v1TrapPdu(6, 12, ber::bindings({port})), 0, community);
    // This constructor copies the bytes, so the result stays valid after the local buffer is gone.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// What the report filter's wizard pages edit, and the view and log filters beside it.
struct FilterState {
    CConfig::TimeWindow report;
    CConfig::TimeWindow view;
    int reportMethod = 0;
    QStringList reportCommunity;
    std::vector<std::array<qint32, 3>> flags;  // log, display, report

    // Copies the settings by value, so a state taken before the wizard runs can be compared with
    // one taken after it. The flags follow the order of TrapDefs: flags[i] belongs to
    // TrapDefs.at(i).
    explicit FilterState(const CConfig& config)
        : report(config.Report), view(config.View), reportMethod(config.ReportSelectionMethod),
          reportCommunity(config.ReportCommunity.names)
    {
        for (int i = 0; i < config.TrapDefs.size(); ++i) {
            const CTrapDef& definition = config.TrapDefs.at(i);
            flags.push_back({definition.logFlag, definition.displayFlag, definition.reportFlag});
        }
    }
};

// Compares field by field, so that a failure names the field that changed.
void expectSameWindow(const CConfig::TimeWindow& actual, const CConfig::TimeWindow& expected)
{
    EXPECT_EQ(actual.FirstEvent, expected.FirstEvent);
    EXPECT_EQ(actual.LastEvent, expected.LastEvent);
    EXPECT_EQ(actual.StartTime, expected.StartTime);
    EXPECT_EQ(actual.EndTime, expected.EndTime);
}

// Sets up the main window around an active log with four events, so that reports can run over it
// as they do from the menu. ReportWindows opens its windows in that frame, and the tests look at
// the window count, the title and the table in the list.
class ReportViewTest : public ReportTestBase {
protected:
    void SetUp() override
    {
        ReportTestBase::SetUp();
        m_wait = std::make_unique<CWaitEvent>();
        m_frame = std::make_unique<CMainFrame>(m_config, *m_wait);
        auto view = m_frame->createActiveLogView();
        // Ownership of the view moves into the frame below, so the plain pointer is taken first.
        // It is good until the frame is destroyed.
        m_view = view.get();
        m_doc = std::make_unique<CAlertDoc>(m_config, *m_wait);
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with a
        // document that did not open.
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_doc->SetPermanent(true);
        m_frame->showActiveLogWindow(std::move(view), *m_doc);
        m_frame->resize(1000, 600);
        m_frame->show();
        // The lambda reads m_session when it is called and not now, so later changes to it are
        // seen.
        m_reports = std::make_unique<ReportWindows>(*m_frame, m_config, *m_wait, [this] { return m_session; });
        // Hub and hub differ only in case and must come out as one device. The link-down event
        // adds to the event count but not to the bytes, so Hub has two events and 5 bytes.
        const std::vector<std::pair<QString, QByteArray>> events = {
            {QStringLiteral("Hub"), linkDown(1)},
            {QStringLiteral("Print Server 7"), paperOut(1, counter(10), ber::integer(-4))},
            {QStringLiteral("hub"), paperOut(2, counter(5), ber::integer(1))},
            {QStringLiteral("Alpha"), paperOut(2, counter(7), ber::integer(0))},
        };
        for (std::size_t i = 0; i < events.size(); ++i) {
            m_doc->AddEvent(std::make_unique<CTrap>(
                event(at(6, 9, static_cast<int>(i)), events[i].first, QStringLiteral("192.0.2.7"), events[i].second)));
        }
    }
    // Goes from user to used: the report windows refer to the frame, the frame shows the document,
    // and the document was given the wait event. Left to member destruction, which runs in reverse
    // order of declaration, the document would go before the frame that shows it.
    void TearDown() override
    {
        m_reports.reset();
        m_frame.reset();
        m_doc.reset();
        m_wait.reset();
        ReportTestBase::TearDown();
    }

    std::unique_ptr<CWaitEvent> m_wait;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CAlertDoc> m_doc;
    CAlertView* m_view = nullptr;
    std::unique_ptr<ReportWindows> m_reports;
};

TEST_F(ReportViewTest, MenuReportOverTheCacheSortsWithTotalsLast)
{
    // The first argument is the key column and the second lists the value columns, each written as
    // a field followed by its heading.
    const int report = addReport(QStringLiteral("<DeviceName>,Device"),
                                 {QStringLiteral("<EventCount>,Events"), QStringLiteral("bytes,Bytes")});
    CReportView* view = m_reports->runOnEventWindow(report, *m_view);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_frame->workbook()->activeSubWindow()->windowTitle(),
              QStringLiteral("Report 0 - cached events of ") + m_doc->log().GetFileName());
    EXPECT_EQ(view->document().dateTimeFlag(), 0);
    CRptListCtrl& list = view->list();
    // Watches the model through the sorts below and aborts the run as soon as the model breaks a
    // rule of Qt's item models.
    QAbstractItemModelTester tester(&list.reportModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Four events make three rows, since Hub and hub are joined. The totals are 1 + 2 + 1 = 4
    // events and 7 + 5 + 10 = 22 bytes. A new report is already sorted by its first column,
    // ascending.
    EXPECT_EQ(reportText(list.table(), ReportTextForm::Tab),
              QByteArray("Device\tEvents\tBytes\nAlpha\t1\t7\nHub\t2\t5\nPrint Server 7\t1\t10\nTotals\t4\t22\n"));
    // Every column fits its heading and cells; the last one takes the rest of the row.
    const ReportTable& shown = list.table();
    for (std::size_t column = 0; column < shown.columns.size(); ++column) {
        SCOPED_TRACE(column);
        const int width = list.columnWidth(static_cast<int>(column));
        // Greater and not equal, because a column exactly as wide as its text would leave no room
        // for the cell's margins.
        EXPECT_GT(width, list.fontMetrics().horizontalAdvance(shown.columns[column].heading));
        for (const QStringList& row : shown.rows) {
            EXPECT_GT(width, list.fontMetrics().horizontalAdvance(row[static_cast<qsizetype>(column)]));
        }
    }
    EXPECT_TRUE(list.horizontalHeader()->stretchLastSection());

    struct Click {
        int column;
        QStringList devices;
    };
    // The clicks build on each other, so their order matters. The first click on column 2 sorts
    // the bytes upwards as 5, 7, 10, and the second turns them round. Column 1 then starts upwards
    // with two counts of 1, which stay as the sort before left them, Print Server 7 ahead of
    // Alpha. Totals takes no part and stays at the end.
    const std::vector<Click> clicks = {
        {0, {"Print Server 7", "Hub", "Alpha", "Totals"}},  // the first column's second click: descending
        {2, {"Hub", "Alpha", "Print Server 7", "Totals"}},
        {2, {"Print Server 7", "Alpha", "Hub", "Totals"}},
        {1, {"Print Server 7", "Alpha", "Hub", "Totals"}},  // equal counts keep their order
    };
    for (const Click& click : clicks) {
        list.OnColumnClick(click.column);
        EXPECT_EQ(columnOf(list.table(), 0), click.devices) << click.column;
    }
}

// A report keyed by date and time has the flag 1, where the one by device above has 0. A report
// that finds nothing gives a message and a null view, not an empty window.
TEST_F(ReportViewTest, DateTimeFlagOnlyOnABuiltReport)
{
    ScriptedPresenter presenter;
    const int byHour = addReport(QStringLiteral("<DateTime>,Hour,HOUR"), {QStringLiteral("<EventCount>,Events")});
    // None of the events has a field of this name, so no event is left to count.
    const int nothing = addReport(QStringLiteral("<DateTime>,Hour,HOUR"), {QStringLiteral("nosuch,X")});
    const int windows = static_cast<int>(m_frame->workbook()->subWindowList().size());

    CReportView* view = m_reports->runOnEventWindow(byHour, *m_view);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document().dateTimeFlag(), 1);
    EXPECT_TRUE(presenter.boxes.empty());

    EXPECT_EQ(m_reports->runOnEventWindow(nothing, *m_view), nullptr);
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("No events matched the report filter.")));
    // One window more than at the start: the first report opened it, and the second added none.
    EXPECT_EQ(m_frame->workbook()->subWindowList().size(), windows + 1);
}

TEST_F(ReportViewTest, SavedReportOpensAgainAsItWasInBothForms)
{
    const int report = addReport(QStringLiteral("<DeviceName>,Device, site"),
                                 {QStringLiteral("<EventCount>,Events"), QStringLiteral("delta,Change")});
    CReportView* built = m_reports->runOnEventWindow(report, *m_view);
    ASSERT_NE(built, nullptr);
    // Sorted by its last column before saving, so the reopened report must keep the order shown
    // and not the one it was built in.
    built->list().OnColumnClick(2);
    for (const ReportTextForm form : {ReportTextForm::Tab, ReportTextForm::Comma}) {
        SCOPED_TRACE(form == ReportTextForm::Tab ? "tab" : "comma");
        const QString file =
            path(form == ReportTextForm::Tab ? QStringLiteral("tab.txt") : QStringLiteral("comma.txt"));
        // 0 means saved; a failed save returns the number of its message instead.
        ASSERT_EQ(built->saveAs(file, form), 0);
        CReportView* opened = m_reports->openSaved(file);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->document().path(), file);
        EXPECT_EQ(opened->document().dateTimeFlag(), 0);
        // Both tables are turned into tab text, so the comma form is judged by what was read back
        // and not by how its file looks.
        EXPECT_EQ(reportText(opened->list().table(), ReportTextForm::Tab),
                  reportText(built->list().table(), ReportTextForm::Tab));
        EXPECT_EQ(opened->list().table().rows.back().front(), QStringLiteral("Totals"));
    }
}

TEST_F(ReportViewTest, UnreadableReportFilesOpenNoWindow)
{
    writeFile(path(QStringLiteral("empty.txt")), QByteArray());
    // A heading and a row, but no second column: readable text, yet refused as a report.
    writeFile(path(QStringLiteral("one-column.txt")), "Device\nHub\n");
    const int windows = static_cast<int>(m_frame->workbook()->subWindowList().size());
    struct OpenCase {
        const char* file;
        const char* message;
    };
    for (const OpenCase& c : {OpenCase{"empty.txt", "The report file is not formatted correctly."},
                              OpenCase{"one-column.txt", "The report file is not formatted correctly."},
                              // A file that is not there is told like any other that cannot be read.
                              OpenCase{"none.txt", "Unable to open the report file."}}) {
        SCOPED_TRACE(c.file);
        // Each case gets a new presenter, so the box count starts from 0 and must end at 1.
        ScriptedPresenter presenter;
        EXPECT_EQ(m_reports->openSaved(path(QString::fromLatin1(c.file))), nullptr);
        ASSERT_EQ(presenter.boxes.size(), 1U);
        EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String(c.message)));
        EXPECT_TRUE(presenter.boxes[0].text.contains(QLatin1String(c.file)));
    }
    EXPECT_EQ(m_frame->workbook()->subWindowList().size(), windows);
}

TEST_F(ReportViewTest, FailedSaveShowsItsMessageAndSaveAsIsTheReportsOwn)
{
    const int report = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Events")});
    CReportView* view = m_reports->runOnEventWindow(report, *m_view);
    ASSERT_NE(view, nullptr);
    // The report is now the active window, and Save As must be enabled for it.
    EXPECT_TRUE(m_frame->action(kCmdSaveAs)->isEnabled());
    ScriptedPresenter presenter;
    // The folder does not exist, so the file cannot be created. The failure is told twice: to the
    // user by a box and to the caller by the number of that message.
    EXPECT_EQ(view->saveAs(path(QStringLiteral("no/folder/report.txt")), ReportTextForm::Tab), kStrSaveFileWriteError);
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("Unable to save the information to the file.")));
}

TEST_F(ReportViewTest, GraphMenuOpensOnlyOverAnItemWithinTheColumns)
{
    const int report = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Events")});
    CReportView* view = m_reports->runOnEventWindow(report, *m_view);
    ASSERT_NE(view, nullptr);
    CRptListCtrl& list = view->list();
    list.resize(800, 400);
    // The cells of the last column in the first and last row mark the edges of the area that holds
    // items. Points 20 pixels to the right of it or below it must not open the menu.
    const QRect first = list.visualRect(list.model()->index(0, 1));
    const QRect last = list.visualRect(list.model()->index(list.model()->rowCount() - 1, 1));
    EXPECT_TRUE(list.opensGraphMenuAt(first.center()));
    EXPECT_FALSE(list.opensGraphMenuAt(QPoint(first.right() + 20, first.center().y())));
    EXPECT_FALSE(list.opensGraphMenuAt(QPoint(first.center().x(), last.bottom() + 20)));

    const QList<QAction*> graphs = list.graphMenu().actions();
    ASSERT_EQ(graphs.size(), CRptListCtrl::kGraphCommands);
    EXPECT_EQ(graphs.front()->text(), QStringLiteral("&Vertical Bar..."));
    // An action carries its command number as data, and 613 is the last one. With a single value
    // column, the commands from 608 up stay in the menu but are disabled.
    EXPECT_EQ(graphs.back()->data().toInt(), 613);
    // One value column: the bar and pie kinds only.
    for (const QAction* graph : graphs) EXPECT_EQ(graph->isEnabled(), graph->data().toInt() < 608);
}

TEST_F(ReportViewTest, WizardReportOverFilesAndFoldersCountsEachFileOnce)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("logs")));
    // This log is named by itself and also lies in the folder given below, so the report meets it
    // twice.
    const QString first = writeLog(QStringLiteral("logs/a.log"), {{at(6, 1, 0), QStringLiteral("Hub"), linkDown(1)}});
    writeLog(QStringLiteral("logs/b.log"), {{at(7, 1, 0), QStringLiteral("Hub"), linkDown(2)}});
    m_config.ReportSelection = addReport(QStringLiteral("<DateTime>,Day,DAY"), {QStringLiteral("<EventCount>,Events")});
    m_config.ReportFiles = {first};
    m_config.ReportDirs = {path(QStringLiteral("logs/"))};
    // The one scripted answer goes to the box about the duplicate file.
    ScriptedPresenter presenter({IDYES});
    CReportView* view = m_reports->runOnReportLogs();
    ASSERT_NE(view, nullptr);
    // The title names the first log and counts the rest, so a.log and b.log read as one more log.
    EXPECT_EQ(m_frame->workbook()->activeSubWindow()->windowTitle(), QStringLiteral("Report 0 - a.log and 1 more log"));
    EXPECT_EQ(view->document().dateTimeFlag(), 1);
    // One event on each of two days makes a total of 2; reading a.log twice would have made it 3.
    EXPECT_EQ(reportText(view->list().table(), ReportTextForm::Tab),
              QByteArray("Day\tEvents\n5/6/24\t1\n5/7/24\t1\nTotals\t2\n"));
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("A duplicate log file")));
}

TEST_F(ReportViewTest, WizardReportOverADamagedLogSaysSoOnceAndOpensNoWindow)
{
    const QString file = writeLog(QStringLiteral("damaged.log"), {{at(6, 1, 0), QStringLiteral("Hub"), linkDown(1)}});
    QByteArray bytes = readFile(file);
    // The header now claims five records while the file holds one, so the log cannot be read as
    // its header describes.
    setLe32(bytes, logformat::kHeaderRecordCount, 5);
    writeFile(file, bytes);
    m_config.ReportSelection = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Events")});
    m_config.ReportFiles = {file};
    const int windows = static_cast<int>(m_frame->workbook()->subWindowList().size());
    ScriptedPresenter presenter({IDYES});
    EXPECT_EQ(m_reports->runOnReportLogs(), nullptr);
    // One box alone: the read error must not be followed by another message for the report that
    // could not be built.
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("Unable to read event log.")));
    EXPECT_EQ(m_frame->workbook()->subWindowList().size(), windows);
}

// Adds a log of five events over days 6 and 7 in which each of the three filter pages has
// something to leave out, and makes it the report's input. The base SetUp comes first, as it opens
// the main window that the reports run in.
class WizardFilterTest : public ReportViewTest {
protected:
    void SetUp() override
    {
        ReportViewTest::SetUp();
        m_config.ReportFiles = {writeLog(QStringLiteral("wizard.log"),
                                         {{at(6, 1, 0), QStringLiteral("Hub"), linkDown(1)},
                                          {at(6, 2, 0), QStringLiteral("Print Server 7"), paperOut(1, {}, {})},
                                          {at(7, 1, 0), QStringLiteral("Hub"), linkDown(2)},
                                          {at(7, 2, 0), QStringLiteral("Print Server 7"), paperOut(2, {}, {})},
                                          {at(7, 3, 0), QStringLiteral("Locked Box"), paperOutFrom("private")}})};
        m_config.ReportSelection =
            addReport(QStringLiteral("<DeviceName>,Device"), {QStringLiteral("<EventCount>,Events")});
        // Two ones with null times leave the report's time window open at both ends. Choosing a
        // start time on the wizard's page turns the first of them into 0.
        m_config.Report = {1, 1, QDateTime(), QDateTime()};
        // Cleared last, so that a true value in a test comes from the wizard and not from this
        // setup.
        m_config.Modified = false;
    }

    // Walks the wizard to its last page, leaving out day 6 on the date and time
    // page, community "private" on the device page and the Network events on the
    // event page.
    void narrowTheReportFilter(CWizardReportSheet& wizard)
    {
        // QWizard goes to its first page when it is shown; before that, next() has no page to
        // start from.
        wizard.show();
        wizard.next();
        CConfigDateTimePage& dateTime = wizard.dateTimePage();
        // The title is checked on each filter page, so a changed page order fails here and not
        // later as a puzzling report. ASSERT needs a function that returns void, which is why the
        // helper gives no result.
        ASSERT_EQ(wizard.currentPage()->title(), QStringLiteral("Date & Time"));
        // While this box is checked the window has no lower limit, so it is cleared for the start
        // time to count.
        dateTime.firstEventBox()->setChecked(false);
        dateTime.startField()->setDateTime(at(7, 0, 0));
        wizard.next();
        CConfigDevPage& devices = wizard.devicePage();
        ASSERT_EQ(wizard.currentPage()->title(), QStringLiteral("Report Filter - Devices"));
        // click() sends the same signals as a user's press, so the handlers of the page take part.
        devices.methodButton(SelectionMethod::CommunityNames)->click();
        devices.addCommunityName(QStringLiteral("public"));
        wizard.next();
        CConfigTrapPage& events = wizard.eventPage();
        ASSERT_EQ(wizard.currentPage()->title(), QStringLiteral("Report Filter - Events"));
        events.categoryList()->setCurrentIndex(events.categoryList()->findText(QStringLiteral("Network")));
        // Acts on the category chosen just above. The events of other categories keep their report
        // flag, as the test for Finish checks.
        events.deselectAllButton()->click();
        wizard.next();
        ASSERT_EQ(wizard.currentPage(), &wizard.reportsPage());
    }
};

TEST_F(WizardFilterTest, FinishNarrowsTheReportThroughTheReportFilterOnly)
{
    {
        // The run without a filter shows that all three devices are in the log, so one that is
        // missing later was removed by the filter.
        CReportView* before = m_reports->runOnReportLogs();
        ASSERT_NE(before, nullptr);
        QStringList keys = columnOf(before->list().table(), 0);
        // Sorted here, so the check does not depend on the order of the rows.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (QStringList{"Hub", "Locked Box", "Print Server 7", "Totals"})) << "all, without a filter";
    }
    const FilterState was(m_config);
    {
        CWizardReportSheet wizard(m_config, m_frame.get());
        ScriptedPresenter presenter;
        narrowTheReportFilter(wizard);
        wizard.accept();
        // gtest evaluates the streamed text only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(presenter.boxes.empty()) << presenter.boxes.front().text.toStdString();
    }
    EXPECT_TRUE(m_config.Modified);
    EXPECT_EQ(m_config.Report.FirstEvent, 0);
    EXPECT_EQ(m_config.Report.StartTime, at(7, 0, 0));
    EXPECT_EQ(m_config.ReportSelectionMethod, static_cast<int>(SelectionMethod::CommunityNames));
    // The view has a time window of its own, which the report's date and time page must leave
    // alone.
    expectSameWindow(m_config.View, was.view);
    const FilterState now(m_config);
    // Must hold before the loop uses one index for both lists, hence ASSERT and not EXPECT.
    ASSERT_EQ(now.flags.size(), was.flags.size());
    for (int i = 0; i < m_config.TrapDefs.size(); ++i) {
        const CTrapDef& definition = m_config.TrapDefs.at(i);
        SCOPED_TRACE(definition.name.toStdString());
        EXPECT_EQ(now.flags[i][0], was.flags[i][0]) << "log filter";
        EXPECT_EQ(now.flags[i][1], was.flags[i][1]) << "view filter";
        // Of the three flags only this one may change: it is 0 for events in the Network category
        // and 1 for the rest.
        EXPECT_EQ(now.flags[i][2], definition.category == QStringLiteral("Network") ? 0 : 1);
    }

    CReportView* view = m_reports->runOnReportLogs();
    ASSERT_NE(view, nullptr);
    // Of the five events two fall on day 6, one on day 7 is a link-down in the Network category,
    // and one came with community "private". What is left is the paper-out of Print Server 7 on
    // day 7.
    EXPECT_EQ(reportText(view->list().table(), ReportTextForm::Tab),
              QByteArray("Device\tEvents\nPrint Server 7\t1\nTotals\t1\n"));
}

TEST_F(WizardFilterTest, CancelAfterEveryPageChangedLeavesTheSettingsAsTheyWere)
{
    const FilterState was(m_config);
    const QStringList files = m_config.ReportFiles;
    const int selection = m_config.ReportSelection;
    {
        CWizardReportSheet wizard(m_config, m_frame.get());
        ScriptedPresenter presenter;
        // Edits the logs page too. Together with the three filter pages and the report chosen
        // below, the wizard then holds a change from each kind of page when it is cancelled.
        wizard.logsPage().folders().setPaths({m_dir.path()});
        narrowTheReportFilter(wizard);
        wizard.reportsPage().reports().setCurrentRow(0);
        wizard.reject();
    }
    // SetUp cleared this, so it shows that a cancelled wizard does not mark the settings as
    // changed.
    EXPECT_FALSE(m_config.Modified);
    EXPECT_EQ(m_config.ReportFiles, files);
    EXPECT_TRUE(m_config.ReportDirs.isEmpty());
    EXPECT_EQ(m_config.ReportSelection, selection);
    const FilterState now(m_config);
    expectSameWindow(now.report, was.report);
    expectSameWindow(now.view, was.view);
    EXPECT_EQ(now.reportMethod, was.reportMethod);
    EXPECT_EQ(now.reportCommunity, was.reportCommunity);
    EXPECT_EQ(now.flags, was.flags);
}

// The Please Wait dialog is pumped by time: pumped every 10 events, each pump
// waiting out its 10 ms, these events alone would take 10 s.
TEST_F(ReportViewTest, ReportOverManyEventsIsNotHeldUpByItsProgressDialog)
{
    // By the figures above, 10000 events would mean 1000 pumps of 10 ms each. The limit of 5000 ms
    // below is half of that, which catches such pumping and still leaves room for a slow machine.
    constexpr int kEvents = 10000;
    const QString file = path(QStringLiteral("many.log"));
    {
        const QByteArray message = linkDown(1);
        const CTrap one = event(at(6, 1, 0), QStringLiteral("Hub"), QStringLiteral("192.0.2.7"), message);
        CTrapLog log;
        ASSERT_EQ(log.Create(file), 0);
        for (int i = 0; i < kEvents; ++i) ASSERT_EQ(log.WriteEvent(one), 0);
        // Closed within this block, before the report opens the same file.
        ASSERT_EQ(log.Close(), 0);
    }
    m_config.ReportSelection = addReport(QStringLiteral("<EventName>,Event"), {QStringLiteral("<EventCount>,Events")});
    m_config.ReportFiles = {file};
    // Started only now, so the time spent writing the log does not count.
    QElapsedTimer clock;
    clock.start();
    CReportView* view = m_reports->runOnReportLogs();
    ASSERT_NE(view, nullptr);
    EXPECT_LT(clock.elapsed(), 5000);
    // The speed must not come from skipped events: the total has to show all 10000.
    EXPECT_EQ(view->list().table().rows.back(), (QStringList{"Totals", QString::number(kEvents)}));
}

// With no rows there is no Totals row to hold at the end either, so a sort must cope with a table
// that has no last row.
TEST(ReportListTest, HeadingOnlyReportSortsWithoutRows)
{
    CRptListCtrl list;
    ReportTable table;
    table.columns = {{QStringLiteral("Device"), false, ReportSortType::Automatic},
                     {QStringLiteral("Events"), true, ReportSortType::Number}};
    list.setTable(table, CRptListCtrl::Widths::Headings);
    list.OnColumnClick(0);
    list.OnColumnClick(1);
    EXPECT_EQ(list.model()->rowCount(), 0);
}

}  // namespace
}  // namespace vexmon::test
