// The settings pages under the offscreen platform: what only the pages do (their
// enabling rules, their messages with codes, Apply against Cancel), the log page's
// buttons against a temporary folder, and the small dialogs' checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/scripted_presenter.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "ui/add_device_dlg.h"
#include "ui/check_list_box.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_log_page.h"
#include "ui/config_prefs_dlg.h"
#include "ui/config_trap_page.h"
#include "ui/filter_sheets.h"
#include "ui/gui_application.h"
#include "ui/mnemonics.h"

namespace vexmon {
namespace {

using test::ScriptedPresenter;

// Searches every box recorded so far, so boxes from earlier steps match too. A test that must tell
// two steps apart clears `boxes` or makes a new presenter in between. The match is a plain,
// case-sensitive substring, so it serves for message text as well as for EV codes.
bool mentions(const ScriptedPresenter& presenter, const char* code)
{
    for (const auto& box : presenter.boxes) {
        if (box.text.contains(QLatin1String(code))) return true;
    }
    return false;
}

// Runs `act` on the next modal dialog once it is up (the command under test opens it with exec()).
void onNextModal(std::function<void(QWidget&)> act)
{
    // A zero timer fires only when an event loop runs, here the nested loop of the dialog's
    // exec(). So this has to be called before the click that opens the dialog: that click does not
    // return until `act` has closed it. `act` is moved into the lambda because this function has
    // returned by then.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        // This leaves only the lambda. The test itself carries on after the failure is recorded.
        ASSERT_NE(modal, nullptr);
        act(*modal);
    });
}

// Adds a live document to the log fixture, so that the log page has a real active log to act on.
// Each test starts with Event1.log active, and the file numbers expected after rolls count from
// there.
class SettingsPagesTest : public test::LogTestBase {
protected:
    void SetUp() override
    {
        // The base comes first, because the document is built from the configuration it provides.
        LogTestBase::SetUp();
        m_doc = std::make_unique<CAlertDoc>(m_config, m_wait);
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_doc->SetPermanent(true);
        m_doc->WritePendingNotes();
    }
    void TearDown() override
    {
        // The document goes before the base's teardown, the reverse of the order in SetUp.
        m_doc.reset();
        LogTestBase::TearDown();
    }

    // Declared before the document that is constructed with it, so it is destroyed after that
    // document.
    CWaitEvent m_wait;
    std::unique_ptr<CAlertDoc> m_doc;
};

// Each page of the settings sheets, with the sheet's buttons, and Preferences:
// one mnemonic per letter.
TEST_F(SettingsPagesTest, EveryPageHasOneMnemonicPerLetter)
{
    CLogSheet logSheet(m_config, m_doc.get());
    CViewSheet viewSheet(m_config);
    // The element type is spelled out because the two sheets are of different classes, and a
    // braced list of their addresses would not deduce a common base pointer.
    for (CPropertySheet* sheet : std::initializer_list<CPropertySheet*>{&logSheet, &viewSheet}) {
        sheet->show();
        for (int i = 0; i < sheet->pageCount(); ++i) {
            // Mnemonics are gathered from what is shown, so every page has to be brought to the
            // front in turn. Clashes count per page together with the sheet's own buttons, not
            // across pages.
            ASSERT_TRUE(sheet->SetActivePage(i));
            SCOPED_TRACE(sheet->windowTitle().toStdString() + " page " + std::to_string(i));
            const QStringList texts = test::shownMnemonicTexts(*sheet);
            // Without this, a page that yielded no texts at all would pass the clash check below.
            EXPECT_GT(texts.size(), 2);
            EXPECT_EQ(test::mnemonicClashes(texts), QStringList{});
        }
    }
    CConfigPrefsDlg preferences(m_config, {true, false, false});
    preferences.show();
    EXPECT_EQ(test::mnemonicClashes(test::shownMnemonicTexts(preferences)), QStringList{});
}

TEST_F(SettingsPagesTest, LogPageEnablesOnlyTheChosenPolicysField)
{
    CConfigLogPage page(m_config, m_doc.get());
    // The order matters: a field's index is the number of the mode it belongs to, 0 for days, 1
    // for the overwrite size, 2 for the period and 3 for the roll size. The inner loop relies on
    // it.
    const std::array<QWidget*, 4> fields = {page.daysField(), page.overwriteSizeField(), page.periodList(),
                                            page.rollSizeField()};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        page.modeButton(mode)->click();
        for (int field = 0; field < 4; ++field) {
            // With mode 3 chosen, for example, only index 3, the roll size, may be enabled. Going
            // through all four modes also shows that the field of the previous mode is disabled
            // again.
            EXPECT_EQ(fields[static_cast<std::size_t>(field)]->isEnabled(), field == mode);
        }
    }
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(page.currentLogField()->text(), m_doc->log().GetFilePath());
}

