// The desktop program: the monitor's start-up with the main window made when it
// asks for its windows, the progress dialog and the message boxes, plus the
// program's own commands (Open, About, the reports).
//
//   return runDesktop(overrides, [&](DesktopApp& app) {
//       connect(instance, &SingleInstance::comeForwardAsked, &app, &DesktopApp::comeForward);
//   });
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "monitor/monitor.h"
#include "ui/config_dev_page.h"
#include "ui/message_box_presenter.h"
#include "ui/recent_files.h"
#include "ui/report_windows.h"

namespace vexmon {

class CAlertView;
class CMainFrame;
class CWaitDialog;

// The About box (dialog 200): the program icon, name, version and the maker's notice.
inline constexpr char kAboutVersion[] = "Version 1.5";

class DesktopApp : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(TransportOverrides overrides = {}, QObject* parent = nullptr);
    ~DesktopApp() override;
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // The monitor's start with the main window and the active log's window, then
    // the Report menu. False: the start stopped (the messages have been shown).
    bool start();

    // A second copy asked this one to come forward.
    void comeForward();

    // 57601: a file chosen with the Open dialog.
    void OnFileOpen();
    // Opens a chosen file by its extension; false when it could not be opened.
    // The file goes to the top of the recent-file list, or leaves it when it
    // could not be opened; the list's entries open through here too.
    bool openDocument(const QString& path);
    // 57664
    void OnAppAbout();
    // 701, also after a failed log write answered Yes: the log sheet, then the
    // settings saved and the active log's device names renewed when it changed them.
    void OnLogSettings();
    // 702: the view sheet, then the settings saved and every event window refilled.
    void OnFilterSettings();
    // 111: Preferences, then the tray icon, the settings and, after a change of
    // protocol, the receiver.
    void OnPreferences();

    CMainFrame* frame() const { return m_frame.get(); }
    Monitor& monitor() { return m_monitor; }

private:
    // The start's last steps: the active log's window, the Report menu and the frame's requests.
    void showActiveLog(std::unique_ptr<CAlertView> view);
    void onProgramCommand(int id);

    Monitor m_monitor;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CWaitDialog> m_waitDialog;
    std::unique_ptr<ReportWindows> m_reports;
    MessageBoxPresenter m_presenter;
    RecentFiles m_recentFiles;
    // One settings dialog at a time: the tray menu and question 2501 can ask again.
    bool m_settingsOpen = false;
};

// The device page's Refresh List and Add/Update Device: the print servers
// asked over the preferences' protocol, each with a list manager of its own.
// Refresh List follows the preferences' method and stays off when the settings
// turn discovery off; when the method cannot run here it says why and finds nothing.
DeviceSources deviceSources(Monitor& monitor);

// The "SystemTray" preference taking effect at once: the icon shown or removed;
// removing it shows a hidden main window, so that the program stays reachable.
void applyTrayPreference(CMainFrame& frame, bool shown);

// Runs the desktop monitor until its window closes for real; the exit status.
// `started` runs once the start succeeded, before the event loop. SIGINT and
// SIGTERM close the program as the tray's Exit does.
int runDesktop(const TransportOverrides& overrides, const std::function<void(DesktopApp&)>& started = {});

}  // namespace vexmon
