// The main window with a real active log: the permanent window, Close All, the
// status panes, the clear commands and the tray counts, loading a saved log
// within the limits, the list's saved state and the right-click rule.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "events/trap_msg.h"
#include "monitor/arrival_path.h"
#include "ui/alert_view.h"
#include "ui/commands.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/mnemonics.h"
#include "ui/report_view.h"
#include "ui/tray_icon.h"

namespace vexmon {
namespace {

// Gives each test a new frame with one permanent window on an empty active log. The fixture owns
// the wait event, the frame and the document; the view passes to the frame, so m_view is valid
// just as long as m_frame lives. Tests add events straight to m_doc and read the outcome from the
// view, the frame's actions or the tray.
class MainFrameTest : public test::LogTestBase {
protected:
    void SetUp() override
    {
        LogTestBase::SetUp();
        m_wait = std::make_unique<CWaitEvent>();
        m_frame = std::make_unique<CMainFrame>(m_config, *m_wait);
        auto view = m_frame->createActiveLogView();
        // Taken before the view is moved into the frame below; afterwards the local pointer no
        // longer gives access to it.
        m_view = view.get();
        m_doc = std::make_unique<CAlertDoc>(m_config, *m_wait);
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_doc->SetPermanent(true);
        m_frame->showActiveLogWindow(std::move(view), *m_doc);
        // Watches the model's signals and indexes during the whole test. In Fatal mode a breach of
        // the item model contract, such as a row change that is not announced properly, aborts the
        // test program at the faulty step.
        m_tester = std::make_unique<QAbstractItemModelTester>(&m_view->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_frame->resize(1000, 600);
        m_frame->show();
    }
    // The order matters: the tester goes before the view's model, the frame before the document
    // its window shows, and the wait event last, since both were built on it. It also runs when
    // SetUp stops at its ASSERT, where resetting a pointer that is still null does nothing.
    void TearDown() override
    {
        m_tester.reset();
        m_frame.reset();
        m_doc.reset();
        m_wait.reset();
        LogTestBase::TearDown();
    }

    void addEvents(int count, int firstSecond = 0)
    {
        // The same number sets the time and the name, so a device name tells an event's age:
        // addEvents(1, 50) makes "Printer 50", fifty seconds ahead. Calls whose ranges do not
        // overlap give distinct names.
        for (int i = 0; i < count; ++i) {
            m_doc->AddEvent(std::make_unique<CTrap>(
                event(Clock::now().addSecs(firstSecond + i), QStringLiteral("Printer %1").arg(firstSecond + i))));
        }
    }

    // A saved log of `count` events, a second apart.
    QString savedLog(int count)
    {
        // The name is fixed, so two calls in one test share a path.
        const QString file = path(QStringLiteral("saved.log"));
        CTrapLog log;
        EXPECT_EQ(log.Create(file), 0);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(log.WriteEvent(event(Clock::now().addSecs(i), QStringLiteral("Saved %1").arg(i))), 0);
        }
        // The checks here are EXPECT, not ASSERT, because ASSERT returns without a value and this
        // method must return the path. The log is closed first so that the caller opens a finished
        // file.
        EXPECT_EQ(log.Close(), 0);
        return file;
    }

    QStringList panes()
    {
        // Lets pending events run, so that a pane refreshed through the event loop shows the state
        // after the last change.
        QCoreApplication::processEvents();
        return m_frame->statusPaneTexts();
    }