TEST_F(SettingsPagesTest, LogSizesAreCheckedOnlyForTheChosenPolicyAndRoundedUp)
{
    struct SizeCase {
        const char* name;
        int mode;
        int overwriteTyped;
        bool accepted;
        int overwriteStored;
    };
    // Accepted sizes are stored as multiples of 64, so 65 goes up to 128 while 64 is already one.
    // In the refused rows the stored value is a filler that is never compared. In the last row 63
    // would be too small, but mode 0 does not use the field, so the 256 set at the start of the
    // loop stays.
    constexpr SizeCase kCases[] = {
        {"65 becomes 128", 1, 65, true, 128},
        {"64 stays", 1, 64, true, 64},
        {"63 is refused", 1, 63, false, 0},
        {"32001 is refused", 1, 32001, false, 0},
        {"another policy: not checked, not stored", 0, 63, true, 256},
    };
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both values are put back for each row, since an accepted row writes to the same
        // configuration. Otherwise a 128 left over, or a Modified flag still set, would blur the
        // next row's result.
        m_config.OverwriteSize = 256;
        m_config.Modified = false;
        CConfigLogPage page(m_config, m_doc.get());
        page.modeButton(c.mode)->click();
        // The page's own check is under test, so the field has to let 63 and 32001 through. A
        // field that clamped them would turn 63 into 64, and the row would be accepted.
        page.overwriteSizeField()->setValue(c.overwriteTyped);
        ScriptedPresenter presenter;
        EXPECT_EQ(page.OnKillActive(), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(presenter.boxes.size(), 1u);
            EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("between 64 and 32000")));
            EXPECT_FALSE(m_config.Modified);
            // OnApply is called only after OnKillActive has accepted the page, so a refused row
            // ends here.
            continue;
        }
        page.OnApply();
        EXPECT_EQ(m_config.OverwriteSize, c.overwriteStored);
        EXPECT_EQ(m_config.LogMode, c.mode);
        EXPECT_TRUE(m_config.Modified);
    }
}

TEST_F(SettingsPagesTest, DirectoryThatCannotHoldTheLogIsRefused)
{
    const QString before = m_config.LogFileDirectory;
    CConfigLogPage page(m_config, m_doc.get());
    // This folder is never created in the temporary directory, which is what makes it unfit to
    // hold the log.
    page.directoryField()->setText(path(QStringLiteral("missing")));
    ScriptedPresenter presenter;
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_TRUE(mentions(presenter, "EV2690"));
    EXPECT_EQ(m_config.LogFileDirectory, before);

    // The earlier refusal left the same code in the list. Without clearing it, the next check
    // would pass even if the roll button said nothing.
    presenter.boxes.clear();
    page.rollButton()->click();
    EXPECT_TRUE(mentions(presenter, "EV2690")) << "nor is the log rolled there";
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log"));
}

TEST_F(SettingsPagesTest, NewDirectoryWithoutRollingTakesEffectAtTheNextRoll)
{
    // The folder has to exist, or the page would be refused as in the test above.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("next")));
    const QString next = path(QStringLiteral("next"));
    CConfigLogPage page(m_config, m_doc.get());
    page.directoryField()->setText(next);
    EXPECT_TRUE(page.isModified());
    // A new directory brings up a question, and No means that the log is not rolled now. Exactly
    // one box appears over OnKillActive and OnApply together, so the notice about the next roll is
    // the box that gets this answer.
    ScriptedPresenter presenter({IDNO});
    ASSERT_TRUE(page.OnKillActive());
    page.OnApply();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(mentions(presenter, "take effect the next time the event log rolls"));
    EXPECT_EQ(m_config.LogFileDirectory, next);
    EXPECT_EQ(m_doc->log().GetFilePath(), path(QStringLiteral("Event1.log"))) << "the log stays where it is";
    // The roll is what picks up the stored directory: the log moves from Event1.log in the old
    // folder to Event2.log in the new one.
    ASSERT_EQ(m_doc->RollActiveLog(), 0);
    EXPECT_EQ(m_doc->log().GetFilePath(), QDir(next).filePath(QStringLiteral("Event2.log")));
}

