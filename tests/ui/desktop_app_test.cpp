// The desktop program's start through the monitor's start: the main window is
// made when the start asks for it, the active log's window and the Report menu
// come within the start's progress indication, which is over (and the window
// enabled again) when the start returns; a start that stops shows no window.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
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

namespace vexmon {
namespace {

using DesktopAppTest = testing::DesktopTestBase;

TEST_F(DesktopAppTest, StartShowsTheActiveLogWithTheMenusAndEndsItsWait)
{
    DesktopApp app(loopback());
    testing::ScriptedPresenter presenter;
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
    testing::ScriptedPresenter presenter;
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
    testing::ScriptedPresenter presenter;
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

}  // namespace
}  // namespace vexmon