    std::unique_ptr<CWaitEvent> m_wait;
    std::unique_ptr<CMainFrame> m_frame;
    // Left to themselves, members are destroyed in reverse of this order, which would end the
    // document before the frame; TearDown therefore resets them by hand.
    std::unique_ptr<CAlertDoc> m_doc;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    CAlertView* m_view = nullptr;
};

TEST_F(MainFrameTest, EveryToolbarButtonHasAPictureOfItsOwnAndATooltip)
{
    const auto* bar = m_frame->findChild<QToolBar*>(QStringLiteral("Toolbar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonFollowStyle);
    std::vector<QImage> pictures;
    for (const QAction* button : bar->actions()) {
        // A separator is an action too, but has neither icon nor tooltip to check.
        if (button->isSeparator()) continue;
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_FALSE(button->toolTip().contains(u'&')) << "the tooltip is the text without its mnemonic";
        ASSERT_FALSE(button->icon().isNull());
        const QImage picture = button->icon().pixmap(24, 24).toImage();
        ASSERT_FALSE(picture.isNull());
        // Each picture is compared with those before it, which covers each pair once. Two commands
        // given the same icon by mistake fail here.
        for (const QImage& other : pictures) EXPECT_NE(picture, other);
        pictures.push_back(picture);
    }
    EXPECT_GE(pictures.size(), 14u);
}

// Manage Device needs a selected event whose sender is an address; with
// "Preferences"/"UtilityCommand" set it starts that program with the address.
TEST_F(MainFrameTest, ManageDeviceRunsTheUtilityCommandForTheSelectedEventsAddress)
{
    QAction* command = m_frame->action(kCmdManageDevice);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("&Manage Device..."));
    EXPECT_FALSE(command->isEnabled()) << "nothing selected";
    m_doc->AddEvent(std::make_unique<CTrap>(event(Clock::now(), QStringLiteral("Lab"), QStringLiteral("192.0.2.7"))));
    m_doc->AddEvent(std::make_unique<CTrap>(
        event(Clock::now().addSecs(1), QStringLiteral("Ipx"), QStringLiteral("0000000A-00000C000207"))));
    ASSERT_EQ(m_view->rowCount(), 2);
    // Finds the row by address, as the row number depends on the sort order. The events run before
    // the return so that the command's enabled state has followed the selection when the caller
    // checks it.
    const auto select = [this](const QString& address) {
        for (int row = 0; row < m_view->rowCount(); ++row) {
            if (m_view->model().eventAt(row)->address == address) m_view->list().selectRow(row);
        }
        QCoreApplication::processEvents();
        return m_frame->selectedEventAddress();
    };
    EXPECT_EQ(select(QStringLiteral("0000000A-00000C000207")), QStringLiteral("0000000A-00000C000207"));
    EXPECT_FALSE(command->isEnabled()) << "an IPX address has no page";
    EXPECT_EQ(select(QStringLiteral("192.0.2.7")), QStringLiteral("192.0.2.7"));
    EXPECT_TRUE(command->isEnabled());

    const QString marker = path(QStringLiteral("opened-192.0.2.7"));
    openSettingsStore()->setValue(QStringLiteral("Preferences/UtilityCommand"),
                                  QStringLiteral("/usr/bin/touch \"%1/opened-%a\"").arg(m_dir.path()));
    test::ScriptedPresenter presenter;
    command->trigger();
    // The program runs as a process of its own, so its file may appear some time after trigger()
    // returns; the wait polls for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    EXPECT_TRUE(presenter.boxes.empty());

    // A quoted empty program name cannot be started, which must end in one message box. The store
    // is written between two triggers, so the command has to read the setting anew each time.
    openSettingsStore()->setValue(QStringLiteral("Preferences/UtilityCommand"), QStringLiteral("\"\" %a"));
    command->trigger();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("management page or program")));
}

// One mnemonic per letter in every menu and on the menu bar, one command per
// shortcut, and the desktop's standard keys: Ctrl+A stays Select All.
TEST_F(MainFrameTest, EveryMenuHasOneMnemonicPerLetterAndEachShortcutOneCommand)
{
    // The check itself finds a clash.
    EXPECT_EQ(test::mnemonicClashes({"Sa&ve As...", "&Open", "Print Pre&view", "Fish && &Chips"}),
              QStringList{"v: Sa&ve As..., Print Pre&view"});
    // A doubled ampersand stands for a plain one, so the mnemonic is the C of "&Chips", reported
    // in lower case. Taking the first ampersand instead would give a wrong letter and miss or
    // invent clashes.
    EXPECT_EQ(test::mnemonicOf("Fish && &Chips"), u'c');

    // Set before the check so that texts which the report names bring into the menus are tested as
    // well; the three begin alike, which makes a clash likelier.
    m_frame->setReportNames({"Events by Device", "Events by Name", "Events by Day"});
    EXPECT_EQ(test::menuBarClashes(*m_frame->menuBar()), QStringList{});
    struct Case {
        int command;
        QKeySequence::StandardKey key;
    };
    constexpr Case cases[] = {
        {kCmdOpen, QKeySequence::Open},
        {kCmdSave, QKeySequence::Save},
        {kCmdSaveAs, QKeySequence::SaveAs},
        {kCmdPrint, QKeySequence::Print},
        {kCmdFind, QKeySequence::Find},
        {kCmdExit, QKeySequence::Quit},
        {kCmdPreferences, QKeySequence::Preferences},
    };
    // QKeySequence turns a standard key into the binding of the desktop in use, so no key is
    // spelled out here. Where the desktop has none for a command, the expected sequence is empty
    // and the action must have no shortcut either.
    for (const Case& c : cases) {
        SCOPED_TRACE(m_frame->action(c.command)->text().toStdString());
        EXPECT_EQ(m_frame->action(c.command)->shortcut(), QKeySequence(c.key));
    }
    const QKeySequence selectAll(QKeySequence::SelectAll);
    // The search goes through nested children too, so it also reaches actions that sit in no menu.
    // One of them with the Select All key would compete with the list for it.
    for (QAction* command : m_frame->findChildren<QAction*>()) {
        EXPECT_NE(command->shortcut(), selectAll) << command->text().toStdString();
    }
}

TEST(FirstWindowGeometryTest, TwoThirdsOfTheFreeAreaInItsMiddle)
{
    struct Case {
        QRect available;
        QRect expected;
    };
    // Sizes are rounded down, then centred: 2560 by 1408 gives 1706 by 938, with left (2560 -
    // 1706) / 2 = 427 and top 32 + (1408 - 938) / 2 = 267. The minimum comes before the cap: two
    // thirds of 600 by 400 is raised to 640 by 480 and then cut to 600 by 400. The other way
    // round, the window would be larger than the screen.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {320, 180, 1280, 720}},
        {{0, 32, 2560, 1408}, {427, 267, 1706, 938}},     // a panel at the top
        {{1920, 0, 1200, 1920}, {2120, 320, 800, 1280}},  // the second, upright screen
        {{0, 0, 800, 600}, {80, 60, 640, 480}},           // never smaller than 640 by 480
        {{0, 0, 600, 400}, {0, 0, 600, 400}},             // nor larger than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.available.width() << "x" << c.available.height());
        const QRect placed = firstWindowGeometry(c.available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.available.contains(placed));
    }
}

