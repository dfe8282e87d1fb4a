// Graph windows: the report window's graph menu through the selection dialog
// to a window with the rows and columns chosen, Save As and File Open of
// ".gph" files (a foreign, newer or damaged one opens nothing and says why),
// the Graph Editor's changes surviving save and open, and printing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLegend>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/wait_event.h"
#include "eventlog/log_test_support.h"
#include "graphs/gph_file.h"
#include "graphs/graph_chart.h"
#include "snmp/loopback_peer.h"
#include "ui/alert_view.h"
#include "ui/check_list_box.h"
#include "ui/commands.h"
#include "ui/desktop_app.h"
#include "ui/desktop_test_support.h"
#include "ui/graph_dlg.h"
#include "ui/graph_doc.h"
#include "ui/graph_editor.h"
#include "ui/graph_view.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/report_view.h"
#include "ui/report_windows.h"

namespace vexmon::test {
namespace {

// Runs `act` on the first visible modal dialog of type T once it is shown
// (it is polled, as exec() shows it after this is set up).
template <class T>
void whenShown(std::function<void(T&)> act)
{
    // The timer belongs to the application, so it goes on living after this function returns. Its
    // ticks need a running event loop, which the dialog's exec() supplies. That is why whenShown()
    // has to be called before the command that opens the dialog: the command does not return until
    // the dialog is closed.
    auto* poll = new QTimer(qApp);
    // The timer is also the context object of the connection, so the lambda and its copy of `act`
    // go when the timer does.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(top);
            // A dialog of another type, or one made but not yet shown, is passed over; the next
            // tick looks again.
            if (dialog == nullptr || !dialog->isVisible()) continue;
            // Stopped before `act` runs, so that no second tick can answer the same dialog while
            // `act` is still at work. The timer is deleted later, not at once, because this lambda
            // is running from its own signal.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
            // `act` may have closed windows, so the list of top-level widgets is not walked any
            // further.
            return;
        }
    });
    poll->start(10);
}

// The names keep the order of the series, so comparing them with a list also checks the order in
// which rows became series.
QStringList seriesNames(const GraphData& graph)
{
    QStringList names;
    for (const GraphSeries& series : graph.series) names.push_back(series.name);
    return names;
}

// The main frame and the report windows of each test, with the steps most tests share:
// openReport() makes a report window from text, graphThroughDialog() takes it through the menu and
// the dialog to a graph window, and sampleGraph() serves the tests that need no report.
class GraphViewTest : public LogTestBase {
protected:
    void SetUp() override
    {
        LogTestBase::SetUp();
        m_wait = std::make_unique<CWaitEvent>();
        m_frame = std::make_unique<CMainFrame>(m_config, *m_wait);
        m_frame->resize(1000, 700);
        m_frame->show();
        // The callback hands out a zero session handle: the reports here are read from text files,
        // not asked of a device.
        m_reports = std::make_unique<ReportWindows>(*m_frame, m_config, *m_wait, [] { return HSNMP_SESSION(0); });
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order they were built in, as the report windows were
        // given the frame and the frame was given the wait event. The resets are explicit because
        // the member destructors would run only after the base class's TearDown().
        m_reports.reset();
        m_frame.reset();
        m_wait.reset();
        LogTestBase::TearDown();
    }

    // A report window read from text: four devices, three value columns, Totals.
    CReportView* openReport()
    {
        // Opening with WriteOnly truncates the file, so a test that calls this in a loop gets the
        // same text each time.
        const QString file = path(QStringLiteral("Events - today.txt"));
        QFile text(file);
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        // Rows count from 0 below the heading line: alpha is 0, delta is 3 and Totals is 4. "40
        // bytes" and "none" are there to show how cells that are not plain numbers are read.
        text.write("Device\tCount\tBytes\tChange\n"
                   "alpha\t3\t100\t-2\n"
                   "beta\t1\t40 bytes\t7\n"
                   "gamma\t5\tnone\t0\n"
                   "delta\t2\t60\t1\n"
                   "Totals\t11\t200\t6\n");
        // Closing writes out what is still buffered; openSaved() reads the file by its name
        // straight afterwards.
        text.close();
        return m_reports->openSaved(file);
    }

