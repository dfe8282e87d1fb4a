/*
 * Joins the monitor to its desktop windows and carries out the program's own commands. The
 * monitor's start calls back for the windows and then for showActiveLog, which connects the
 * frame's requests, so that menu choices arrive in onProgramCommand as numbers. The three settings
 * commands share one pattern: clear config.Modified, run the dialog, and save only if the flag was
 * set meanwhile. The windows borrow the monitor's settings, wait object and document, so they are
 * made during its start and destroyed before its shutdown.
 */
#include "ui/desktop_app.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include "base/settings_store.h"
#include "base/string_table.h"
#include "devices/discovery_run.h"
#include "devices/ip_list_manager.h"
#include "devices/ipx_list_manager.h"
#include "monitor/termination_signals.h"
#include "ui/alert_view.h"
#include "ui/config_dev_page.h"
#include "ui/config_prefs_dlg.h"
#include "ui/filter_sheets.h"
#include "ui/graph_view.h"
#include "ui/icons.h"
#include "ui/main_frame.h"
#include "ui/tray_icon.h"
#include "ui/wait_dialog.h"

namespace vexmon {
namespace {

constexpr int kAboutIconSize = 32;

// The result has to stand on its own: the manager is a local in findServer and part of a temporary
// in the refresh, gone once the list is returned.
std::vector<FoundServer> foundServers(const CZepListManager& manager)
{
    std::vector<FoundServer> servers;
    for (const CDevice& device : DiscoveredDevices(manager))
        servers.push_back({device.Name, device.Address, device.PortCount});
    return servers;
}

// Add/Update Device: the server the text names, with a list manager of the protocol's kind.
template <typename Manager>
std::optional<std::vector<FoundServer>> findServer(Monitor& monitor, const QString& address)
{
    Manager manager(monitor.wait(), monitor.discoveryOptions());
    // No value means that the address was not found, which the caller can tell from a list that is
    // merely empty.
    if (manager.FindOrQuery(address) < 0) return std::nullopt;
    return foundServers(manager);
}

}  // namespace

DeviceSources deviceSources(Monitor& monitor)
{
    DeviceSources sources;
    // Protocol and method are read once, here, so the sources go on with them even if the
    // preferences change later. That is why each dialog is given newly made sources. The monitor
    // is captured by reference and must outlive them.
    const DiscoveryMethod method = discoveryMethod(monitor.config().Protocol, monitor.config().DiscoveryMode);
    if (method != DiscoveryMethod::Off) {
        sources.refresh = [&monitor, method] {
            // Finding nothing because nothing could be asked is said, as the command line says it.
            if (const DiscoveryObstacle obstacle = monitor.discoveryObstacle(method);
                obstacle != DiscoveryObstacle::None) {
                showDiscoveryObstacle(obstacle);
                return std::vector<FoundServer>{};
            }
            return foundServers(*runDiscovery(method, monitor.wait(), monitor.discoveryOptions()).manager);
        };
    }
    // Over IPX the dialog's "network-node" text finds the server at that address.
    if (monitor.config().Protocol == kProtocolIpx) {
        sources.findOrQuery = [&monitor](const QString& address) {
            return findServer<CIpxListManager>(monitor, address);
        };
    } else {
        sources.findOrQuery = [&monitor](const QString& address) {
            return findServer<CIpListManager>(monitor, address);
        };
    }
    return sources;
}

DesktopApp::DesktopApp(TransportOverrides overrides, QObject* parent) : QObject(parent), m_monitor(std::move(overrides))
{
    // Before the start: the definition loaders' messages come before any window.
    setMessagePresenter(&m_presenter);
    // The tray icon keeps the program running while the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
}

DesktopApp::~DesktopApp()
{
    // The windows go first: the active log's view points into the monitor's document.
    m_waitDialog.reset();
    // The reports refer to the frame and were made after it, so they go before it.
    m_reports.reset();
    m_frame.reset();
    // The presenter is a member of this object, so it is withdrawn before it is destroyed; a
    // message shown later would otherwise reach a dead object.
    setMessagePresenter(nullptr);
    m_monitor.shutdown();
}

bool DesktopApp::start()
{
    // The view is made in the first callback and put into its window in the second. It waits here
    // in between, and both lambdas borrow it, so both must have run by the time start() returns.
    std::unique_ptr<CAlertView> view;
    const bool started = m_monitor.start([this, &view] {
        m_frame = std::make_unique<CMainFrame>(m_monitor.config(), m_monitor.wait());
        m_presenter.setMainWindow(m_frame.get());
        m_waitDialog = std::make_unique<CWaitDialog>(m_monitor.wait(), m_frame.get());
        // The session handle is asked for when needed instead of being stored, since OnPreferences
        // can reopen the receiver while the reports live on.
        m_reports = std::make_unique<ReportWindows>(*m_frame, m_monitor.config(), m_monitor.wait(),
                                                    [this] { return m_monitor.receiver().sessionHandle(); });
        view = m_frame->createActiveLogView();
        return StartupWindows{m_frame.get(), view.get(), [this, &view] { showActiveLog(std::move(view)); }};
    });
    if (!started) return false;
    m_frame->show();
    return true;
}

// The active document must exist by now, as it is dereferenced for the window and connected to
// below.
void DesktopApp::showActiveLog(std::unique_ptr<CAlertView> view)
{
    m_frame->showActiveLogWindow(std::move(view), *m_monitor.activeDocument());
    m_frame->attachArrivalPath(m_monitor.arrival());

    QStringList reports;
    const CReportDefArray& definitions = m_monitor.config().ReportDefs;
    // The names keep the order of the definitions, because a report command carries only a number:
    // onProgramCommand subtracts kCmdFirstReport to get it back.
    for (int i = 0; i < definitions.size(); ++i) reports.push_back(definitions.at(i).name);
    m_frame->setReportNames(reports);
    m_recentFiles.load(*openSettingsStore());
    m_frame->setRecentFiles(m_recentFiles.paths());

    connect(m_frame.get(), &CMainFrame::programCommand, this, &DesktopApp::onProgramCommand);
    // Queued: the sheet opens once the batch being delivered is in, not inside its loop.
    connect(m_monitor.activeDocument(), &CAlertDoc::logSettingsRequested, this, &DesktopApp::OnLogSettings,
            Qt::QueuedConnection);
    connect(m_frame.get(), &CMainFrame::stopLoggingRequested, &m_monitor, &Monitor::stopLogging);
    // Closing the last window does not end the program, so this is where it quits. The zero timer
    // puts the quit off until control is back in the event loop, after the frame's handler that
    // emitted the signal has finished.
    connect(m_frame.get(), &CMainFrame::saveSettingsRequested, this, [this] {
        m_monitor.saveSettings();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

void DesktopApp::comeForward()
{
    // Until start() has made the frame there is nothing to bring forward.
    if (m_frame == nullptr) return;
    m_frame->showNormal();
    m_frame->raise();
    m_frame->activateWindow();
}

void DesktopApp::onProgramCommand(int id)
{
    switch (id) {
    case kCmdOpen: OnFileOpen(); break;
    case kCmdAbout: OnAppAbout(); break;
    case kCmdLogSettings: OnLogSettings(); break;
    case kCmdFilterSettings: OnFilterSettings(); break;
    case kCmdPreferences: OnPreferences(); break;
    case kCmdReportWizard: m_reports->runWizard(deviceSources(m_monitor)); break;
    default:
        // The length of the list bounds the range: with three recent files, offsets 0 to 2 open
        // one, while a negative offset or 3 falls through to the report numbers. A report also
        // needs an active event window; without one the command does nothing.
        if (const qsizetype recent = id - kCmdFirstRecentFile; recent >= 0 && recent < m_recentFiles.paths().size()) {
            // A copy: opening the file reorders the list.
            openDocument(QString(m_recentFiles.paths()[recent]));
        } else if (id >= kCmdFirstReport && id < kCmdFirstReport + kMostReports &&
                   m_frame->activeEventView() != nullptr) {
            m_reports->runOnEventWindow(id - kCmdFirstReport, *m_frame->activeEventView());
        }
        break;
    }
}

void DesktopApp::OnFileOpen()
{
    QFileDialog dialog(m_frame.get());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilters({tr("Event Log Files (.log) (*.log)"), tr("Graph Files (.gph) (*.gph)"),
                           tr("Report Files (.txt) (*.txt)"), tr("All Files (*.*) (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openDocument(dialog.selectedFiles().front());
}

bool DesktopApp::openDocument(const QString& path)
{
    bool opened = false;
    // Any other file is read as an event log, which refuses a file that is not one.
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        opened = m_reports->openSaved(path) != nullptr;
    } else if (path.endsWith(QLatin1String(".gph"), Qt::CaseInsensitive)) {
        opened = openSavedGraph(*m_frame, path) != nullptr;
    } else {
        opened = m_frame->openEventLog(path) != nullptr;
    }
    // A file that can no longer be opened leaves the recent-file list.
    if (opened) {
        m_recentFiles.add(path);
    } else {
        m_recentFiles.remove(path);
    }
    // Saved and shown after a failure too, so that an entry just dropped also leaves the menu and
    // does not return at the next start.
    m_recentFiles.save(*openSettingsStore());
    m_frame->setRecentFiles(m_recentFiles.paths());
    return opened;
}

void DesktopApp::OnAppAbout()
{
    // The dialog is on the stack and owns the labels, buttons and layouts given to it, so they are
    // freed when the function returns.
    QDialog about(m_frame.get());
    about.setWindowTitle(tr("About Vexmon"));
    auto* icon = new QLabel(&about);
    icon->setPixmap(programIcon().pixmap(kAboutIconSize, kAboutIconSize));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(loadString(kStrAppTitle), &about));
    texts->addWidget(new QLabel(QString::fromLatin1(kAboutVersion), &about));
    texts->addWidget(new QLabel(tr("Copyright %1").arg(loadString(kStrCompanyKey)), &about));
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* layout = new QVBoxLayout(&about);
    layout->addLayout(row);
    layout->addWidget(buttons);
    about.exec();
}

void DesktopApp::OnLogSettings()
{
    // exec() runs its own event loop, so this command can arrive again while a settings dialog is
    // open; the second request is dropped. The rollback clears the flag on every way out.
    if (m_settingsOpen) return;
    const QScopedValueRollback open(m_settingsOpen, true);
    CConfig& config = m_monitor.config();
    config.Modified = false;
    CLogSheet sheet(config, m_monitor.activeDocument(), m_frame.get());
    sheet.devicePage().setDeviceSources(deviceSources(m_monitor));
    sheet.exec();
    // The flag decides, not how the sheet was closed, so changes stored before a Cancel are saved
    // as well.
    if (!config.Modified) return;
    m_monitor.saveSettings();
    if (CAlertView* view = m_frame->activeLogView(); view != nullptr) view->UpdateDeviceNames();
}

void DesktopApp::OnFilterSettings()
{
    if (m_settingsOpen) return;
    const QScopedValueRollback open(m_settingsOpen, true);
    CConfig& config = m_monitor.config();
    config.Modified = false;
    CViewSheet sheet(config, m_frame.get());
    sheet.devicePage().setDeviceSources(deviceSources(m_monitor));
    sheet.exec();
    if (!config.Modified) return;
    m_monitor.saveSettings();
    // The rows on show were chosen under the old filter.
    m_frame->refillEventWindows();
}

void DesktopApp::OnPreferences()
{
    if (m_settingsOpen) return;
    const QScopedValueRollback open(m_settingsOpen, true);
    CConfig& config = m_monitor.config();
    // Remembered before the dialog can change it, so that the receiver is reopened only for a real
    // change of protocol.
    const int protocol = config.Protocol;
    const std::uint32_t flags = m_monitor.network().GetFlags();
    config.Modified = false;
    CConfigPrefsDlg dialog(config, {(flags & kNetUdp) != 0, (flags & kNetIpx) != 0, (flags & kNetNetWareClient) != 0},
                           m_frame.get());
    dialog.setUsmUsersFile(m_monitor.usmUsersFile());
    // Acts while the dialog is still open: a users file already written takes effect even if
    // Preferences is then cancelled.
    connect(&dialog, &CConfigPrefsDlg::usmUsersChanged, this, [this] { m_monitor.reloadUsmUsers(); });
    if (dialog.exec() != QDialog::Accepted) return;
    // The storm limit is not part of CConfig, so config.Modified says nothing about it. It is read
    // back from the store that the dialog's accept() has just written, with 0 when the key is
    // absent.
    m_monitor.arrival().setStormLimit(readInt(*openSettingsStore(), QString::fromLatin1(kStormLimitKey), 0));
    applyTrayPreference(*m_frame, config.SystemTray != 0);
    if (config.Modified) m_monitor.saveSettings();
    if (config.Protocol != protocol) m_monitor.reopenReceiver();
    // Comes after a possible reopening, so that the setting reaches the receiver now in use.
    m_monitor.receiver().applyAcceptV2c();
}

void applyTrayPreference(CMainFrame& frame, bool shown)
{
    if (shown) {
        frame.trayIcon()->ShowTrayIcon();
        return;
    }
    frame.trayIcon()->HideTrayIcon();
    // Without the icon nothing would bring a hidden window back.
    if (!frame.isVisible()) {
        frame.showNormal();
        frame.raise();
    }
}

int runDesktop(const TransportOverrides& overrides, const std::function<void(DesktopApp&)>& started)
{
    DesktopApp app(overrides);
    if (!app.start()) return 1;
    // Declared after app and so destroyed before it, which keeps the captured reference valid for
    // as long as the handler exists.
    const TerminationSignals termination([&app] { app.frame()->onCommand(kCmdTrayExit); });
    if (started) started(app);
    return QApplication::exec();
}

}  // namespace vexmon