TEST_F(MainFrameTest, PermanentWindowRefusesToCloseAndCloseAllKeepsIt)
{
    test::ScriptedPresenter presenter;
    QMdiArea& workbook = *m_frame->workbook();
    QMdiSubWindow* active = workbook.subWindowList().front();
    workbook.setActiveSubWindow(active);
    EXPECT_FALSE(m_frame->action(kCmdClose)->isEnabled());
    // close() returns false when the window refuses, and the refusal shows one box. That box stays
    // in the presenter's list and is the one counted again after Close All.
    EXPECT_FALSE(active->close());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("permanent and can't be closed")));

    ASSERT_NE(m_frame->openEventLog(savedLog(3)), nullptr);
    // Both calls name the same path, yet each open must give a window of its own: with the
    // permanent one that makes three.
    ASSERT_NE(m_frame->openEventLog(savedLog(2)), nullptr);
    ASSERT_EQ(workbook.subWindowList().size(), 3);
    EXPECT_TRUE(m_frame->action(kCmdClose)->isEnabled());
    EXPECT_TRUE(m_frame->action(kCmdCloseAll)->isEnabled());
    m_frame->onCommand(kCmdCloseAll);
    // Closed windows are deleted by a deferred delete event, which normally waits for control to
    // return to the event loop. The test never returns there, so it sends those events itself;
    // otherwise the list could still hold the closed windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(workbook.subWindowList().size(), 1);
    EXPECT_EQ(workbook.subWindowList().front(), active);
    EXPECT_EQ(presenter.boxes.size(), 1u) << "Close All asked the permanent window";
    EXPECT_FALSE(m_frame->action(kCmdCloseAll)->isEnabled());
}

