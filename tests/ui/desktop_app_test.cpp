// The desktop program's start through the monitor's start: the main window is
// made when the start asks for it, the active log's window and the Report menu
// come within the start's progress indication, which is over (and the window
// enabled again) when the start returns; a start that stops shows no window.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>

#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "snmp/loopback_peer.h"
#include "ui/alert_view.h"
#include "ui/desktop_app.h"
#include "ui/desktop_test_support.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/recent_files.h"

namespace vexmon {
namespace {

using DesktopAppTest = test::DesktopTestBase;

TEST_F(DesktopAppTest, StartShowsTheActiveLogWithTheMenusAndEndsItsWait)
{
    DesktopApp app(loopback());
    test::ScriptedPresenter presenter;
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(presenter.boxes.empty()) << presenter.boxes.front().text.toStdString();

    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(app.monitor().wait().nesting(), 0);
    EXPECT_TRUE(app.monitor().isReceiving());

    ASSERT_NE(frame->activeLogView(), nullptr);
    EXPECT_EQ(frame->workbook()->subWindowList().size(), 1);
    // The "Start Logging" note, loaded into the list with the log.
    EXPECT_EQ(frame->activeLogView()->rowCount(), 1);
    ASSERT_GT(app.monitor().config().ReportDefs.size(), 0);
    const QAction* firstReport = frame->action(kCmdFirstReport);
    ASSERT_NE(firstReport, nullptr);
    EXPECT_EQ(firstReport->text(), app.monitor().config().ReportDefs.at(0).name);
}

TEST_F(DesktopAppTest, StartWithoutDefinitionsStopsBeforeAnyWindow)
{
    QTemporaryDir emptyData;
    ASSERT_TRUE(emptyData.isValid());
    setDataDirectory(emptyData.path());
    DesktopApp app(loopback());
    test::ScriptedPresenter presenter;
    EXPECT_FALSE(app.start());
    EXPECT_EQ(app.frame(), nullptr);
    ASSERT_FALSE(presenter.boxes.empty());
    EXPECT_TRUE(presenter.boxes.front().text.contains(QStringLiteral("trapdef.ini"), Qt::CaseInsensitive))
        << presenter.boxes.front().text.toStdString();
}

// The Report menu runs over the active window's events (the "Start Logging"
// note alone counts for nothing), and File Open takes a saved report.
TEST_F(DesktopAppTest, ReportMenuAndOpenReachTheReportWindows)
{
    DesktopApp app(loopback());
    test::ScriptedPresenter presenter;
    ASSERT_TRUE(app.start());
    CMainFrame& frame = *app.frame();
    frame.onCommand(kCmdFirstReport);
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String("No events matched the report filter.")));
    EXPECT_EQ(frame.workbook()->subWindowList().size(), 1);

    const QString saved = m_dir.filePath(QStringLiteral("report.txt"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Device\tEvents\nHub\t3\nTotals\t3\n");
    file.close();
    ASSERT_TRUE(app.openDocument(saved));
    EXPECT_EQ(frame.workbook()->subWindowList().size(), 2);
    EXPECT_EQ(frame.workbook()->activeSubWindow()->windowTitle(), QStringLiteral("report.txt"));
    EXPECT_TRUE(frame.action(kCmdSaveAs)->isEnabled());
    EXPECT_FALSE(frame.action(kCmdFirstReport)->isEnabled());
}

// A file opened goes to the top of File's list, which the next start shows
// again; its entry opens it as File Open does, and one that is gone is told
// and leaves the list.
TEST_F(DesktopAppTest, RecentFilesReopenWhatWasOpenedAndForgetWhatIsGone)
{
    const QString saved = m_dir.filePath(QStringLiteral("report.txt"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Device\tEvents\nHub\t3\nTotals\t3\n");
    file.close();
    {
        DesktopApp app(loopback());
        test::ScriptedPresenter presenter;
        ASSERT_TRUE(app.start());
        EXPECT_EQ(app.frame()->action(kCmdFirstRecentFile), nullptr) << "nothing opened yet";
        ASSERT_TRUE(app.openDocument(saved));
        const QAction* entry = app.frame()->action(kCmdFirstRecentFile);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), recentFileMenuText(0, saved));
        const QList<QAction*> fileMenu = app.frame()->menuBar()->actions().front()->menu()->actions();
        ASSERT_GE(fileMenu.size(), 3);
        EXPECT_EQ(fileMenu[fileMenu.size() - 3], entry) << "above its separator and Exit";
        EXPECT_EQ(fileMenu.back(), app.frame()->action(kCmdExit));
    }
    DesktopApp app(loopback());
    test::ScriptedPresenter presenter;
    ASSERT_TRUE(app.start());
    ASSERT_NE(app.frame()->action(kCmdFirstRecentFile), nullptr);
    app.frame()->onCommand(kCmdFirstRecentFile);
    EXPECT_EQ(app.frame()->workbook()->subWindowList().size(), 2);
    EXPECT_TRUE(presenter.boxes.empty());

    ASSERT_TRUE(QFile::remove(saved));
    app.frame()->onCommand(kCmdFirstRecentFile);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.startsWith(QStringLiteral("Unable to open the report file.")));
    EXPECT_EQ(app.frame()->action(kCmdFirstRecentFile), nullptr);
    EXPECT_FALSE(openSettingsStore()->contains(QStringLiteral("Recent File List/File1")));
}

TEST(RecentFilesTest, NewestFirstEachFileOnceAtMostFive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&dir](int n) { return dir.filePath(QStringLiteral("f%1.log").arg(n)); };
    RecentFiles recent;
    for (int n = 1; n <= 6; ++n) recent.add(file(n));
    EXPECT_EQ(recent.paths(), (QStringList{file(6), file(5), file(4), file(3), file(2)}));
    // The same file named another way moves to the top rather than being listed twice.
    recent.add(dir.path() + QStringLiteral("/./f4.log"));
    EXPECT_EQ(recent.paths(), (QStringList{file(4), file(6), file(5), file(3), file(2)}));
    QFile real(file(3));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.close();
    ASSERT_TRUE(QFile::link(file(3), dir.filePath(QStringLiteral("link.log"))));
    recent.add(dir.filePath(QStringLiteral("link.log")));
    EXPECT_EQ(recent.paths(),
              (QStringList{dir.filePath(QStringLiteral("link.log")), file(4), file(6), file(5), file(2)}));
    recent.remove(file(6));
    EXPECT_EQ(recent.paths().size(), 4);

    QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    store.setValue(QStringLiteral("Recent File List/File5"), QStringLiteral("/old/entry.log"));
    recent.save(store);
    EXPECT_FALSE(store.contains(QStringLiteral("Recent File List/File5"))) << "the section is written anew";
    RecentFiles loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.paths(), recent.paths());
}

TEST(RecentFilesTest, MenuTextsAreNumberedAndShortened)
{
    struct Case {
        int index;
        QString path;
        QString text;
    };
    const QString longName = QStringLiteral("/home/operator/") + QString(50, u'x') + QStringLiteral("/Event7.log");
    for (const Case& c : {Case{0, "/var/lib/vexmon/Event1.log", "&1 /var/lib/vexmon/Event1.log"},
                          Case{1, longName, "&2 /home/.../Event7.log"}, Case{4, "/srv/R&D.txt", "&5 /srv/R&&D.txt"}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(recentFileMenuText(c.index, c.path), c.text);
    }
}

}  // namespace
}  // namespace vexmon
