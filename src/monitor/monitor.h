// The start-up and shutdown of the monitor without its windows: settings and
// definition files, the progress indication, the network environment, the trap
// receiver and the active log's document with its pending notes; at the end
// the "Stop Logging" note, the settings saved, the receiver closed and the
// engine ended. The desktop program puts its frame between these steps; the
// headless runner calls start() and closeForExit().
//
//   Monitor monitor(overrides);
//   if (!monitor.loadSettings()) return 1;          // the loaders have told why
//   ...create the main frame...
//   monitor.beginStartupWait(frame);
//   monitor.startNetwork();
//   monitor.openReceiver();                          // 2101 on failure, runs on
//   if (!monitor.openActiveLog(view)) return 1;
//   monitor.endStartupWait();
//   ...run...
//   monitor.stopLogging();                           // on the real close
//   ...save the frame's placement...
//   monitor.saveSettings();
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "monitor/arrival_path.h"
#include "config/config.h"
#include "base/wait_event.h"
#include "devices/network_environment.h"
#include "eventlog/alert_doc.h"
#include "events/trap_msg.h"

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
};

struct TransportOverrides {
    std::optional<std::uint16_t> trapPort;
    std::optional<QString> listenAddress;
};

TransportOptions readTransportOptions(const QSettings& store, const TransportOverrides& overrides);

class Monitor : public QObject {
    Q_OBJECT
public:
    explicit Monitor(TransportOverrides overrides = {}, QObject* parent = nullptr);
    // Shuts down what is still running.
    ~Monitor() override;
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The process-wide values, the settings and the definition files. False
    // stops the start: the loaders' messages have been shown.
    bool loadSettings();
    // The progress indication of the start ("Loading Events... %d") over the
    // main window (none when headless); it lasts until endStartupWait.
    void beginStartupWait(QObject* mainWindow);
    void endStartupWait();
    // The network environment (transports, local address, SNMP engine), then the
    // start-up discovery. Failures have been shown; the program runs on.
    void startNetwork();
    // Opens the trap receiver on the Protocol preference's family. A failure
    // shows message 2101 and the program runs on without traps. 0 or the code.
    int openReceiver();
    // Opens the active log's document (2503 offers a roll), marks it permanent,
    // attaches the view and writes the pending notes. False stops the start.
    bool openActiveLog(AlertView* view);
    // Every step above, in order, for a program without windows.
    bool start(AlertView* view);

    // Closes the receiver, hands over what is still pending and writes the
    // "Stop Logging" note; a failure is shown (2501). Only the first call writes.
    void stopLogging();
    void saveSettings();
    // The receiver closed, the engine ended. Safe to call again.
    void shutdown();
    // The headless exit, as the tray's Exit: note, settings, shutdown.
    void closeForExit();

    CConfig& config() { return m_config; }
    CWaitEvent& wait() { return m_wait; }
    NetworkEnvironment& network() { return m_network; }
    CTrapMsg& receiver() { return m_receiver; }
    ArrivalPath& arrival() { return m_arrival; }
    // Null until openActiveLog succeeded.
    CAlertDoc* activeDocument() { return m_activeDocument.get(); }
    const ProcessSettings& processSettings() const { return m_process; }
    const TransportOptions& transport() const { return m_transport; }
    // The receiver listens: it opened and registered for traps.
    bool isReceiving() const { return m_receiving; }

private:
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
};

}  // namespace vexmon