TEST_F(MainFrameTest, StatusPanesCountTheActiveEventWindow)
{
    // Three events against a limit of two: the log and the cache hold three, and the view drops
    // one.
    m_config.EventLimit = 2;
    addEvents(3);
    EXPECT_EQ(panes(), (QStringList{" Log Events: 3", " Cache Events: 3", " View Events: 2"}));

    // Now the cache limit decides: of six saved events four are cached, and the view, allowed 500,
    // shows those four.
    m_config.EventLimit = 500;
    m_config.CacheLimit = 4;
    CAlertView* saved = m_frame->openEventLog(savedLog(6));
    ASSERT_NE(saved, nullptr);
    m_frame->workbook()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(saved->parentWidget()));
    EXPECT_EQ(panes(), (QStringList{" Log Events: 6", " Cache Events: 4", " View Events: 4"}));

    // Windows are listed in order of creation, so the front one is the active log. Its view still
    // counts two: raising the limit does not bring back a row already dropped.
    m_frame->workbook()->setActiveSubWindow(m_frame->workbook()->subWindowList().front());
    EXPECT_EQ(panes(), (QStringList{" Log Events: 3", " Cache Events: 3", " View Events: 2"}));
}

// A saved log damaged past opening is offered for salvage, and its salvaged copy opens.
TEST_F(MainFrameTest, ADamagedSavedLogOpensAsItsSalvagedCopy)
{
    const QString file = savedLog(5);
    {
        // The inner block closes the file, and so writes the byte out, before the log is opened.
        // ReadWrite keeps the rest of the contents, whereas WriteOnly alone would empty the file.
        QFile damage(file);
        ASSERT_TRUE(damage.open(QIODevice::ReadWrite));
        ASSERT_EQ(damage.write("k", 1), 1);  // the magic
    }
    // The answers are used in turn, one for each box. Three boxes must have come up, so a question
    // added to or taken from this path fails the count below.
    test::ScriptedPresenter answers({IDOK, IDYES, IDOK});
    CAlertView* salvaged = m_frame->openEventLog(file);
    ASSERT_NE(salvaged, nullptr);
    ASSERT_EQ(answers.boxes.size(), 3U);
    EXPECT_EQ(salvaged->parentWidget()->windowTitle(), QStringLiteral("saved-salvaged.log"));
    // The damage is one byte at the start, so none of the five events may be lost.
    EXPECT_EQ(salvaged->model().rowCount(), 5);
}

// A device named anew is renamed in every cached event of its address, the
// rows beyond the view's limit too, so that a report over the cache counts it once.
TEST_F(MainFrameTest, ARenamedDeviceIsRenamedInEveryCachedEvent)
{
    m_config.EventLimit = 2;
    addEvents(5);
    ASSERT_EQ(m_view->rowCount(), 2);
    m_config.Devices.Add(CDevice(QStringLiteral("Front desk"), QStringLiteral("192.0.2.7"), 0, 0, 0, 1));
    // Made after the events were added, so it records just the changes that the renaming
    // announces.
    QSignalSpy changed(&m_view->model(), &QAbstractItemModel::dataChanged);

    m_view->UpdateDeviceNames();

    int renamed = 0;
    for (const auto& cached : m_doc->liveList()) {
        // The count of renamed events matters as much as the names: without it the loop would pass
        // if no event had this address. Five are expected although the view shows two.
        if (cached->address != QStringLiteral("192.0.2.7")) continue;
        EXPECT_EQ(cached->device, QStringLiteral("Front desk"));
        ++renamed;
    }
    EXPECT_EQ(renamed, 5);
    const QModelIndex device = m_view->model().index(0, static_cast<int>(EventColumn::Device));
    EXPECT_EQ(m_view->model().data(device, Qt::DisplayRole).toString(), QStringLiteral("Front desk"));
    // One signal for the whole range; a signal for each row would make the list do its work again
    // and again.
    EXPECT_EQ(changed.size(), 1) << "the rows are told once";
}

