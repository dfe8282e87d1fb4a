// Help from every window that offers it: the Help button (or F1 where there is
// none) opens the user guide in the window's own help window, at the heading
// that bears the window's title (for sheets and the wizard, the title of the
// page in front), with the heading's anchor in place; the main window's Help
// Topics and Using Help; and a missing guide said plainly.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWizard>

#include <functional>
#include <memory>

#include "base/help_guide.h"
#include "base/scripted_presenter.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "fake_event_rows.h"
#include "graphs/graph_data.h"
#include "monitor/unknown_traps.h"
#include "reports/report_table.h"
#include "ui/add_device_dlg.h"
#include "ui/alert_view.h"
#include "ui/commands.h"
#include "ui/config_prefs_dlg.h"
#include "ui/definition_editor.h"
#include "ui/filter_sheets.h"
#include "ui/find_dlg.h"
#include "ui/graph_dlg.h"
#include "ui/graph_editor.h"
#include "ui/graph_selection.h"
#include "ui/gui_application.h"
#include "ui/help_window.h"
#include "ui/main_frame.h"
#include "ui/property_sheet.h"
#include "ui/report_print.h"
#include "ui/trap_details_dlg.h"
#include "ui/unknown_traps_window.h"
#include "ui/usm_users_dlg.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon {
namespace {

using test::EventTexts;
using test::FakeEventRows;

// Holds what the help-offering windows are built from. The accessors are public because the window
// factories receive a HelpWindowTest&, through which they could not reach protected members.
class HelpWindowTest : public test::LogTestBase {
public:
    CConfig& config() { return m_config; }
    CAlertDoc* doc() { return m_doc.get(); }
    FakeEventRows& rows() { return m_rows; }
    UnknownTrapInbox& inbox() { return m_inbox; }
    QString trapDefPath() const { return path(QStringLiteral("trapdef.ini")); }
    GraphSelection& graphSelection() { return m_selection; }

protected:
    void SetUp() override
    {
        LogTestBase::SetUp();
        // The guide is read from the source tree, so the tests need no installed copy.
        setGuideDirectory(QStringLiteral(VEXMON_SOURCE_GUIDE_DIR));
        m_doc = std::make_unique<CAlertDoc>(m_config, m_wait);
        // When an ASSERT fails in SetUp(), GoogleTest skips the test's body, so no test runs
        // without a document.
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_doc->SetPermanent(true);
    }
    void TearDown() override
    {
        m_doc.reset();
        // The directory is set through a free function and would outlast the fixture; it is put
        // back so that later tests do not inherit it.
        setGuideDirectory(QString());
        LogTestBase::TearDown();
    }

    // Static because it is called from a member's initializer, while the fixture is still being
    // constructed. Each row has one cell for each of the three columns.
    static ReportTable report()
    {
        ReportTable table;
        for (const char* heading : {"Device", "Events", "Paper Out"}) {
            table.columns.push_back({QString::fromLatin1(heading), true, ReportSortType::Number});
        }
        table.rows = {{"alpha", "3", "1"}, {"Totals", "3", "1"}};
        return table;
    }

    CWaitEvent m_wait;
    std::unique_ptr<CAlertDoc> m_doc;
    FakeEventRows m_rows{{{"lab-ps1", "Paper out on port 1", kStrSeverityUrgent, "10.0.0.1"}}};
    UnknownTrapInbox m_inbox;
    // Must stay above m_selection, which is initialised from it; members are built in the order
    // they are declared.
    ReportTable m_report = report();
    GraphSelection m_selection{m_report, GraphKind::VerticalBar, {}};
};

// The heading a help window shows: its page, its anchor, and the heading's text
// among the page's headings, anchored so that the browser can scroll to it.
void expectTopic(const HelpWindow* help, const QString& page, const QString& heading)
{
    // Callers pass the result of findChild() straight in, so a help window that never opened is
    // caught here. The ASSERT ends this function only, not the test that called it.
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QUrl source = help->browser()->source();
    EXPECT_EQ(source.fileName(), page);
    // The anchor is worked out from the heading's text: "Arriving Traps" gives "arriving-traps".
    EXPECT_EQ(source.fragment(), guideAnchor(heading));
    bool found = false;
    for (QTextBlock block = help->browser()->document()->begin(); block.isValid(); block = block.next()) {
        // Level 0 is ordinary text, so a paragraph that happens to have the same words does not
        // pass for the heading.
        if (block.blockFormat().headingLevel() == 0 || block.text() != heading) continue;
        found = true;
        // charFormat() describes the character before the cursor, so one step to the right reads
        // the format of the heading's first character, where the anchor sits.
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter);
        EXPECT_TRUE(cursor.charFormat().anchorNames().contains(guideAnchor(heading))) << heading.toStdString();
    }
    EXPECT_TRUE(found) << "no heading \"" << heading.toStdString() << "\" on " << page.toStdString();
}

