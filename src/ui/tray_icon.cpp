/*
 * Turns arriving events into counts, an icon, a tip and alerts. Two paths start from an event:
 * CountEvent feeds the counts, from which the icon and tip are derived, while RaiseArrivalAlert
 * compares the event with the preferences and touches no count. The enabled flag and the existence
 * of the icon object are separate states, since the icon may be wanted on a desktop that cannot
 * show it. Menu choices and double clicks leave as the command signal; nothing here carries them
 * out.
 */
#include "ui/tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <cstdio>

#include "config/config.h"
#include "events/trap.h"
#include "ui/icons.h"

namespace vexmon {
namespace {

// Alert levels of the preferences: 0 "Never", 1 "Urgent", 2 "Warning", 3 "Informational".
constexpr int kLevelNone = 0;
// The levels grow as urgency falls, so a preference covers its own level and the lower numbers: 2
// takes in urgent and warning events.
constexpr int kLevelUrgent = 1;
constexpr int kLevelWarning = 2;
constexpr int kLevelInformational = 3;

int alertLevelOf(const CTrap& event)
{
    // Notes are sorted out before their severity is looked at, so they never beep or raise the
    // window.
    if (event.note != 0) return kLevelNone;
    switch (event.severity) {
    case kStrSeverityUrgent: return kLevelUrgent;
    case kStrSeverityWarning: return kLevelWarning;
    case kStrSeverityInformational: return kLevelInformational;
    default: return kLevelNone;  // debug events raise no alert
    }
}

void reportNoTrayOnce()
{
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fputs("vexmon: the desktop has no notification area; the main window stays open instead of hiding "
               "in the tray\n",
               stderr);
}

}  // namespace

// Adds to one count and raises the highest severity only upwards. The result tells the caller
// whether a new icon is needed: a second warning after a first is counted but returns false.
bool TrayAlertCounts::CountEvent(const CTrap& event)
{
    if (event.note != 0) return false;
    const int before = m_highest;
    switch (event.severity) {
    case kStrSeverityUrgent:
        ++m_urgent;
        m_highest = kStrSeverityUrgent;
        break;
    case kStrSeverityWarning:
        ++m_warning;
        // The rank is spelled out by comparing with the named codes, not by their numeric order.
        // Each case lists the states it may replace, so a new severity has to be worked into these
        // tests.
        if (m_highest != kStrSeverityUrgent) m_highest = kStrSeverityWarning;
        break;
    case kStrSeverityInformational:
        ++m_information;
        if (m_highest == kStrSeverityCleared || m_highest == kStrSeverityDebug) m_highest = kStrSeverityInformational;
        break;
    case kStrSeverityDebug:
        ++m_debug;
        if (m_highest == kStrSeverityCleared) m_highest = kStrSeverityDebug;
        break;
    // An unlisted severity leaves counts and highest severity as they were.
    default: return false;
    }
    return m_highest != before;
}

void TrayAlertCounts::ResetCounts()
{
    *this = TrayAlertCounts();
}

TrayIconId TrayAlertCounts::iconId() const
{
    switch (m_highest) {
    case kStrSeverityUrgent: return TrayIconId::Urgent;
    case kStrSeverityWarning: return TrayIconId::Warning;
    case kStrSeverityInformational: return TrayIconId::Informational;
    case kStrSeverityDebug: return TrayIconId::Debug;
    default: return TrayIconId::NoNewEvents;
    }
}

QString TrayAlertCounts::tipText() const
{
    struct Part {
        int count;
        const char* format;
    };
    const Part parts[] = {
        {m_urgent, "%1 urgent"},
        {m_warning, "%1 warning"},
        {m_information, "%1 information"},
        {m_debug, "%1 debug"},
    };
    QStringList texts;
    int total = 0;
    for (const Part& part : parts) {
        // Zero counts are left out, so the tip names just the severities that occurred.
        if (part.count == 0) continue;
        texts << QString::fromLatin1(part.format).arg(part.count);
        total += part.count;
    }
    if (total == 0) return loadString(kStrNoNewEvents);
    // The plural follows the total, not the last part: 1 urgent and 1 warning give "1 urgent, 1
    // warning events", a single debug event gives "1 debug event".
    return texts.join(QStringLiteral(", ")) + (total == 1 ? QStringLiteral(" event") : QStringLiteral(" events"));
}

ArrivalAlert arrivalAlertFor(const CTrap& event, int soundSeverity, int foregroundSeverity)
{
    const int level = alertLevelOf(event);
    // This has to return before the comparison: with the preference at 0, "Never", 0 >= 0 would
    // raise an alert for notes and debug events.
    if (level == kLevelNone) return {};
    // With sound at 2 and foreground at 1, a warning (level 2) beeps but leaves the window where
    // it is.
    return {soundSeverity >= level, foregroundSeverity >= level};
}

CTrapTrayIcon::CTrapTrayIcon(QWidget* mainWindow, QObject* parent) : QObject(parent), m_mainWindow(mainWindow)
{
    buildMenu();
}

// Defined here because QMenu is only forward declared in the header, and unique_ptr needs the
// complete type to delete it.
CTrapTrayIcon::~CTrapTrayIcon() = default;

void CTrapTrayIcon::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(QStringLiteral("Tray Menu"));
    struct Item {
        Command id;
        const char* text;
    };
    constexpr Item items[] = {
        {kCmdTrayOpen, "Open"},
        {kCmdPreferences, "Preferences..."},
        {kCmdLogSettings, "Log Settings..."},
        {kCmdFilterSettings, "View Settings..."},
        {kCmdTrayExit, "Exit"},
    };
    for (const Item& item : items) {
        if (item.id == kCmdTrayExit) m_menu->addSeparator();
        QAction* action = m_menu->addAction(QString::fromLatin1(item.text));
        // The id is captured by value, as the loop variable is gone by the time the action fires.
        connect(action, &QAction::triggered, this, [this, id = item.id] { emit command(id); });
        if (item.id == kCmdTrayOpen) m_menu->setDefaultAction(action);
    }
}