// A report window brings its "&Graph" menu into the menu bar, before the Report
// menu, whose wizard stays enabled; an event window takes the menu away again.
TEST_F(MainFrameTest, AnActiveReportWindowShowsItsGraphMenuAndKeepsTheWizard)
{
    const auto menuTitles = [this] {
        QStringList titles;
        for (const QAction* item : m_frame->menuBar()->actions()) {
            // Hidden items are skipped, so the check holds whether the menu is taken out of the
            // bar or merely made invisible.
            if (item->isVisible()) titles.push_back(item->text());
        }
        return titles;
    };
    const QStringList eventTitles = menuTitles();
    ASSERT_EQ(eventTitles, (QStringList{"&File", "&View", "&Report", "&Window", "&Help"}));

    auto document = std::make_unique<CReportDoc>(QStringLiteral("Events by Device"));
    // The view keeps to the document object, not to the local pointer. Moving the unique_ptr into
    // addDocumentWindow below leaves the object where it is, so the reference given here stays
    // good.
    auto* report = new CReportView(*document);
    ReportTable table;
    // One numeric column next to the device names is enough for the first graph but not for the
    // last, so the table shows both an enabled and a disabled command.
    table.columns = {{QStringLiteral("Device")}, {QStringLiteral("Events"), true, ReportSortType::Number}};
    table.rows = {{QStringLiteral("Printer"), QStringLiteral("3")}, {QStringLiteral("Totals"), QStringLiteral("3")}};
    report->list().setTable(table, CRptListCtrl::Widths::FitContents);
    CChildFrame* reportWindow = m_frame->addDocumentWindow(report, std::move(document));
    m_frame->workbook()->setActiveSubWindow(reportWindow);

    EXPECT_EQ(menuTitles(), (QStringList{"&File", "&View", "&Graph", "&Report", "&Window", "&Help"}));
    EXPECT_TRUE(m_frame->action(kCmdReportWizard)->isEnabled());
    const QList<QAction*> bar = m_frame->menuBar()->actions();
    const auto graphMenu =
        std::find_if(bar.begin(), bar.end(), [](const QAction* item) { return item->text() == "&Graph"; });
    ASSERT_NE(graphMenu, bar.end());
    ASSERT_NE((*graphMenu)->menu(), nullptr);
    const QList<QAction*> graphs = (*graphMenu)->menu()->actions();
    ASSERT_EQ(graphs.size(), CRptListCtrl::kGraphCommands);
    EXPECT_TRUE(graphs.front()->isEnabled());
    EXPECT_FALSE(graphs.back()->isEnabled()) << "a web needs two value columns";
    QSignalSpy commands(&report->list(), &CRptListCtrl::graphCommand);
    graphs.front()->trigger();
    ASSERT_EQ(commands.size(), 1);
    // The spy keeps a list of arguments for each emission, so the first front() is the emission
    // and the second its command number.
    EXPECT_EQ(commands.front().front().toInt(), CRptListCtrl::kFirstGraphCommand);

    m_frame->workbook()->setActiveSubWindow(m_frame->workbook()->subWindowList().front());
    EXPECT_EQ(menuTitles(), eventTitles);
    // The report is made active again so that it closes while its menu is showing, the case in
    // which the menu could be left behind.
    m_frame->workbook()->setActiveSubWindow(reportWindow);
    reportWindow->close();
    EXPECT_EQ(menuTitles().count("&Graph"), 0) << "a closed window's menu leaves with it";
}

TEST_F(MainFrameTest, ClearCommandsDeleteEventsAndResetTheTrayCounts)
{
    CTrapTrayIcon& tray = *m_frame->trayIcon();
    addEvents(3);
    // Events added straight to the document do not pass through the arrival signals that feed the
    // tray, so the test counts them itself.
    for (const CTrap* shown : m_view->rows()) tray.CountEvent(*shown);
    ASSERT_EQ(tray.counts().warningCount(), 3);

    // Rows 1 and 2 selected: both go, and the row at the remembered index (now
    // past the end) falls back to the last row.
    m_view->list().setRowSelected(1, true);
    m_view->list().setRowSelected(2, true);
    ASSERT_TRUE(m_frame->action(kCmdClearEvent)->isEnabled());
    m_frame->onCommand(kCmdClearEvent);
    ASSERT_EQ(m_view->rowCount(), 1);
    EXPECT_EQ(m_doc->liveList().size(), 1u);
    EXPECT_EQ(m_view->list().firstSelectedRow(), 0);
    EXPECT_EQ(tray.counts().warningCount(), 3) << "the list is not empty yet";

    // Nothing is selected by hand here: the command works on the row that the first clear selected
    // as its fallback. It removes the last event, and the empty list is what resets the tray.
    m_frame->onCommand(kCmdClearEvent);
    EXPECT_EQ(m_view->rowCount(), 0);
    EXPECT_EQ(tray.counts().warningCount(), 0);
    EXPECT_EQ(tray.counts().tipText(), QStringLiteral("No new events"));

    // Starting at second 10 keeps these four apart from the first three in time and name.
    addEvents(4, 10);
    for (const CTrap* shown : m_view->rows()) tray.CountEvent(*shown);
    ASSERT_TRUE(m_frame->action(kCmdClearAllEvents)->isEnabled());
    m_frame->onCommand(kCmdClearAllEvents);
    EXPECT_EQ(m_view->rowCount(), 0);
    EXPECT_TRUE(m_doc->liveList().empty());
    EXPECT_EQ(tray.counts().warningCount(), 0);
    EXPECT_FALSE(m_frame->action(kCmdClearAllEvents)->isEnabled());
    // The log keeps what was written: clearing is a matter of the window.
    EXPECT_EQ(m_doc->log().GetEventCount(), 7);
}