TEST_F(SettingsPagesTest, LogButtonsActOnTheActiveLog)
{
    // Gives the delete button something to remove, so that the count above zero after Cancel means
    // something.
    for (int i = 0; i < 3; ++i) m_doc->AddEvent(std::make_unique<CTrap>(event(Clock::now())));
    CConfigLogPage page(m_config, m_doc.get());
    {
        // Each step has a presenter in a block of its own, so its scripted answers and recorded
        // boxes do not run into the next step. The document is shared, though, and the file
        // numbers build up from block to block.
        ScriptedPresenter cancel({IDCANCEL});
        page.deleteButton()->click();
        EXPECT_TRUE(mentions(cancel, "permanently remove all the events"));
        EXPECT_GT(m_doc->log().GetEventCount(), 0);
    }
    {
        ScriptedPresenter ok({IDOK});
        page.deleteButton()->click();
        EXPECT_EQ(m_doc->log().GetEventCount(), 0);
        // Deleting empties the current log in place; it does not move on to another file number.
        EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log"));
    }
    {
        ScriptedPresenter roll;
        page.rollButton()->click();
        EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event2.log"));
        EXPECT_EQ(page.currentLogField()->text(), m_doc->log().GetFilePath());
    }
    {
        ScriptedPresenter cancel({IDCANCEL});
        page.resetButton()->click();
        EXPECT_TRUE(mentions(cancel, "sets the log number back to one"));
        // Cancel alone shows nothing in the file name, so a roll is needed to reveal the counter:
        // Event2.log is followed by Event3.log, where a reset counter would have given number one.
        ASSERT_EQ(m_doc->RollActiveLog(), 0);
        EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event3.log")) << "Cancel resets nothing";
    }
    {
        ScriptedPresenter yes({IDYES});
        // Two boxes come up: first the question about the reset, then the one about the existing
        // file. Event1.log is still on disk because the rolls to Event2.log and Event3.log left it
        // behind.
        page.resetButton()->click();
        EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log")) << "Yes rolls to the first number";
        ASSERT_EQ(yes.boxes.size(), 2u);
        EXPECT_TRUE(yes.boxes[1].text.contains(QStringLiteral("EV2624"))) << "Event1.log exists: asked first";
    }
}

TEST_F(SettingsPagesTest, StartAfterEndIsRefusedEveryTimeTheChangedPageIsLeft)
{
    // The stored range is already wrong, with a start one day after the end. This separates a page
    // that was merely opened from one that was changed.
    m_config.View = {0, 0, QDateTime(QDate(2024, 1, 2), QTime(9, 0)), QDateTime(QDate(2024, 1, 1), QTime(9, 0))};
    {
        CConfigDateTimePage untouched(m_config, FilterKind::View, QStringLiteral("Date && Time"));
        ScriptedPresenter presenter;
        EXPECT_TRUE(untouched.OnKillActive()) << "an unchanged page is not checked";
        EXPECT_TRUE(presenter.boxes.empty());
    }
    CConfigDateTimePage page(m_config, FilterKind::View, QStringLiteral("Date && Time"));
    // Moves the end from 9:00 to 8:00 on the same day. The range stays wrong, but the page now
    // counts as changed and is checked.
    page.endField()->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    ScriptedPresenter presenter;
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_FALSE(page.OnKillActive()) << "pressing OK again does not get past the check";
    // One box for each attempt: the first refusal does not clear the page's changed state.
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_TRUE(mentions(presenter, "EV2601"));
    EXPECT_EQ(presenter.boxes[0].style, unsigned{MB_OK | MB_ICONWARNING});

    // Ticking this takes the lower bound away, so the start is neither editable nor compared,
    // although its field still holds the later date.
    page.firstEventBox()->setChecked(true);
    EXPECT_FALSE(page.startField()->isEnabled());
    EXPECT_FALSE(page.startNowButton()->isEnabled());
    EXPECT_TRUE(page.OnKillActive()) << "with no lower bound any start is fine";
    page.firstEventBox()->setChecked(false);
    // Unticking brought the start back into the comparison, so the end is moved up to it. Equal
    // times pass: only a start later than the end is refused.
    page.endField()->setDateTime(page.startField()->dateTime());
    EXPECT_TRUE(page.OnKillActive()) << "start equal to end";
}