void CTrapTrayIcon::ShowTrayIcon()
{
    // Set before the availability test, so events are counted even when no icon can be made, and a
    // later call that finds a tray shows those counts.
    m_enabled = true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        reportNoTrayOnce();
        return;
    }
    // A repeated call reuses the icon, which also keeps the activation from being connected twice.
    if (m_icon == nullptr) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        // The menu is opened here rather than by Qt, so that a modal dialog keeps it shut.
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotification(reason); });
    }
    showStateIcon();
    updateTip();
    m_icon->show();
}

void CTrapTrayIcon::HideTrayIcon()
{
    m_enabled = false;
    // Only the icon goes. The counts stay, and the next ShowTrayIcon shows them again unless they
    // are reset meanwhile.
    m_icon.reset();
}

bool CTrapTrayIcon::canHideWindow() const
{
    return m_enabled && m_icon != nullptr;
}

void CTrapTrayIcon::CountEvent(const CTrap& event)
{
    if (!m_enabled) return;
    if (m_counts.CountEvent(event)) showStateIcon();
    // The tip changes with a count even when the icon does not, so it is refreshed regardless of
    // the result above.
    updateTip();
}

void CTrapTrayIcon::ResetCounts()
{
    // Done before the enabled test, so that an icon switched on later does not start with old
    // counts.
    m_counts.ResetCounts();
    if (!m_enabled) return;
    updateTip();
    showStateIcon();
}

void CTrapTrayIcon::RaiseArrivalAlert(const CTrap& event, const CConfig& config)
{
    const ArrivalAlert alert = arrivalAlertFor(event, config.SoundSeverity, config.ForegroundSeverity);
    if (alert.beep) QApplication::beep();
    // The QPointer becomes null when the window is destroyed, so an event arriving after that only
    // beeps.
    if (alert.toFront && m_mainWindow != nullptr) {
        m_mainWindow->showNormal();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
}

QString CTrapTrayIcon::toolTip() const
{
    return m_counts.tipText().left(kMaxTipLength);
}

void CTrapTrayIcon::updateTip()
{
    if (m_icon != nullptr) m_icon->setToolTip(toolTip());
}

void CTrapTrayIcon::showStateIcon()
{
    if (m_icon != nullptr) m_icon->setIcon(trayStateIcon(m_counts.iconId()));
}

bool CTrapTrayIcon::OnTrayNotification(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        if (QApplication::activeModalWidget() == nullptr) {
            if (m_mainWindow != nullptr) m_mainWindow->activateWindow();
            m_menu->popup(QCursor::pos());
        }
        // Counts as handled even when a modal dialog kept the menu shut.
        return true;
    case QSystemTrayIcon::DoubleClick: emit command(kCmdTrayOpen); return true;
    default: return false;
    }
}

}  // namespace vexmon