TEST_F(MainFrameTest, LoadingASavedLogKeepsTheNewestWithinBothLimits)
{
    // Of the events 0 to 29, the cache keeps the last ten, 20 to 29, and the view the last five of
    // those, 25 to 29. Keeping the first ones read instead would show the oldest part of the log.
    m_config.EventLimit = 5;
    m_config.CacheLimit = 10;
    CAlertView* saved = m_frame->openEventLog(savedLog(30));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->rowCount(), 5);
    EXPECT_EQ(saved->document()->liveList().size(), 10u);
    EXPECT_EQ(saved->document()->liveList().front()->device, QStringLiteral("Saved 20"));
    // Sorted by time ascending: the newest five in order.
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(saved->model().eventAt(row)->device, QStringLiteral("Saved %1").arg(25 + row));
    }
    // A reload reads the file again and gives the same rows.
    saved->Reload();
    EXPECT_EQ(saved->rowCount(), 5);
    EXPECT_EQ(saved->model().eventAt(4)->device, QStringLiteral("Saved 29"));
}

// With no stored width the description takes the room the other columns leave; once
// the user sizes it, it keeps that width.
TEST_F(MainFrameTest, TheDescriptionFillsTheListUntilTheUserSizesIt)
{
    // A view of its own, outside the frame, so that its width can be set freely.
    CAlertView view(m_config, *m_wait);
    CMainList& list = view.list();
    const auto columnsWidth = [&list] {
        int width = 0;
        for (int column = 0; column < kEventColumnCount; ++column) width += list.columnWidth(column);
        return width;
    };
    view.resize(1400, 400);
    view.show();
    // The widths are settled by the layout of a window on show, so they are measured after it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(columnsWidth(), list.viewport()->width());

    // Resizing the section from code stands in for the user's drag. From here on the width counts
    // as chosen, and the wider window must leave it at 250.
    list.setColumnWidth(2, 250);
    view.resize(1600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(2), 250);
    // The last column takes the room instead: no empty band at the right.
    EXPECT_EQ(columnsWidth(), list.viewport()->width());
}

TEST_F(MainFrameTest, ANewListStartsWithTheLastClosedListsWidthsAndSort)
{
    CMainList& list = m_view->list();
    list.OnColumnClick(2);
    // The first click makes column 2 the sort column in its own direction, ascending; the second
    // flips it to 1, descending. Neither value is the default, so the new list cannot match by
    // chance.
    list.OnColumnClick(2);
    list.setColumnWidth(1, 157);
    EXPECT_EQ(list.sortColumn(), 2);
    EXPECT_EQ(list.sortDirection(), 1);
    // The description fills the room: not a width to keep.
    list.writeListState();
    EXPECT_FALSE(openSettingsStore()->contains(QStringLiteral("ColumnWidths/Description")));
    list.setColumnWidth(2, 333);
    // Read back rather than taken as 333, so the comparison is with the width the header really
    // has.
    const int descriptionWidth = list.columnWidth(2);
    m_tester.reset();
    // Destroying the frame closes the list, which stores its state for the next one. From here on
    // list and m_view point to nothing and must not be used.
    m_frame.reset();

    CAlertView next(m_config, *m_wait);
    EXPECT_EQ(next.list().sortColumn(), 2);
    EXPECT_EQ(next.list().sortDirection(), 1);
    // List and model each hold the sort column and direction. If just the list restored them, the
    // header's arrow would not match the order of the rows.
    EXPECT_EQ(next.model().sortColumn(), 2);
    EXPECT_EQ(next.model().sortDirection(), 1);
    EXPECT_EQ(next.list().columnWidth(1), 157);
    EXPECT_EQ(next.list().columnWidth(2), descriptionWidth);
}