TEST_F(SettingsPagesTest, DateTimeLimitsAndTheReportsPage)
{
    struct LimitCase {
        const char* name;
        const char* cache;
        const char* view;
        bool accepted;
    };
    // The limits are strings so that text which is not a number can be typed. Each refused row has
    // one bad field and one good one, which is why exactly one box is expected. The view limit is
    // tried on both sides of its lower edge, 10 and 9.
    constexpr LimitCase kCases[] = {
        {"in range", "1000", "10", true},
        {"9 view events", "1000", "9", false},
        {"too many cache events", "100001", "500", false},
        {"not a number", "many", "500", false},
    };
    for (const LimitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CConfigDateTimePage page(m_config, FilterKind::View, QStringLiteral("Date && Time"));
        page.cacheLimitField()->setText(QString::fromLatin1(c.cache));
        page.viewLimitField()->setText(QString::fromLatin1(c.view));
        ScriptedPresenter presenter;
        EXPECT_EQ(page.OnKillActive(), c.accepted);
        EXPECT_EQ(presenter.boxes.size(), c.accepted ? 0u : 1u);
    }

    m_config.EventLimit = 3;  // out of range, and not the report page's business
    m_config.Report.FirstEvent = 1;
    CConfigDateTimePage report(m_config, FilterKind::Report, QStringLiteral("Date & Time"));
    // isVisible() is false for every widget of a window that is not shown, so without this the two
    // checks below would pass whatever the page did.
    report.show();
    EXPECT_FALSE(report.viewLimitField()->isVisible());
    EXPECT_FALSE(report.notesBox()->isVisible());
    // Report.FirstEvent was set to 1 above so that this is a real change. Only the report's value
    // may go to 0; the view has its own FirstEvent.
    report.firstEventBox()->setChecked(false);
    ASSERT_TRUE(report.OnKillActive());
    report.OnApply();
    EXPECT_EQ(m_config.Report.FirstEvent, 0);
    EXPECT_EQ(m_config.EventLimit, 3);
    EXPECT_EQ(m_config.View.FirstEvent, 1) << "the view's window is not the report's";
}

TEST_F(SettingsPagesTest, EventPageKeepsTicksAcrossCategories)
{
    CConfigTrapPage page(m_config, FilterKind::Log, QStringLiteral("Log Filter - Events"));
    // The fixture's definitions give two events in the first category and one in the second.
    ASSERT_EQ(page.categoryList()->count(), 2);  // Network, Printer
    page.categoryList()->setCurrentIndex(0);
    ASSERT_EQ(page.eventList()->count(), 2);
    page.deselectAllButton()->click();
    EXPECT_TRUE(page.isModified());
    page.categoryList()->setCurrentIndex(1);
    ASSERT_EQ(page.eventList()->count(), 1);
    page.deselectAllButton()->click();
    // Going back refills the event list, so the tick read next comes from what the page kept, not
    // from the list items that were clicked.
    page.categoryList()->setCurrentIndex(0);
    EXPECT_EQ(page.eventList()->GetItemCheck(0), 0u) << "unticked while the other category was shown";
    page.OnApply();
    // Both categories were deselected, so every definition loses its log flag, including those
    // whose category is not on show when the page is applied. The display flag belongs to the view
    // filter and has to stay.
    for (int i = 0; i < m_config.TrapDefs.size(); ++i) {
        EXPECT_EQ(m_config.TrapDefs.at(i).logFlag, 0);
        EXPECT_EQ(m_config.TrapDefs.at(i).displayFlag, 1) << "another filter's flags";
    }
    // The category on show at the time of applying is stored too, here index 0.
    EXPECT_EQ(m_config.CategorySelection, 0);
}

TEST_F(SettingsPagesTest, SeverityButtonWithoutSuchEventsChangesNothing)
{
    CConfigTrapPage page(m_config, FilterKind::View, QStringLiteral("View Filter - Events"));
    page.categoryList()->setCurrentIndex(1);  // Printer: a warning only
    // No event of this category has the urgent severity, so no tick changes and the page must not
    // report itself as modified.
    page.severityButton(SeverityUrgent)->click();
    EXPECT_FALSE(page.isModified());
}