// The window has to be shown first, as a button that is not visible is passed over. The mnemonic
// mark is taken off before comparing, so "&Help" matches too. Returns null when there is no such
// button.
QAbstractButton* helpButton(QWidget& window)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (withoutMnemonics(button->text()) == QLatin1String("Help") && button->isVisible()) return button;
    }
    return nullptr;
}

// How a window asks for help: its Help button, or F1 where it has none.
enum class Ask { Button, F1 };

// One window to ask for help from. It carries a factory and not a window, so that each one is made
// only when its turn comes and is gone before the next.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(HelpWindowTest&)> make;
    Ask ask;
    const char* page;  // the guide's file that must open
    int sheetPage;     // the page brought to the front of a sheet or wizard; -1 for a plain dialog
};

class HelpFromWindowTest : public HelpWindowTest {
public:
    // Makes and shows the window, brings the wanted page to the front, asks for help in the way
    // the case names, and checks the help window that results. A failed ASSERT ends this case
    // only, and the loop in the test goes on with the next.
    void run(const WindowCase& c)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make(*this);
        // Before anything else, because helpButton() finds visible buttons only.
        window->show();
        // Holds for plain dialogs, which fail both casts below; for these, sheetPage is never
        // looked at.
        QString title = window->windowTitle();
        if (auto* sheet = qobject_cast<CPropertySheet*>(window.get()); sheet != nullptr) {
            // The page must be in front before help is asked for, as the topic follows the page
            // and not the sheet.
            ASSERT_TRUE(sheet->SetActivePage(c.sheetPage));
            title = sheet->page(c.sheetPage)->title();
        }
        if (auto* wizard = qobject_cast<QWizard*>(window.get()); wizard != nullptr) {
            // Starting again at the wanted page reaches it directly, without going through Next
            // and what the earlier pages would want filled in. The case's page number serves as
            // the wizard's page id.
            wizard->setStartId(c.sheetPage);
            wizard->restart();
            title = wizard->currentPage()->title();
        }
        if (c.ask == Ask::Button) {
            QAbstractButton* button = helpButton(*window);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled());
            button->click();
        } else {
            window->activateWindow();
            // Keyboard shortcuts work only in the active window, and activation may arrive later
            // than the call that asks for it.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QTest::keyClick(window.get(), Qt::Key_F1);
        }
        // The help window must be a child of the window that asked for it, so it is also destroyed
        // with that window and cannot be mistaken for the next case's.
        expectTopic(window->findChild<HelpWindow*>(), QString::fromLatin1(c.page), withoutMnemonics(title));
    }
};

// A factory for the sheets, which differ in what they are built from: the log sheet also takes the
// document. With `if constexpr` the branch not taken is dropped for that type, so the other sheets
// need no constructor with a document.
template <typename Sheet>
std::function<std::unique_ptr<QWidget>(HelpWindowTest&)> makeSheet()
{
    return [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        if constexpr (std::is_same_v<Sheet, CLogSheet>)
            return std::make_unique<CLogSheet>(t.config(), t.doc());
        else
            return std::make_unique<Sheet>(t.config());
    };
}