TEST_F(MainFrameTest, HeaderClicksFlipTheSortColumnOrTakeTheColumnsOwnDirection)
{
    addEvents(3);
    // Direction 0 is ascending and 1 descending, and each column remembers its own. Column 0
    // starts as the sort column at 0, the first click turns it to 1, column 1 comes in with its 0,
    // and the return to column 0 finds the 1 again.
    CMainList& list = m_view->list();
    list.OnColumnClick(0);  // the sort column: descending
    EXPECT_EQ(m_view->model().eventAt(0)->device, QStringLiteral("Printer 2"));
    list.OnColumnClick(1);  // another column, ascending as it remembers
    EXPECT_EQ(list.sortColumn(), 1);
    EXPECT_EQ(list.sortDirection(), 0);
    EXPECT_EQ(m_view->model().eventAt(0)->device, QStringLiteral("Printer 0"));
    list.OnColumnClick(0);  // back: column 0 kept its descending direction
    EXPECT_EQ(list.sortDirection(), 1);
    // Descending shows a downward arrow, which Qt's header draws for its ascending order.
    EXPECT_EQ(list.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A live event now goes to the top.
    addEvents(1, 50);
    // Inserting must follow the current direction: fifty seconds ahead is the newest, which
    // belongs first while times descend.
    EXPECT_EQ(m_view->model().eventAt(0)->device, QStringLiteral("Printer 50"));
}

TEST_F(MainFrameTest, RightClickOnARowSelectsOnlyItAndElsewhereOpensNoMenu)
{
    addEvents(3);
    CMainList& list = m_view->list();
    // The frame would open its menu modally; the test only listens.
    QObject::disconnect(&list, &CMainList::contextMenuRequested, m_frame.get(), nullptr);
    QSignalSpy menus(&list, &CMainList::contextMenuRequested);
    // Rows 0 and 2 are selected and the click falls on row 1 between them, so the result shows
    // that the old selection is replaced, not added to.
    list.setRowSelected(0, true);
    list.setRowSelected(2, true);

    const QRect row1 = list.visualRect(list.model()->index(1, 1));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // itself, whose origin includes the header. The press alone must bring the request.
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, row1.center());
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(list.selectedRowsInOrder(), std::vector<int>{1});

    // The last column reaches the right edge; below the last row there is no row.
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, QPoint(10, list.viewport()->height() - 3));
    EXPECT_EQ(menus.size(), 1);
}

TEST_F(MainFrameTest, ABatchHoldsTheListsPaintingAndEachShownEventIsCounted)
{
    CTrapMsg receiver(m_config);
    ArrivalPath arrival(receiver, *m_wait);
    m_frame->attachArrivalPath(arrival);
    CTrapTrayIcon& tray = *m_frame->trayIcon();
    const CTrap shown = event(Clock::now());
    struct Step {
        int batch;
        bool held;
    };
    // A single event is painted at once; a batch of more is painted once at its end.
    for (const Step step : {Step{1, false}, Step{3, true}}) {
        SCOPED_TRACE(step.batch);
        tray.ResetCounts();
        // The test emits the arrival path's signals itself, in the order start, shown, delivered,
        // so no trap has to be sent.
        emit arrival.batchStarting(step.batch);
        EXPECT_EQ(m_view->list().updatesEnabled(), !step.held);
        for (int i = 0; i < step.batch; ++i) emit arrival.eventShown(shown);
        emit arrival.batchDelivered(step.batch, step.batch);
        // Painting must be on again after the batch ends; a list left held would stop showing
        // changes.
        EXPECT_TRUE(m_view->list().updatesEnabled());
        // Each event shown counts once, and the reset at the top of the pass keeps the second
        // result at 3, not 4.
        EXPECT_EQ(tray.counts().warningCount(), step.batch);
    }
    // The "Log Events" pane tells where traps went, starting with those the system dropped.
    ASSERT_FALSE(panes().isEmpty());
    const auto labels = m_frame->statusBar()->findChildren<QLabel*>();
    // The label is found by the start of its text, as the number after it varies.
    const auto logPane = std::find_if(labels.begin(), labels.end(),
                                      [](const QLabel* label) { return label->text().startsWith(" Log Events"); });
    ASSERT_NE(logPane, labels.end());
    EXPECT_TRUE((*logPane)->toolTip().startsWith(QStringLiteral("Dropped by the system: 0\nDatagrams: 0\n")))
        << (*logPane)->toolTip().toStdString();
}