    // The graph command from the report's menu, the dialog answered by `answer`.
    CGraphView* graphThroughDialog(CReportView& report, int command, std::function<void(CGraphDlg&)> answer)
    {
        // Counted before the command, as a cancelled dialog is recognised by the number of windows
        // staying the same.
        const int windows = static_cast<int>(m_frame->workbook()->subWindowList().size());
        whenShown<CGraphDlg>(std::move(answer));
        // The menu's commands are numbered from 600 in menu order, so the number gives the
        // position: 600 is the first action, 606 the seventh. A number below 600 or beyond the
        // menu's end has no action here.
        QAction* graph = report.list().graphMenu().actions().at(command - 600);
        // Returns only when the dialog has been answered, so the windows can be counted on the
        // next line.
        graph->trigger();
        if (m_frame->workbook()->subWindowList().size() == windows) return nullptr;
        // A new graph window is the active one, so it is found without a search. The cast gives
        // null if some other kind of view came up.
        return qobject_cast<CGraphView*>(m_frame->workbook()->activeSubWindow()->widget());
    }

    // Two series with one value for each of the two labels, and no colour set. Each call builds an
    // equal graph, so a test can hand one to a document and compare against another that nothing
    // has touched.
    GraphData sampleGraph() const
    {
        GraphData graph;
        graph.title = QStringLiteral("Events by device");
        graph.kind = GraphKind::VerticalBar;
        graph.labels = {QStringLiteral("Count"), QStringLiteral("Bytes")};
        graph.series = {{QStringLiteral("alpha"), {3, 100}, {}}, {QStringLiteral("beta"), {1, 40}, {}}};
        return graph;
    }

    // Declared in the order they are built, so that destruction without TearDown() would also run
    // from the reports back to the wait event.
    std::unique_ptr<CWaitEvent> m_wait;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<ReportWindows> m_reports;
};

// One round of the menu test: what is selected in the report, what is picked in the dialog, and
// the series that must come out.
struct RowChoiceCase {
    const char* name;
    std::vector<int> selected;  // report rows selected before the command
    bool allRows;               // the user picks "&All rows"
    QStringList series;
};

TEST_F(GraphViewTest, GraphMenuOpensAWindowOfTheRowsAndColumnsChosen)
{
    const RowChoiceCase cases[] = {
        {"nothing selected", {}, true, {"alpha", "beta", "gamma", "delta"}},
        {"rows 1 and 3, selected rows", {3, 1}, false, {"beta", "delta"}},
        {"rows 1 and 3, all rows chosen", {1, 3}, true, {"alpha", "beta", "gamma", "delta"}},
        {"a row and Totals", {0, 4}, false, {"alpha"}},
    };
    // Each round opens its own report and closes all windows at the end, so no selection carries
    // over to the next.
    for (const RowChoiceCase& test : cases) {
        SCOPED_TRACE(test.name);
        CReportView* report = openReport();
        ASSERT_NE(report, nullptr);
        // Rows are selected in the order listed. In the second case delta (3) is selected before
        // beta (1), yet the series must come out as beta, delta: the report's order counts, not
        // the order of selection.
        for (const int row : test.selected) report->list().setRowSelected(row, true);
        CGraphView* view = graphThroughDialog(*report, 600, [&test](CGraphDlg& dialog) {
            // Where this is false the dialog keeps the choice it opened with, which the expected
            // series show to be the selected rows.
            if (test.allRows) dialog.allRows().setChecked(true);
            // The list holds the value columns only, without "Device": 0 is Count, 1 is Bytes, 2
            // is Change.
            dialog.columnList().SetItemCheck(2, 0);  // "Change" left out
            dialog.accept();
        });
        ASSERT_NE(view, nullptr);
        const GraphData& graph = view->document().graph();
        // Totals never becomes a series: "all rows" gives four of the five rows, and rows 0 and 4
        // together give alpha alone.
        EXPECT_EQ(seriesNames(graph), test.series);
        EXPECT_EQ(graph.labels, (QStringList{"Count", "Bytes"}));
        EXPECT_EQ(graph.kind, GraphKind::VerticalBar);
        EXPECT_EQ(view->chartView().graph(), graph) << "the window draws the document's graph";
        EXPECT_EQ(m_frame->workbook()->activeSubWindow()->windowTitle(), QStringLiteral("Events - today.txt"));
        // The graph's own commands, and none of an event list's.
        for (const int id : {kCmdSave, kCmdSaveAs, kCmdPrint, kCmdPrintPreview, kCmdGraphWizard}) {
            EXPECT_TRUE(m_frame->action(id)->isEnabled()) << id;
        }
        EXPECT_FALSE(m_frame->action(kCmdFind)->isEnabled());
        // Closes the report and the graph, so `report` and `view` must not be used past this line.
        m_frame->onCommand(kCmdCloseAll);
    }
}