TEST_F(HelpFromWindowTest, EveryWindowOpensTheGuideAtTheHeadingOfItsTitle)
{
    const auto details = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        // The details dialog is about the selected event, so the one row is selected before the
        // dialog is made.
        t.rows().selectOnly(0);
        return std::make_unique<CTrapDetailsDlg>(t.rows());
    };
    const auto find = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        // The dialog is given a function that finds the rows, not the rows themselves. It refers
        // to the fixture, which outlives every window made in run().
        return std::make_unique<CFindDlg>([&t] { return &t.rows(); });
    };
    const auto preferences = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        return std::make_unique<CConfigPrefsDlg>(t.config(), NetworkAvailability{});
    };
    const auto wizard = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        return std::make_unique<CWizardReportSheet>(t.config());
    };
    const auto selectReport = [](HelpWindowTest&) -> std::unique_ptr<QWidget> {
        return std::make_unique<CReportDlg>(true);
    };
    const auto selectGraph = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        // The dialog keeps the selection it is given; the fixture holds it.
        return std::make_unique<CGraphDlg>(t.graphSelection());
    };
    const auto graphEditor = [](HelpWindowTest&) -> std::unique_ptr<QWidget> {
        GraphData graph;
        graph.title = QStringLiteral("Events by Device");
        graph.labels = {QStringLiteral("alpha")};
        graph.series = {GraphSeries{QStringLiteral("Events"), {3.0}, {}}};
        return std::make_unique<CGraphEditorDlg>(graph);
    };
    const auto unknownTraps = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        return std::make_unique<UnknownTrapsWindow>(t.inbox(), t.config().TrapDefs, t.trapDefPath());
    };
    const auto definitionEditor = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        return std::make_unique<DefinitionEditorDlg>(
            QStringLiteral("[Stacker Full]\ncategory = Unknown\ntrapoid = 1.3.6.1.4.1.32473.0.40\n"
                           "display = Stacker full\n"),
            t.trapDefPath(), t.config().TrapDefs);
    };
    const auto ipDevice = [](HelpWindowTest&) -> std::unique_ptr<QWidget> {
        return std::make_unique<CIpAddDeviceDlg>();
    };
    const auto ipxDevice = [](HelpWindowTest&) -> std::unique_ptr<QWidget> {
        return std::make_unique<CIpxAddDeviceDlg>();
    };
    const auto usmUsers = [](HelpWindowTest& t) -> std::unique_ptr<QWidget> {
        // The users file is placed beside the test's own trapdef.ini, so no file outside the
        // test's folder is involved.
        return std::make_unique<CUsmUsersDlg>(
            QFileInfo(t.trapDefPath()).dir().filePath(QStringLiteral("usm-users.ini")));
    };
    const auto communityName = [](HelpWindowTest&) -> std::unique_ptr<QWidget> {
        return std::make_unique<CCommNameDlg>();
    };

    // The last number counts the pages from 0. Pages about the same subject lead to the same guide
    // file wherever they appear: devices and events open filters.md from the log sheet, the view
    // sheet and the wizard, while the wizard's first and last pages open reports.md.
    const WindowCase cases[] = {
        {"event details", details, Ask::Button, "events.md", -1},
        {"find", find, Ask::Button, "events.md", -1},
        {"log sheet, log settings", makeSheet<CLogSheet>(), Ask::Button, "log-settings.md", 0},
        {"log sheet, devices", makeSheet<CLogSheet>(), Ask::Button, "filters.md", 1},
        {"log sheet, events", makeSheet<CLogSheet>(), Ask::Button, "filters.md", 2},
        {"view sheet, date and time", makeSheet<CViewSheet>(), Ask::Button, "filters.md", 0},
        {"view sheet, devices", makeSheet<CViewSheet>(), Ask::Button, "filters.md", 1},
        {"view sheet, events", makeSheet<CViewSheet>(), Ask::Button, "filters.md", 2},
        {"preferences", preferences, Ask::Button, "preferences.md", -1},
        {"wizard, event logs", wizard, Ask::Button, "reports.md", 0},
        {"wizard, date and time", wizard, Ask::Button, "filters.md", 1},
        {"wizard, devices", wizard, Ask::Button, "filters.md", 2},
        {"wizard, events", wizard, Ask::Button, "filters.md", 3},
        {"wizard, report", wizard, Ask::Button, "reports.md", 4},
        {"print's select report", selectReport, Ask::Button, "printing.md", -1},
        {"select graph information", selectGraph, Ask::Button, "graphs.md", -1},
        {"graph editor", graphEditor, Ask::F1, "graphs.md", -1},
        {"unknown traps", unknownTraps, Ask::F1, "unknown-traps.md", -1},
        {"make a definition", definitionEditor, Ask::F1, "unknown-traps.md", -1},
        {"add device, IP", ipDevice, Ask::F1, "devices.md", -1},
        {"add device, IPX", ipxDevice, Ask::F1, "devices.md", -1},
        {"community name", communityName, Ask::F1, "filters.md", -1},
        {"SNMPv3 users", usmUsers, Ask::Button, "snmpv3.md", -1},
    };
    for (const WindowCase& c : cases) run(c);
}