TEST_F(SettingsPagesTest, CheckListTicksByClickAndSpaceBar)
{
    CZEPListBoxEx list;
    list.SizeCheckStates(4);
    list.setSortingEnabled(true);
    list.AddCheckItem(QStringLiteral("b\tWarning"), 3);
    list.AddCheckItem(QStringLiteral("a\tUrgent"), 1);
    list.resize(300, 200);
    list.show();
    // The items went in as b, then a. Sorting puts a (number 1) in row 0 and b (number 3) in row
    // 1, so rows and numbers differ in all that follows.
    ASSERT_EQ(list.itemData(0), 1) << "sorted by text, the data goes with the item";
    std::vector<std::pair<int, bool>> changes;
    QObject::connect(&list, &CZEPListBoxEx::checkChanged,
                     [&changes](int number, bool checked) { changes.emplace_back(number, checked); });

    list.setCurrentRow(1);
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_EQ(list.GetItemCheck(1), 1u);
    const QRect row = list.visualItemRect(list.item(0));
    // The style is asked where it draws the check box within the row, so the click hits it
    // whatever the platform's sizes and margins. HasCheckIndicator has to be set, since the style
    // reserves room for the box only then.
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = row;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(list.GetItemCheck(0), 1u);
    // The signal carries the item's number, not its row. The space bar on row 1 reports 3, then
    // the click on row 0 reports 1.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{3, true}, {1, true}}));

    // Refilled, each item gets its check again by its data.
    list.clear();
    list.AddCheckItem(QStringLiteral("b\tWarning"), 3);
    // Number 3 was ticked in row 1 and is now alone in row 0. It is still ticked, so the state is
    // kept by number and outlives clear().
    EXPECT_EQ(list.GetItemCheck(0), 1u);
    // Thirty stops are more than the list keeps; those past kMostTabStops are dropped.
    list.SetTabStops(std::vector<int>(30, 10));
    EXPECT_EQ(list.tabStops().size(), static_cast<std::size_t>(CZEPListBoxEx::kMostTabStops));
}

class DevicePageTest : public SettingsPagesTest {
protected:
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        m_config.Devices.Add(CDevice(QStringLiteral("lab"), QStringLiteral("10.0.0.1"), 0, 0, 0, 3));
    }
};