TEST_F(GraphViewTest, PieDrawsItsOneColumnUnderATitleNamingItAndCancelDrawsNothing)
{
    CReportView* report = openReport();
    ASSERT_NE(report, nullptr);
    // The cancelled dialog comes first, while the report is the only window; the helper's null
    // means that no window was added.
    EXPECT_EQ(graphThroughDialog(*report, 606, [](CGraphDlg& dialog) { dialog.reject(); }), nullptr);

    CGraphView* view = graphThroughDialog(*report, 606, [](CGraphDlg& dialog) {
        // Only "Bytes" is ticked here and "Count" is not cleared by hand: for a pie, ticking one
        // column unticks the other, as the single label below confirms.
        dialog.columnList().SetItemCheck(1, 1);  // "Bytes" replaces "Count"
        dialog.accept();
    });
    ASSERT_NE(view, nullptr);
    const GraphData& graph = view->document().graph();
    EXPECT_EQ(graph.kind, GraphKind::Pie);
    // The title is the report's name with the column put in after the first part: "Events -
    // today.txt" becomes "Events - Bytes - today.txt". The window's title further down stays
    // without the column.
    EXPECT_EQ(graph.title, QStringLiteral("Events - Bytes - today.txt"));
    EXPECT_EQ(graph.labels, QStringList{"Bytes"});
    // Five rows less Totals. An ASSERT, because the lines below index into the series.
    ASSERT_EQ(graph.series.size(), 4u);
    // "40 bytes" counts as 40, "none" as 0.
    EXPECT_EQ(graph.series[1].values, std::vector<double>{40});
    EXPECT_EQ(graph.series[2].values, std::vector<double>{0});
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Events - today.txt"));

    // One item a series: the editor offers every kind.
    CGraphEditorDlg editor(graph);
    // The combo box does not tell which of its entries are enabled, so its item model is asked.
    const auto* kinds = qobject_cast<const QStandardItemModel*>(editor.kindBox().model());
    ASSERT_NE(kinds, nullptr);
    for (int kind = 0; kind < kGraphKindCount; ++kind) EXPECT_TRUE(kinds->item(kind)->isEnabled()) << kind;
    // The entries stand in the order of the GraphKind values, so an index and a kind convert by a
    // plain cast.
    EXPECT_EQ(editor.kindBox().currentIndex(), static_cast<int>(GraphKind::Pie));
}

