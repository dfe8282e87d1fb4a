// The start-up and shutdown of the monitor: settings and definition files, the
// progress indication, the network environment, the trap receiver and the
// active log's document with its pending notes; at the end the "Stop Logging"
// note, the settings saved, the receiver closed and the engine ended. The
// desktop program and the headless runner both start through start(); the
// desktop makes its windows when start() asks for them.
//
//   Monitor monitor(overrides);
//   const bool started = monitor.start([&] {             // once the settings are loaded
//       ...create the main frame and the active log's view...
//       return StartupWindows{frame, view, [&] { ...show the active log's window... }};
//   });
//   if (!started) return 1;                              // the messages have been shown
//   ...run...
//   monitor.stopLogging();                               // on the real close
//   ...save the frame's placement...
//   monitor.saveSettings();
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/wait_event.h"
#include "config/config.h"
#include "devices/discovery_options.h"
#include "devices/discovery_run.h"
#include "devices/network_environment.h"
#include "eventlog/alert_doc.h"
#include "events/trap_msg.h"
#include "monitor/arrival_path.h"
#include "snmp/ipx_socket.h"

class QSettings;

namespace vexmon {

// Values read once for the whole run and used by discovery.
struct ProcessSettings {
    static constexpr int kDefaultDiscoveryPort = 4201;
    static constexpr int kDefaultDiscoveryTimeoutMs = 1000;
    static constexpr int kMostOemCodes = 8;
    // Enumerated names are read into a buffer of five characters.
    static constexpr int kLongestOemCode = 4;

    int discoveryPort = kDefaultDiscoveryPort;
    int discoveryTimeoutMs = kDefaultDiscoveryTimeoutMs;
    // The value names of section "OEM", then the maker's own code (string 2108)
    // unless it is "*"; at most kMostOemCodes.
    QStringList oemCodes;
};

ProcessSettings readProcessSettings(const QSettings& store);

// What a discovery run uses: the values read once for the whole run, and those
// read at each run ("Access"/"MulticastHops", "BroadcastAddress", "MulticastGroup").
DiscoveryOptions readDiscoveryOptions(const ProcessSettings& process, const QSettings& store);

// Where the trap listener binds: the settings ("Access"/"TrapPort", "SnmpPort",
// "ListenAddress"), each replaced by the command line when given there.
struct TransportOptions {
    static constexpr std::uint16_t kStandardTrapPort = 162;
    static constexpr std::uint16_t kStandardRequestPort = 161;
    static constexpr char kAnyAddress[] = "0.0.0.0";

    std::uint16_t trapPort = kStandardTrapPort;
    std::uint16_t requestPort = kStandardRequestPort;
    QString listenAddress = QString::fromLatin1(kAnyAddress);
    // The devices "COM1" to "COM9" stand for ("Access"/"SerialPort1" to "SerialPort9").
    std::array<QString, 9> serialPorts;
    // The IPX tunnel (readIpxTunnelConfig).
    snmp::IpxTunnelConfig ipx;
};

struct TransportOverrides {
    std::optional<std::uint16_t> trapPort;
    std::optional<QString> listenAddress;
    std::optional<QString> usmUsersFile{};  // --usm-users
};

TransportOptions readTransportOptions(const QSettings& store, const TransportOverrides& overrides);

// The IPX tunnel of the settings ("Access"): "IpxTunnel" 1 turns it on;
// "IpxTunnelPort" (213); "IpxTunnelAddress", the IPv4 address it binds and its
// node number (default the first address of an interface that is not the
// loopback); "IpxNetwork", up to 8 hexadecimal digits (00000000); "IpxPeers",
// IPv4 addresses with optional ":port", comma-separated (none). A value that
// does not read falls back to nothing: an address text that is no address
// leaves the tunnel unbound (IPX absent), a network number reads as 00000000,
// a peer list names no one.
snmp::IpxTunnelConfig readIpxTunnelConfig(const QSettings& store);

// The windows of a start: the one the progress indication stands over (none
// when headless) and the active log's view, which gets the document's notes.
struct StartupWindows {
    QObject* mainWindow = nullptr;
    AlertView* activeLogView = nullptr;
    // Runs once the active log is open, while the progress indication lasts:
    // the active log's window and the menus are part of the start.
    std::function<void()> activeLogOpened;
};

class Monitor : public QObject {
    Q_OBJECT
public:
    explicit Monitor(TransportOverrides overrides = {}, QObject* parent = nullptr);
    // Shuts down what is still running.
    ~Monitor() override;
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // In order: the process-wide values, the settings and the definition files
    // (false stops the start: the loaders' messages have been shown); then
    // makeWindows; the progress indication ("Loading Events... %d") over the main
    // window; the network environment and start-up discovery; the trap receiver
    // (message 2101 on failure, and the start runs on without traps); the active
    // log's document (2503 offers a roll), marked permanent, with the view and
    // the pending notes; then the windows' activeLogOpened. False: the start
    // stopped.
    bool start(const std::function<StartupWindows()>& makeWindows);
    // The same for a program without windows.
    bool start(AlertView* view)
    {
        return start([view] { return StartupWindows{nullptr, view, {}}; });
    }