TEST_F(DevicePageTest, EnablingFollowsTheMethodAndTheTrees)
{
    CConfigDevPage page(m_config, FilterKind::View, QStringLiteral("View Filter - Devices"));
    page.methodButton(SelectionMethod::NoFiltering)->click();
    EXPECT_FALSE(page.communityList()->isEnabled());
    EXPECT_FALSE(page.availableTree()->isEnabled());
    page.methodButton(SelectionMethod::CommunityNames)->click();
    EXPECT_TRUE(page.communityList()->isEnabled());
    EXPECT_FALSE(page.deleteNameButton()->isEnabled()) << "no name selected";
    EXPECT_FALSE(page.availableTree()->isEnabled());
    page.methodButton(SelectionMethod::DeviceAddress)->click();
    EXPECT_TRUE(page.availableTree()->isEnabled());
    EXPECT_FALSE(page.addButton()->isEnabled()) << "nothing selected";
    EXPECT_TRUE(page.addAllButton()->isEnabled());
    EXPECT_FALSE(page.removeAllButton()->isEnabled());
    // setDeviceSources() was not called on this page, so there is nothing to ask; refreshing and
    // adding stay disabled even though the method is right. Removing needs no source.
    EXPECT_FALSE(page.refreshButton()->isEnabled()) << "no discovery plugged in";
    EXPECT_FALSE(page.addDeviceButton()->isEnabled());
    EXPECT_TRUE(page.removeDeviceButton()->isEnabled());

    // One port of three moved: the device is in both trees.
    QTreeWidgetItem* port2 = page.availableTree()->topLevelItem(0)->child(1);
    ASSERT_EQ(port2->text(0), QStringLiteral("Port 2"));
    port2->setSelected(true);
    ASSERT_TRUE(page.addButton()->isEnabled());
    page.addButton()->click();
    ASSERT_EQ(page.selectedTree()->topLevelItemCount(), 1);
    EXPECT_EQ(page.selectedTree()->topLevelItem(0)->text(0), QStringLiteral("10.0.0.1 ( lab )"));
    // The three ports are now split, one in the selected tree and two in the available one, each
    // under its own copy of the device's item.
    EXPECT_EQ(page.selectedTree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(page.availableTree()->topLevelItem(0)->childCount(), 2);
}

TEST_F(DevicePageTest, NothingToPassKeepsThePage)
{
    CConfigDevPage page(m_config, FilterKind::Log, QStringLiteral("Log Filter - Devices"));
    page.methodButton(SelectionMethod::DeviceAddress)->click();
    // Moves everything over and back, so the selected side is empty at the end.
    page.addAllButton()->click();
    page.removeAllButton()->click();
    ScriptedPresenter presenter;
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_TRUE(mentions(presenter, "EV2612"));
    page.methodButton(SelectionMethod::CommunityNames)->click();
    EXPECT_FALSE(page.OnKillActive());
    // The presenter still holds the first refusal, but each method has its own code, so finding
    // EV2611 proves the second one.
    EXPECT_TRUE(mentions(presenter, "EV2611"));
    page.addCommunityName(QStringLiteral("public"));
    EXPECT_TRUE(page.OnKillActive());
}

TEST_F(DevicePageTest, CommunityNames)
{
    CConfigDevPage page(m_config, FilterKind::View, QStringLiteral("View Filter - Devices"));
    page.methodButton(SelectionMethod::CommunityNames)->click();
    ScriptedPresenter presenter;
    page.addCommunityName(QStringLiteral("public"));
    page.addCommunityName(QStringLiteral("public"));
    EXPECT_TRUE(mentions(presenter, "EV2630"));
    // Names are compared with case: the second "public" was refused as a duplicate, while "Public"
    // goes in and makes two.
    page.addCommunityName(QStringLiteral("Public"));
    ASSERT_EQ(page.communityList()->count(), 2);
    page.communityList()->setCurrentRow(1);
    page.deleteNameButton()->click();
    EXPECT_EQ(page.communityList()->count(), 1);
    EXPECT_EQ(page.communityList()->currentRow(), 0) << "the last one is selected after the last went";

    CCommNameDlg dialog;
    dialog.nameField()->setText(QString(32, u'x'));
    EXPECT_EQ(dialog.name().size(), CCommNameDlg::kLongestName) << "a 32nd character does not go in";
}

TEST_F(DevicePageTest, RemoveDeviceNeedsASelection)
{
    CConfigDevPage page(m_config, FilterKind::View, QStringLiteral("View Filter - Devices"));
    page.methodButton(SelectionMethod::DeviceAddress)->click();
    ScriptedPresenter presenter;
    page.removeDeviceButton()->click();
    EXPECT_TRUE(mentions(presenter, "EV2641"));
    // Selecting a single port is enough, and the whole device goes, not just that port.
    page.availableTree()->topLevelItem(0)->child(0)->setSelected(true);
    page.removeDeviceButton()->click();
    EXPECT_EQ(page.availableTree()->topLevelItemCount(), 0);
    EXPECT_EQ(m_config.Devices.GetSize(), 1) << "not before the page is applied";
    // The page works on its own copy of the devices, so the configuration loses the device only
    // here.
    page.OnApply();
    EXPECT_EQ(m_config.Devices.GetSize(), 0);
}

TEST_F(DevicePageTest, AddOrUpdateDeviceThroughItsSource)
{
    CConfigDevPage page(m_config, FilterKind::View, QStringLiteral("View Filter - Devices"));
    std::vector<QString> asked;
    // Empty stands for a server that did not answer. The lambda below captures this by reference,
    // so assigning to it later changes what the next query returns.
    std::optional<std::vector<FoundServer>> answer;
    // The first source, for refreshing, is left empty; only the one that asks a single address is
    // supplied.
    page.setDeviceSources({{}, [&](const QString& address) {
                               asked.push_back(address);
                               return answer;
                           }});
    page.methodButton(SelectionMethod::DeviceAddress)->click();
    ASSERT_TRUE(page.addDeviceButton()->isEnabled());
    // Has to be called before each click on the button: it queues the typing and OK, which then
    // run inside the dialog that the click opens.
    const auto typeAddress = [](const char* text) {
        onNextModal([text](QWidget& modal) {
            auto* dialog = qobject_cast<CIpAddDeviceDlg*>(&modal);
            ASSERT_NE(dialog, nullptr);
            dialog->addressField()->setText(QString::fromLatin1(text));
            dialog->accept();
        });
    };

    ScriptedPresenter presenter({IDOK});
    typeAddress("010.0.0.9");
    page.addDeviceButton()->click();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("10.0.0.9")});
    EXPECT_TRUE(mentions(presenter, "EV2640"));

    // The address of the device already listed, now with another name and four ports instead of
    // three. After OK the existing entry is updated, as the name and the port count below show.
    answer = std::vector<FoundServer>{{QStringLiteral("lab 2"), QStringLiteral("10.0.0.1"), 4}};
    presenter.boxes.clear();
    typeAddress("10.0.0.1");
    page.addDeviceButton()->click();
    // A question (OK or Cancel) with no cause behind it: its text, without codes.
    EXPECT_TRUE(mentions(presenter, "already contained in the device list"));
    EXPECT_EQ(page.edit().device(0).Name, QStringLiteral("lab 2"));
    EXPECT_EQ(page.availableTree()->topLevelItem(0)->childCount(), 4);
}

