/*
 * Checks how arriving events reach the user through the tray, from plain values up to the tray
 * icon object. TrayAlertCounts turns a series of severities into a tip and an icon, and
 * arrivalAlertFor decides from one event and two preference levels whether to beep and whether to
 * raise the window. CTrapTrayIcon joins these to a window and a menu: it counts events while it is
 * switched on, and reports menu choices and double clicks as command ids. The table-driven tests
 * start each case from a fresh or explicitly reset state, so the cases do not depend on their
 * order.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QWidget>

#include <initializer_list>
#include <vector>

#include "config/config.h"
#include "events/trap.h"
#include "ui/gui_application.h"
#include "ui/tray_icon.h"

namespace vexmon {
namespace {

constexpr int U = kStrSeverityUrgent;
constexpr int W = kStrSeverityWarning;
constexpr int I = kStrSeverityInformational;
constexpr int D = kStrSeverityDebug;
constexpr int N = kStrSeverityNote;

// Keeps the note flag in step with the severity: N gives 1, any other severity gives 0. The
// remaining fields keep their defaults.
CTrap eventOf(int severity)
{
    CTrap event;
    event.severity = severity;
    event.note = severity == N ? 1 : 0;
    return event;
}

// One series of events and the state expected after the last of them. The changed list needs one
// entry per severity, since the two lists of results are compared whole.
struct CountCase {
    const char* name;
    std::vector<int> severities;
    const char* tip;
    TrayIconId icon;
    // Whether each count changed the highest severity.
    std::vector<bool> changed;
};

TEST(TrayAlertCountsTest, TipAndIconFollowTheCountsSinceTheLastReset)
{
    // In {D, I, I, W} the debug event, the first informational one and the warning each raise the
    // highest severity, while the second informational one only equals it, which gives true, true,
    // false, true. The tip lists counts by severity, not by arrival, and leaves out those that are
    // zero. Its plural follows the total: one debug event reads "event", but one urgent and one
    // warning together read "events".
    const CountCase cases[] = {
        {"two urgent and a warning", {U, U, W}, "2 urgent, 1 warning events", TrayIconId::Urgent, {true, false, false}},
        {"one debug", {D}, "1 debug event", TrayIconId::Debug, {true}},
        {"warning after urgent keeps urgent", {U, W}, "1 urgent, 1 warning events", TrayIconId::Urgent, {true, false}},
        {"informational after debug", {D, I}, "1 information, 1 debug events", TrayIconId::Informational, {true, true}},
        {"debug after informational",
         {I, D},
         "1 information, 1 debug events",
         TrayIconId::Informational,
         {true, false}},
        {"urgent after warning", {W, U}, "1 urgent, 1 warning events", TrayIconId::Urgent, {true, true}},
        {"order is urgent, warning, information, debug",
         {D, I, I, W},
         "1 warning, 2 information, 1 debug events",
         TrayIconId::Warning,
         {true, true, false, true}},
        {"notes are not counted", {N, N}, "No new events", TrayIconId::NoNewEvents, {false, false}},
        {"the cleared code is no event severity",
         {kStrSeverityCleared},
         "No new events",
         TrayIconId::NoNewEvents,
         {false}},
        {"nothing", {}, "No new events", TrayIconId::NoNewEvents, {}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so the first counted event is compared with the cleared
        // state.
        TrayAlertCounts counts;
        std::vector<bool> changed;
        for (const int severity : c.severities) changed.push_back(counts.CountEvent(eventOf(severity)));
        EXPECT_EQ(counts.tipText(), QString::fromUtf8(c.tip));
        EXPECT_EQ(counts.iconId(), c.icon);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST(TrayAlertCountsTest, ResetReturnsToNoNewEvents)
{
    TrayAlertCounts counts;
    // Urgent comes first and stays the highest, so the later three only add to their counts.
    for (const int severity : {U, W, I, D}) counts.CountEvent(eventOf(severity));
    counts.ResetCounts();
    EXPECT_EQ(counts.tipText(), QStringLiteral("No new events"));
    EXPECT_EQ(counts.iconId(), TrayIconId::NoNewEvents);
    // The highest severity has to be reset along with the counts. If it stayed at urgent, the
    // debug event counted below would not register as a change.
    EXPECT_EQ(counts.highestSeverity(), kStrSeverityCleared);
    EXPECT_EQ(counts.urgentCount() + counts.warningCount() + counts.informationCount() + counts.debugCount(), 0);
    // Counting starts afresh: a debug event now sets the debug icon.
    EXPECT_TRUE(counts.CountEvent(eventOf(D)));
    EXPECT_EQ(counts.iconId(), TrayIconId::Debug);
}

// The first two members are preference levels, not event severities. Level 0 never alerts, level 1
// lets urgent events through but not warnings, level 2 lets warnings through but not informational
// events, and level 3 lets informational events through but not debug ones.
struct AlertCase {
    int soundSeverity;
    int foregroundSeverity;
    int severity;
    bool beep;
    bool toFront;
};

TEST(ArrivalAlertTest, SeverityMustReachThePreferenceLevel)
{
    // Sound and foreground are judged separately: {2, 0} beeps for a warning without raising the
    // window, and {0, 2} does the reverse.
    constexpr AlertCase cases[] = {
        {2, 0, W, true, false},                                                     // a warning beeps at level 2
        {2, 0, I, false, false},                                                    // an informational event does not
        {1, 0, U, true, false},  {1, 0, W, false, false}, {0, 0, U, false, false},  // "Never"
        {3, 3, I, true, true},   {3, 3, D, false, false},                           // debug events raise no alert
        {3, 3, N, false, false},                                                    // nor do notes
        {0, 2, W, false, true},  {0, 2, I, false, false},
    };
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sound " << c.soundSeverity << " foreground " << c.foregroundSeverity
                                          << " severity " << c.severity);
        const ArrivalAlert alert = arrivalAlertFor(eventOf(c.severity), c.soundSeverity, c.foregroundSeverity);
        EXPECT_EQ(alert.beep, c.beep);
        EXPECT_EQ(alert.toFront, c.toFront);
    }
}

// The tray icon is given the window's address, so the window is declared first: it is built before
// the icon and destroyed after it.
class TrayIconTest : public ::testing::Test {
protected:
    QWidget window;
    CTrapTrayIcon tray{&window};
};

TEST_F(TrayIconTest, CountsOnlyWhileSwitchedOn)
{
    // The icon starts switched off, so this event is dropped and does not turn up in the tip once
    // the icon is on.
    tray.CountEvent(eventOf(U));
    EXPECT_EQ(tray.counts().urgentCount(), 0);
    tray.ShowTrayIcon();
    tray.CountEvent(eventOf(U));
    tray.CountEvent(eventOf(W));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("1 urgent, 1 warning events"));
    tray.HideTrayIcon();
    // Hiding the icon keeps the counts but stops the counting. The urgent count therefore stays at
    // the 1 gathered while the icon was on.
    tray.CountEvent(eventOf(U));
    EXPECT_EQ(tray.counts().urgentCount(), 1);
    EXPECT_FALSE(tray.canHideWindow());
}

TEST_F(TrayIconTest, TipIsCutToTheShellLimit)
{
    tray.ShowTrayIcon();
    // The counts have to be large enough for the cut to show: four numbers of four digits make a
    // text of 62 characters, and left() returns a text unchanged when it is no longer than the
    // limit.
    for (int i = 0; i < 1000; ++i) {
        for (const int severity : {U, W, I, D}) tray.CountEvent(eventOf(severity));
    }
    EXPECT_EQ(tray.counts().tipText(),
              QStringLiteral("1000 urgent, 1000 warning, 1000 information, 1000 debug events"));
    // The cut applies to the icon's own tip; the text from the counts stays whole.
    EXPECT_EQ(tray.toolTip(), tray.counts().tipText().left(CTrapTrayIcon::kMaxTipLength));
}

TEST_F(TrayIconTest, WithoutANotificationAreaTheWindowIsNotHidden)
{
    // The offscreen platform has no tray: the icon is on, but cannot bring a hidden window back.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    tray.ShowTrayIcon();
    EXPECT_TRUE(tray.isEnabled());
    EXPECT_FALSE(tray.canHideWindow());
}

TEST_F(TrayIconTest, ForegroundPreferenceBringsTheHiddenWindowBack)
{
    struct Case {
        int foregroundSeverity;
        int severity;
        bool shown;
    };
    constexpr Case cases[] = {{3, I, true}, {0, U, false}, {3, D, false}, {3, N, false}, {1, W, false}, {1, U, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "foreground " << c.foregroundSeverity << " severity " << c.severity);
        // An earlier case may have shown the window, which would make a case that expects it
        // hidden fail.
        window.hide();
        CConfig config;
        // Level 0 turns the beep off, leaving the foreground level as the one setting that varies.
        config.SoundSeverity = 0;
        config.ForegroundSeverity = c.foregroundSeverity;
        tray.RaiseArrivalAlert(eventOf(c.severity), config);
        EXPECT_EQ(window.isVisible(), c.shown);
    }
}

TEST_F(TrayIconTest, MenuCommandsInOrderAndDoubleClickOpens)
{
    std::vector<int> commands;
    QObject::connect(&tray, &CTrapTrayIcon::command, [&commands](int id) { commands.push_back(id); });
    std::vector<QAction*> actions;
    for (QAction* action : tray.menu()->actions()) {
        // Separators are actions too, but they have no command and would shift the comparison by
        // index.
        if (!action->isSeparator()) actions.push_back(action);
    }
    // The ids are written as numbers, so the test pins their values as well as the order of the
    // menu.
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Open"), 106},
        {QStringLiteral("Preferences..."), 111},
        {QStringLiteral("Log Settings..."), 701},
        {QStringLiteral("View Settings..."), 702},
        {QStringLiteral("Exit"), 112},
    };
    ASSERT_EQ(actions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(actions[i]->text(), expected[i].first);
        actions[i]->trigger();
        // Each trigger must send exactly one command. The check is fatal because back() must not
        // be called on an empty vector.
        ASSERT_EQ(commands.size(), i + 1);
        EXPECT_EQ(commands.back(), expected[i].second);
    }
    EXPECT_EQ(tray.menu()->defaultAction(), actions.front());

    // Drops the ids from the menu so that the double click's command is compared alone.
    commands.clear();
    EXPECT_TRUE(tray.OnTrayNotification(QSystemTrayIcon::DoubleClick));
    EXPECT_EQ(commands, std::vector<int>{kCmdTrayOpen});
    EXPECT_FALSE(tray.OnTrayNotification(QSystemTrayIcon::Trigger));
}

TEST_F(TrayIconTest, RightClickShowsNoMenuWhileAModalDialogIsOpen)
{
    window.show();
    {
        // The inner block ends the dialog's life, so the second right click finds no modal widget.
        QDialog modal(&window);
        modal.setModal(true);
        modal.show();
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        // The click still counts as handled, even though the menu is held back.
        EXPECT_TRUE(tray.OnTrayNotification(QSystemTrayIcon::Context));
        EXPECT_FALSE(tray.menu()->isVisible());
    }
    EXPECT_TRUE(tray.OnTrayNotification(QSystemTrayIcon::Context));
    // The menu is still visible after the call has returned, so showing it must not block until
    // the user chooses.
    EXPECT_TRUE(tray.menu()->isVisible());
    tray.menu()->hide();
}

}  // namespace
}  // namespace vexmon