TEST_F(GraphViewTest, SaveAsWritesTheGraphThatOpensAgainInAWindowNamedByItsFile)
{
    // The document starts with a title and no path; saveAs() gives it the path and renames the
    // window after the file.
    auto document = std::make_unique<CGraphDocument>(sampleGraph(), QStringLiteral("Events - today"));
    CGraphView* view = openGraphWindow(*m_frame, std::move(document));
    const QString file = path(QStringLiteral("events.gph"));
    ASSERT_TRUE(view->document().saveAs(file));
    EXPECT_EQ(m_frame->workbook()->activeSubWindow()->windowTitle(), QStringLiteral("events.gph"));
    EXPECT_EQ(view->document().path(), file);

    CGraphView* opened = openSavedGraph(*m_frame, file);
    ASSERT_NE(opened, nullptr);
    // Compared with a newly built graph and not with the first window's document, so all that is
    // equal here came through the file.
    EXPECT_EQ(opened->document().graph(), sampleGraph());
    EXPECT_EQ(m_frame->workbook()->activeSubWindow()->windowTitle(), QStringLiteral("events.gph"));

    // A save that fails says so and keeps the file the document had.
    ScriptedPresenter presenter;
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(opened->document().saveAs(path(QStringLiteral("no/folder/events.gph"))));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    // The style also carries the buttons; the mask leaves only the icon bits to compare.
    EXPECT_EQ(presenter.boxes[0].style & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(opened->document().path(), file);
}

TEST_F(GraphViewTest, EditorChangesAreDrawnAndSurviveSaveAndOpen)
{
    auto document = std::make_unique<CGraphDocument>(sampleGraph(), QStringLiteral("Events - today"));
    CGraphView* view = openGraphWindow(*m_frame, std::move(document));
    // Set up before the command further down, which blocks in the editor until this lambda closes
    // it. An ASSERT in here returns from the lambda alone, not from the test.
    whenShown<CGraphEditorDlg>([](CGraphEditorDlg& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Graph Editor"));
        EXPECT_EQ(editor.titleEdit().text(), QStringLiteral("Events by device"));
        ASSERT_EQ(editor.seriesList().count(), 2);
        // Two items a series: a pie, drawing only the first, is not offered.
        const auto* kinds = qobject_cast<const QStandardItemModel*>(editor.kindBox().model());
        ASSERT_NE(kinds, nullptr);
        for (int kind = 0; kind < kGraphKindCount; ++kind) {
            EXPECT_EQ(kinds->item(kind)->isEnabled(), !isPieKind(static_cast<GraphKind>(kind))) << kind;
            // A greyed kind says why.
            EXPECT_EQ(kinds->item(kind)->toolTip().contains(QLatin1String("one item of each series")),
                      isPieKind(static_cast<GraphKind>(kind)))
                << kind;
        }
        editor.titleEdit().setText(QStringLiteral("Paper out, by device"));
        editor.kindBox().setCurrentIndex(static_cast<int>(GraphKind::Line));
        // Changes the second series, beta. The colour's parts 0x12, 0x34 and 0x56 are stored in
        // the graph as the text "#123456".
        editor.setSeriesColour(1, QColor(0x12, 0x34, 0x56));
        editor.legendBox().setChecked(false);
        editor.accept();
    });
    m_frame->onCommand(kCmdGraphWizard);

    GraphData expected = sampleGraph();
    expected.title = QStringLiteral("Paper out, by device");
    expected.kind = GraphKind::Line;
    expected.series[1].colour = QStringLiteral("#123456");
    expected.legendVisible = false;
    EXPECT_EQ(view->document().graph(), expected);
    EXPECT_EQ(view->chartView().graph(), expected);
    // The chart itself is asked too, as the view could hold the new graph and still be drawing the
    // old one.
    EXPECT_EQ(view->chartView().chart()->title(), expected.title);
    EXPECT_FALSE(view->chartView().chart()->legend()->isVisible());

    // Cancel changes nothing.
    whenShown<CGraphEditorDlg>([](CGraphEditorDlg& editor) {
        editor.titleEdit().setText(QStringLiteral("Not kept"));
        editor.reject();
    });
    // The editor opens on the graph already changed, so `expected` must still hold after the
    // cancel.
    m_frame->onCommand(kCmdGraphWizard);
    EXPECT_EQ(view->document().graph(), expected);

    const QString file = path(QStringLiteral("edited.gph"));
    ASSERT_TRUE(view->document().saveAs(file));
    CGraphView* opened = openSavedGraph(*m_frame, file);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->document().graph(), expected);
    // The colour is read back as a QColor, which shows that the stored text still converts to the
    // colour that was chosen.
    EXPECT_EQ(graphSeriesColour(opened->document().graph(), 1), QColor(0x12, 0x34, 0x56));
}