TEST(AddDeviceDialogTest, IpAddressIsCheckedOnOk)
{
    struct IpCase {
        const char* typed;
        const char* accepted;  // null: refused with 5008
    };
    // Leading zeros are dropped and the parts are read as decimal, so 010 becomes 10, not octal 8.
    // The refused rows cover an empty field, a missing part, a trailing letter, a trailing space
    // and a part above 255.
    constexpr IpCase kCases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4a", nullptr},
        {"1.2.3.4 ", nullptr},
        {"1.2.3.256", nullptr},
    };
    for (const IpCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        CIpAddDeviceDlg dialog;
        dialog.addressField()->setText(QString::fromLatin1(c.typed));
        ScriptedPresenter presenter;
        dialog.accept();
        if (c.accepted == nullptr) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            ASSERT_EQ(presenter.boxes.size(), 1u);
            EXPECT_TRUE(presenter.boxes[0].text.startsWith(QStringLiteral("Please enter a valid IP address.")));
            EXPECT_EQ(presenter.boxes[0].style, unsigned{MB_OK | MB_ICONWARNING});
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.address(), QString::fromLatin1(c.accepted));
            EXPECT_TRUE(presenter.boxes.empty());
        }
    }
    CIpAddDeviceDlg dialog;
    // Four parts of three digits and three dots make 15 characters.
    EXPECT_EQ(dialog.addressField()->maxLength(), 15);
    // Wide enough for its whole title beside the title bar's buttons, not "Add/U...Device".
    dialog.show();
    EXPECT_GT(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
}

TEST(AddDeviceDialogTest, IpxFieldsArePaddedHexadecimal)
{
    CIpxAddDeviceDlg dialog;
    EXPECT_EQ(dialog.networkField()->maxLength(), 8);
    EXPECT_EQ(dialog.nodeField()->maxLength(), 12);
    dialog.networkField()->setText(QStringLiteral("3a1"));
    dialog.nodeField()->setText(QStringLiteral("beef"));
    ScriptedPresenter presenter;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The network is padded to 8 digits and the node to 12, in upper case: 3a1 becomes 000003A1
    // and beef becomes 00000000BEEF.
    EXPECT_EQ(dialog.address(), QStringLiteral("000003A1-00000000BEEF"));

    CIpxAddDeviceDlg refused;
    refused.networkField()->setText(QStringLiteral("12g4"));
    refused.accept();
    EXPECT_NE(refused.result(), QDialog::Accepted);
    // The presenter has been listening since before the first dialog's OK, so a count of one also
    // shows that the padded address raised no message.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("hexadecimal")));
}

TEST_F(SettingsPagesTest, PreferencesFollowTheNetwork)
{
    m_config.Protocol = 0;
    m_config.DiscoveryMode = 1;
    {
        // The second flag tells whether IPX is available and the third whether there is a NetWare
        // client.
        CConfigPrefsDlg noIpx(m_config, {true, false, false});
        EXPECT_FALSE(noIpx.ipxButton()->isEnabled());
        EXPECT_TRUE(noIpx.ipButton()->isChecked());
    }
    CConfigPrefsDlg dialog(m_config, {true, true, false});
    EXPECT_TRUE(dialog.secondDiscoveryButton()->isEnabled());
    // One button serves as the second discovery method of both protocols: multicast for IP, the
    // bindery for IPX. Its text and enabling follow the protocol button at once, before OK.
    dialog.ipxButton()->click();
    EXPECT_FALSE(dialog.secondDiscoveryButton()->isEnabled()) << "no NetWare client: no bindery";
    EXPECT_EQ(dialog.secondDiscoveryButton()->text(), QStringLiteral("&NetWare Bindery Discovery"));
    dialog.ipButton()->click();
    EXPECT_TRUE(dialog.secondDiscoveryButton()->isEnabled());
    EXPECT_EQ(dialog.secondDiscoveryButton()->text(), QStringLiteral("M&ulticast discovery"));

    EXPECT_FALSE(dialog.acceptV2cBox()->isChecked()) << "SNMPv2c is off by default";
    dialog.trayBox()->setChecked(false);
    dialog.soundList()->setCurrentIndex(3);
    dialog.acceptV2cBox()->click();
    dialog.reject();
    EXPECT_EQ(m_config.SystemTray, 1) << "Cancel changes nothing";
    EXPECT_EQ(m_config.SoundSeverity, 1);
    EXPECT_EQ(m_config.AcceptV2c, 0);
    EXPECT_FALSE(m_config.Modified);

    // Starts again from the configuration that Cancel left alone, so the values checked below come
    // from this dialog's clicks only.
    CConfigPrefsDlg accepted(m_config, {true, true, true});
    accepted.ipxButton()->click();
    accepted.soundList()->setCurrentIndex(3);
    accepted.acceptV2cBox()->click();
    accepted.accept();
    EXPECT_EQ(m_config.Protocol, 1);
    EXPECT_EQ(m_config.SoundSeverity, 3);
    EXPECT_EQ(m_config.AcceptV2c, 1);
    EXPECT_TRUE(m_config.Modified);

    CConfigPrefsDlg again(m_config, {true, true, true});
    EXPECT_TRUE(again.acceptV2cBox()->isChecked());
    // The box opened ticked from the stored 1, so this click unticks it and OK stores 0.
    again.acceptV2cBox()->click();
    again.accept();
    EXPECT_EQ(m_config.AcceptV2c, 0);
}