// Traps dropped while no log was open are told only when there are any.
TEST(ArrivalFunnelTest, DroppedWithoutALogShowsOnceThereAreAny)
{
    const ReceiverCounters receiver{.datagrams = 7, .refused = 1, .undefined = 1, .built = 5};
    struct Case {
        std::uint64_t droppedNoLog;
        const char* lastLine;
    };
    for (const Case c : {Case{0, "Shown: 3"}, Case{4, "Dropped without a log: 4"}}) {
        SCOPED_TRACE(c.droppedNoLog);
        ArrivalCounters arrival;
        arrival.delivered = 3;
        arrival.shown = 3;
        arrival.droppedNoLog = c.droppedNoLog;
        const QString text = arrivalFunnel(receiver, arrival);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Dropped by the system: 0\nDatagrams: 7\n"))) << text.toStdString();
        // The last line is compared, so the text must not end in a line break, which would leave
        // an empty last part. With 0 dropped it ends at "Shown: 3"; with 4 one more line follows.
        EXPECT_EQ(text.split(u'\n').back(), QString::fromLatin1(c.lastLine));
    }
}

TEST_F(MainFrameTest, TheRealCloseStopsLoggingAndSavesThePlacementThatANewFrameRestores)
{
    m_config.SystemTray = 0;
    std::vector<QString> steps;
    // Both signals write to one list, so the order is checked too: logging stops before the
    // settings are saved.
    QObject::connect(m_frame.get(), &CMainFrame::stopLoggingRequested, [&steps] { steps.push_back("stop"); });
    QObject::connect(m_frame.get(), &CMainFrame::saveSettingsRequested, [&steps] { steps.push_back("save"); });
    m_frame->setGeometry(40, 50, 700, 500);
    m_frame->workbook()->setViewMode(QMdiArea::SubWindowView);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(steps, (std::vector<QString>{"stop", "save"}));
    const auto store = openSettingsStore();
    EXPECT_EQ(readInt(*store, QStringLiteral("General/wp.showCmd"), 0), 1);
    EXPECT_EQ(readInt(*store, QStringLiteral("General/wp.left"), 0), 40);
    // The right edge is stored as left plus width, 40 + 700 = 740; QRect::right() would give 739.
    // The fallback passed to each read differs from the expected value, so a missing key cannot
    // pass.
    EXPECT_EQ(readInt(*store, QStringLiteral("General/wp.right"), 0), 740);
    EXPECT_EQ(readInt(*store, QStringLiteral("General/WorkbookMode"), 1), 0);
    m_tester.reset();
    // The old frame goes first, so the next one can take its placement from the store alone.
    m_frame.reset();

    CMainFrame restored(m_config, *m_wait);
    EXPECT_EQ(restored.normalGeometry(), QRect(40, 50, 700, 500));
    EXPECT_EQ(restored.workbook()->viewMode(), QMdiArea::SubWindowView);

    // A placement wholly off the screen is not used.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Left and right move together, keeping the width at 700, and both lie beyond the screen's
    // right edge.
    store->setValue(QStringLiteral("General/wp.left"), screen.width() + 100);
    store->setValue(QStringLiteral("General/wp.right"), screen.width() + 800);
    CMainFrame offScreen(m_config, *m_wait);
    EXPECT_LT(offScreen.normalGeometry().left(), screen.width());
}

}  // namespace
}  // namespace vexmon