// A graph changed in the editor and not saved asks, when its window closes and
// when the program exits, whether to save: Cancel keeps it, No drops the
// changes, Yes saves them.
TEST_F(GraphViewTest, UnsavedChangesAskBeforeTheWindowOrTheProgramCloses)
{
    GraphData graph;
    graph.kind = GraphKind::VerticalBar;
    graph.labels = {"alpha", "beta"};
    graph.series = {{"Count", {3, 1}, {}}};
    const QString file = path(QStringLiteral("kept.gph"));
    // This graph has a file, so Yes can save it without asking for a name. The next one has only a
    // title, and that title is how the question names it.
    CGraphView* kept = openGraphWindow(*m_frame, std::make_unique<CGraphDocument>(graph, "kept.gph", file));
    CGraphView* dropped = openGraphWindow(*m_frame, std::make_unique<CGraphDocument>(graph, "Events by Device"));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    QMdiArea& workbook = *m_frame->workbook();
    ASSERT_EQ(workbook.subWindowList().size(), 2);
    {
        // Each block has a presenter of its own, so its boxes are counted from zero and its
        // answers apply to that block only.
        test::ScriptedPresenter presenter;
        m_frame->onCommand(kCmdExit);
        EXPECT_TRUE(presenter.boxes.empty()) << "nothing changed: no question";
    }
    // With nothing to ask, the exit closed the frame. It is shown again so that the visibility
    // checks below can tell a refused exit from one that went through.
    m_frame->show();
    graph.title = QStringLiteral("Changed");
    // The title differs from the one opened, so both documents now count as changed.
    kept->document().setGraph(graph);
    dropped->document().setGraph(graph);
    {
        test::ScriptedPresenter presenter({IDCANCEL});
        // The view's parent is its MDI window, and close() returns false when the window refuses
        // to close.
        EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(dropped->parentWidget())->close());
        m_frame->onCommand(kCmdExit);
        EXPECT_TRUE(m_frame->isVisible()) << "Cancel keeps the program running";
        // One question came from closing the window and one from the exit. Two graphs are changed,
        // so the exit stopped at its first Cancel and did not ask about the other.
        ASSERT_EQ(presenter.boxes.size(), 2u);
        EXPECT_EQ(presenter.boxes[0].text,
                  QStringLiteral("The graph \"Events by Device\" has changes that are not saved. Save them?"));
        EXPECT_EQ(presenter.boxes[0].style, unsigned{MB_YESNOCANCEL | MB_ICONQUESTION});
        EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Vexmon"));
    }
    {
        test::ScriptedPresenter presenter({IDNO});
        EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(dropped->parentWidget())->close());
        EXPECT_EQ(presenter.boxes.size(), 1u);
    }
    // The closed window is deleted through a deferred event, and no event loop is running here to
    // deliver it. Without this line the window would still be counted. `dropped` is not to be used
    // from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(workbook.subWindowList().size(), 1);
    {
        test::ScriptedPresenter presenter({IDYES});
        m_frame->onCommand(kCmdExit);
        // One question only: the graph answered with No is gone, and `kept` is the one changed
        // graph left.
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_FALSE(m_frame->isVisible());
    }
    GraphData saved;
    QString message;
    // Read from the disk into a new graph, not taken from the document, so this proves that Yes
    // wrote the file.
    ASSERT_EQ(readGphFile(file, saved, message), GphStatus::Ok) << message.toStdString();
    EXPECT_EQ(saved.title, QStringLiteral("Changed"));
    EXPECT_FALSE(kept->document().isModified());
}