TEST_F(SettingsPagesTest, PreferencesKeepDiscoveryOffUntilAMethodIsChosen)
{
    m_config.DiscoveryMode = 2;
    CConfigPrefsDlg untouched(m_config, {true, true, true});
    // Mode 2 matches neither button, so both start unchecked. If one were preselected, pressing OK
    // would silently store its mode.
    EXPECT_FALSE(untouched.broadcastButton()->isChecked());
    EXPECT_FALSE(untouched.secondDiscoveryButton()->isChecked());
    untouched.accept();
    EXPECT_EQ(m_config.DiscoveryMode, 2) << "OK alone must not turn discovery on";

    CConfigPrefsDlg chosen(m_config, {true, true, true});
    chosen.broadcastButton()->click();
    chosen.accept();
    EXPECT_EQ(m_config.DiscoveryMode, 0);
}

TEST_F(SettingsPagesTest, SheetAppliesOnlyShownChangedPagesAndCancelKeepsTheRest)
{
    const qint32 flagBefore = m_config.TrapDefs.at(0).displayFlag;
    {
        CViewSheet sheet(m_config);
        sheet.show();
        auto* dateTime = qobject_cast<CConfigDateTimePage*>(sheet.page(0));
        ASSERT_NE(dateTime, nullptr);
        dateTime->notesBox()->setChecked(false);
        EXPECT_TRUE(sheet.button(QDialogButtonBox::Apply)->isEnabled());
        // The events page changed without ever being opened: it is not applied.
        auto* events = qobject_cast<CConfigTrapPage*>(sheet.page(2));
        // Page 2 can be reached and changed through the sheet without being activated, a state
        // that clicking through the tabs would not produce.
        events->deselectAllButton()->click();
        sheet.reject();
        EXPECT_FALSE(m_config.Modified) << "Cancel without Apply";
        EXPECT_EQ(m_config.ShowNotes, 1);
    }
    CViewSheet sheet(m_config);
    sheet.show();
    qobject_cast<CConfigDateTimePage*>(sheet.page(0))->notesBox()->setChecked(false);
    qobject_cast<CConfigTrapPage*>(sheet.page(2))->deselectAllButton()->click();
    // Apply writes at once, so the Cancel that follows cannot take the notes change back.
    sheet.button(QDialogButtonBox::Apply)->click();
    sheet.reject();
    EXPECT_TRUE(m_config.Modified) << "Apply, then Cancel";
    EXPECT_EQ(m_config.ShowNotes, 0);
    EXPECT_EQ(m_config.TrapDefs.at(0).displayFlag, flagBefore) << "a page never opened is never applied";
}

TEST_F(SettingsPagesTest, RefusingPageStaysInFront)
{
    CViewSheet sheet(m_config);
    sheet.show();
    auto* dateTime = qobject_cast<CConfigDateTimePage*>(sheet.page(0));
    dateTime->viewLimitField()->setText(QStringLiteral("9"));
    ScriptedPresenter presenter;
    // Changing pages first asks the page in front, and 9 is below the view limit's minimum of 10,
    // so page 0 stays.
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.activeIndex(), 0);
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible()) << "OK is refused too";
    // One box for the refused page change and one for the refused OK.
    EXPECT_EQ(presenter.boxes.size(), 2u);
    dateTime->viewLimitField()->setText(QStringLiteral("10"));
    EXPECT_TRUE(sheet.SetActivePage(1));
}

}  // namespace
}  // namespace vexmon