    // Closes the receiver, hands over what is still pending and writes the
    // "Stop Logging" note; a failure is shown (2501). Only the first call writes.
    void stopLogging();
    void saveSettings();
    // After a change of the "Protocol" preference: the receiver closed and opened
    // again for the new address family (2101 on failure). 0 or the receiver's code.
    int reopenReceiver();
    // The SNMPv3 users file read again and given to the engine (after an edit);
    // what is wrong with it is shown. The file's path.
    QString reloadUsmUsers();
    // The SNMPv3 users file in use.
    QString usmUsersFile() const;
    // The receiver closed, the engine ended. Safe to call again.
    void shutdown();
    // The headless exit, as the tray's Exit: note, settings, shutdown.
    void closeForExit();

    CConfig& config() { return m_config; }
    CWaitEvent& wait() { return m_wait; }
    NetworkEnvironment& network() { return m_network; }
    CTrapMsg& receiver() { return m_receiver; }
    ArrivalPath& arrival() { return m_arrival; }
    // Null until the start opened it.
    CAlertDoc* activeDocument() { return m_activeDocument.get(); }
    const ProcessSettings& processSettings() const { return m_process; }
    const TransportOptions& transport() const { return m_transport; }
    // SNMPv3 users the engine took from the users file.
    int usmUsers() const { return m_usmUsers; }
    // The receiver listens: it opened and registered for traps.
    bool isReceiving() const { return m_receiving; }
    // The options of a discovery run now, for a list manager such as the device page's:
    //   CIpListManager manager(monitor.wait(), monitor.discoveryOptions());
    DiscoveryOptions discoveryOptions() const;
    // What keeps the method from running with the network found at the start
    // and the IPX tunnel's peers.
    DiscoveryObstacle discoveryObstacle(DiscoveryMethod method) const;

private:
    bool loadSettings();
    void beginStartupWait(QObject* mainWindow);
    void endStartupWait();
    void startNetwork();
    // Discovery as the settings say, over IP or IPX, merged into the stored
    // device list, under the progress indication's search text.
    void discoverAtStartup();
    void discoverAndMerge(DiscoveryMethod method);
    // 0 or the receiver's code.
    int openReceiver();
    bool openActiveLog(AlertView* view);

    TransportOverrides m_overrides;
    TransportOptions m_transport;
    ProcessSettings m_process;
    CConfig m_config;
    CWaitEvent m_wait;
    NetworkEnvironment m_network;
    CTrapMsg m_receiver;
    ArrivalPath m_arrival;
    std::unique_ptr<CAlertDoc> m_activeDocument;
    std::unique_ptr<WaitScope> m_startupWait;
    bool m_receiving = false;
    bool m_stopped = false;
    int m_usmUsers = 0;
};

}  // namespace vexmon