TEST_F(GraphViewTest, PrintDrawsTheGraphOnAPage)
{
    const QString file = path(QStringLiteral("graph.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    // PDF output needs no printer on the machine that runs the test.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    ASSERT_TRUE(printGraph(sampleGraph(), printer));
    // The printer is still alive here, so printGraph() must have ended its painting for the file
    // to be complete.
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A page with no drawing is about a kilobyte.
    EXPECT_GT(bytes.size(), 4000);
}

// File Open through the desktop program: a ".gph" file goes to a graph window,
// and one that is not a graph of ours opens nothing and says why.
class GraphOpenTest : public test::DesktopTestBase {
protected:
    QString write(const QString& name, const QByteArray& text) const
    {
        const QString file = m_dir.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        // `out` closes as the function returns, so the caller gets the path of a file written to
        // the end.
        return file;
    }
};

struct BadFileCase {
    const char* name;
    QByteArray text;
    const char* says;
};

TEST_F(GraphOpenTest, ForeignNewerOrDamagedGraphFilesOpenNothingAndSayWhy)
{
    DesktopApp app(loopback());
    ScriptedPresenter presenter;
    ASSERT_TRUE(app.start());
    CMainFrame& frame = *app.frame();
    // Drops whatever was said at start, so that the counts below belong to openDocument() alone.
    presenter.boxes.clear();

    GraphData graph;
    graph.title = QStringLiteral("Events");
    graph.labels = {QStringLiteral("Count")};
    graph.series = {{QStringLiteral("Hub"), {3}, {}}};
    const QByteArray good = gphText(graph);
    QByteArray newer = good;
    // replace() leaves the text as it is when the pattern is not found. The check after it makes
    // sure that a change in how the version is written cannot turn this case into a valid file.
    newer.replace("\"version\": 1", "\"version\": 99");
    ASSERT_NE(newer, good);

    // The first is well-formed but bears another program's mark, the second differs from a good
    // file in its version alone, and the third is a good file cut in half.
    const BadFileCase cases[] = {
        {"foreign.gph", "{\"magic\": \"someone-else\", \"version\": 1}", "not a Vexmon graph file"},
        {"newer.gph", newer, "newer version"},
        {"cut.gph", good.left(good.size() / 2), "damaged"},
        {"empty.gph", QByteArray(), ""},
    };
    for (const BadFileCase& test : cases) {
        SCOPED_TRACE(test.name);
        presenter.boxes.clear();
        const QString file = write(QString::fromLatin1(test.name), test.text);
        EXPECT_FALSE(app.openDocument(file));
        EXPECT_EQ(frame.workbook()->subWindowList().size(), 1) << "only the active log's window";
        ASSERT_EQ(presenter.boxes.size(), 1u);
        const QString& text = presenter.boxes[0].text;
        EXPECT_TRUE(text.contains(QLatin1String(test.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(test.name))) << text.toStdString();
        // A file that is refused must not be rewritten or emptied, so its bytes are compared with
        // what was put in.
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), test.text) << "the file is left as it was";
    }

    // The counterpart of the cases above: the same graph, unaltered, opens without a box and adds
    // the second window.
    presenter.boxes.clear();
    EXPECT_TRUE(app.openDocument(write(QStringLiteral("good.gph"), good)));
    EXPECT_TRUE(presenter.boxes.empty());
    ASSERT_EQ(frame.workbook()->subWindowList().size(), 2);
    auto* view = qobject_cast<CGraphView*>(frame.workbook()->activeSubWindow()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document().graph(), graph);
}

}  // namespace
}  // namespace vexmon::test
