// The notification-area icon and the alerts of arriving events.
//
// TrayAlertCounts is the icon's state without a window: the counts by severity
// since the user last looked, the highest severity among them, and the tip and
// icon they give. CTrapTrayIcon shows that state in a QSystemTrayIcon, carries
// the tray menu and raises the arrival alerts (beep, window to the front).
//
//   CTrapTrayIcon tray(mainWindow);
//   connect(&tray, &CTrapTrayIcon::command, mainWindow, &CMainFrame::onCommand);
//   if (config.SystemTray) tray.ShowTrayIcon();
//   for each arriving event the active list shows:
//       tray.CountEvent(*event);
//       tray.RaiseArrivalAlert(*event, config);
//
// Where the desktop has no notification area the icon says so once on standard
// error and canHideWindow() stays false, so that the frame keeps its window
// (closing it ends the program) instead of hiding it where nothing brings it back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

#include "base/string_table.h"
#include "ui/commands.h"

class QMenu;
class QWidget;

namespace vexmon {

class CConfig;
class CTrap;

// The icon of each state; the numbers are the program's icon resources.
enum class TrayIconId : int {
    Informational = 300,
    Warning = 301,
    Urgent = 302,
    NoNewEvents = 303,
    Debug = 304,
};

class TrayAlertCounts {
public:
    // Counts an event the active list shows; notes and other severities change
    // nothing. Returns whether the highest severity changed.
    bool CountEvent(const CTrap& event);
    void ResetCounts();

    // A severity code, kStrSeverityUrgent..kStrSeverityDebug, or kStrSeverityCleared for none.
    int highestSeverity() const { return m_highest; }
    TrayIconId iconId() const;
    // "2 urgent, 1 warning events", or "No new events".
    QString tipText() const;

    int urgentCount() const { return m_urgent; }
    int warningCount() const { return m_warning; }
    int informationCount() const { return m_information; }
    int debugCount() const { return m_debug; }

private:
    int m_highest = kStrSeverityCleared;
    int m_urgent = 0;
    int m_warning = 0;
    int m_information = 0;
    int m_debug = 0;
};

// What an arriving event that the active list shows sets off, by the
// preferences "SoundSeverity" and "ForegroundSeverity".
struct ArrivalAlert {
    bool beep = false;
    bool toFront = false;
};
ArrivalAlert arrivalAlertFor(const CTrap& event, int soundSeverity, int foregroundSeverity);

class CTrapTrayIcon : public QObject {
    Q_OBJECT
public:
    // The shell's limit on a tip.
    static constexpr int kMaxTipLength = 64;

    explicit CTrapTrayIcon(QWidget* mainWindow, QObject* parent = nullptr);
    ~CTrapTrayIcon() override;

    // Switches the icon on (the "SystemTray" preference) with the icon and tip of
    // the current counts, or off.
    void ShowTrayIcon();
    void HideTrayIcon();
    bool isEnabled() const { return m_enabled; }
    // The icon is on and the desktop shows it: closing or minimising the main
    // window may hide it, as the icon brings it back.
    bool canHideWindow() const;

    // Counted only while the icon is on.
    void CountEvent(const CTrap& event);
    // Back to "No new events": the window was opened from the tray, hidden by
    // closing, or its list was cleared.
    void ResetCounts();
    // Beeps and brings the main window forward as the preferences say.
    void RaiseArrivalAlert(const CTrap& event, const CConfig& config);

    const TrayAlertCounts& counts() const { return m_counts; }
    QString toolTip() const;
    QMenu* menu() const { return m_menu.get(); }

    // Right-button release opens the menu unless a modal dialog is up; a double
    // click is "Open". Returns whether the activation was handled.
    bool OnTrayNotification(QSystemTrayIcon::ActivationReason reason);

signals:
    // A tray menu command: kCmdTrayOpen, kCmdPreferences, kCmdLogSettings,
    // kCmdFilterSettings or kCmdTrayExit.
    void command(int id);

private:
    void buildMenu();
    void updateTip();
    void showStateIcon();

    QPointer<QWidget> m_mainWindow;
    TrayAlertCounts m_counts;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_enabled = false;
};

}  // namespace vexmon