TEST_F(HelpWindowTest, TheMainWindowsHelpCommandsOpenTheActiveWindowsTopicAndUsingHelp)
{
    CMainFrame frame(m_config, m_wait);
    auto view = frame.createActiveLogView();
    // The log view is handed over to the frame and becomes its active window, which decides the
    // topic: the event list.
    frame.showActiveLogWindow(std::move(view), *m_doc);
    frame.show();
    QAction* topics = frame.action(kCmdHelpTopics);
    ASSERT_NE(topics, nullptr);
    EXPECT_TRUE(topics->isEnabled());
    // Compared with the platform's own standard help key and not with a fixed one, as the key is
    // not the same on every system.
    EXPECT_EQ(topics->shortcut(), QKeySequence(QKeySequence::HelpContents));

    frame.onCommand(kCmdHelpTopics);
    auto* help = frame.findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("events.md"));
    // The first block of the page is its top heading.
    EXPECT_EQ(help->browser()->document()->begin().text(), QStringLiteral("The event list"));

    // The same window comes forward with the next page; Contents leads to the index.
    frame.onCommand(kCmdUsingHelp);
    EXPECT_EQ(frame.findChildren<HelpWindow*>().size(), 1);
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("using-help.md"));
    // Going back reaches the earlier topic, so the two commands share one history and the second
    // did not start afresh.
    help->browser()->backward();
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("events.md"));
}

TEST_F(HelpWindowTest, LinksLandOnTheirHeadingsBackKeepsTheAnchorsAndPicturesLoad)
{
    HelpWindow help;
    // Small on purpose: the heading must lie below the visible part, or the scroll bar could stay
    // at 0 even when the link works.
    help.resize(500, 300);
    help.show();
    // Starts at the index so that the next source, a relative one, has a page to be resolved
    // against, as a link followed from the index would be.
    help.showTopic(QUrl::fromLocalFile(QStringLiteral(VEXMON_SOURCE_GUIDE_DIR "/index.md")));
    help.browser()->setSource(QUrl(QStringLiteral("preferences.md#arriving-traps")));
    expectTopic(&help, QStringLiteral("preferences.md"), QStringLiteral("Arriving Traps"));
    // The heading is far down the page: the browser scrolled to it.
    EXPECT_GT(help.browser()->verticalScrollBar()->value(), 0);
    // The page's screenshot is read from images/ beside it.
    const QVariant picture = help.browser()->document()->resource(
        QTextDocument::ImageResource,
        help.browser()->source().resolved(QUrl(QStringLiteral("images/preferences.png"))));
    // The document may hold the picture as the raw bytes of the file or as a decoded image, so
    // both are accepted; a picture that was not found gives a null image either way.
    const QImage image =
        picture.typeId() == QMetaType::QByteArray ? QImage::fromData(picture.toByteArray()) : picture.value<QImage>();
    EXPECT_FALSE(image.isNull());

    // Back reloads the page; its headings are anchored again for the links within it.
    help.browser()->setSource(QUrl(QStringLiteral("events.md")));
    help.browser()->backward();
    expectTopic(&help, QStringLiteral("preferences.md"), QStringLiteral("Arriving Traps"));
}

TEST_F(HelpWindowTest, AMissingGuideIsSaidWithThePlacesSearchedAndNoWindowOpens)
{
    // A directory that exists but holds no guide. It replaces the one set in SetUp(), and
    // TearDown() resets it as for the other tests.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    setGuideDirectory(empty.path());
    // Made before the click, so that the message box goes to the script and does not wait for a
    // user.
    test::ScriptedPresenter presenter;
    CConfigPrefsDlg preferences(m_config, NetworkAvailability{});
    preferences.show();
    QAbstractButton* button = helpButton(preferences);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(preferences.findChild<HelpWindow*>(), nullptr);
    ASSERT_EQ(presenter.boxes.size(), 1U);
    // The expected text is taken from the string table with the searched folder filled in, so
    // rewording the message does not break the test, but leaving out the folder does.
    EXPECT_EQ(presenter.boxes[0].text, loadString(kStrGuideMissing).arg(empty.path()));
}

}  // namespace
}  // namespace vexmon
