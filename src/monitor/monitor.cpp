/*
 * Carries the monitor from stored settings to exit. The read functions turn the settings store
 * into option structs, with command-line overrides winning, and start then brings up the network,
 * discovery, the receiver and the active log in that order. Traps pass from the receiver through
 * the arrival path to the active document, which is attached once its log is open. On the way out
 * stopLogging has to run before shutdown, because shutdown detaches the document and pending
 * events could no longer be logged.
 */
#include "monitor/monitor.h"

#include <QSettings>

#include <cstdio>

#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "config/usm_users.h"
#include "monitor/usm_setup.h"
#include "snmp/snmpapi.h"

namespace vexmon {

namespace {

// Falls back to the standard port for anything outside 1 to 65535. With a standard of 162, a
// stored 70000 gives 162; the cast alone would have made it 4464.
std::uint16_t storedPort(const QSettings& store, const char* key, std::uint16_t standard)
{
    const int value = readInt(store, QString::fromLatin1(key), standard);
    return static_cast<std::uint16_t>(value > 0 && value <= 65535 ? value : standard);
}

}  // namespace

ProcessSettings readProcessSettings(const QSettings& store)
{
    ProcessSettings process;
    process.discoveryPort =
        readInt(store, QStringLiteral("Access/DiscoveryPort"), ProcessSettings::kDefaultDiscoveryPort);
    process.discoveryTimeoutMs =
        readInt(store, QStringLiteral("Timeouts/DiscoveryTimeout"), ProcessSettings::kDefaultDiscoveryTimeoutMs);

    // Enumerating needs an open group, which a const store cannot take: a second
    // handle on the same store does it.
    QSettings oem(store.fileName(), store.format());
    oem.beginGroup(QStringLiteral("OEM"));
    for (const QString& name : oem.childKeys()) {
        // The cap counts names taken, so the overlong ones skipped below use up no place. The key
        // names themselves are the codes; their values are not read.
        if (process.oemCodes.size() == ProcessSettings::kMostOemCodes) break;
        // A longer name does not fit the enumeration's buffer and is not taken.
        if (name.size() > ProcessSettings::kLongestOemCode) continue;
        process.oemCodes.append(name);
    }
    const QString own = loadString(kStrOemCode);
    // The program's own code comes last and is left out when it is "*" or when the stored names
    // have filled the list.
    if (own != QStringLiteral("*") && process.oemCodes.size() < ProcessSettings::kMostOemCodes)
        process.oemCodes.append(own);
    return process;
}

// Mixes two ages of settings: port, timeout and OEM codes come from process, as read by
// loadSettings, while the rest is read from the store now. A port out of range leaves the default
// in options.
DiscoveryOptions readDiscoveryOptions(const ProcessSettings& process, const QSettings& store)
{
    DiscoveryOptions options;
    if (process.discoveryPort > 0 && process.discoveryPort <= 65535)
        options.port = static_cast<std::uint16_t>(process.discoveryPort);
    options.timeoutMs = process.discoveryTimeoutMs;
    options.oemCodes = process.oemCodes;
    options.multicastHops =
        readInt(store, QStringLiteral("Access/MulticastHops"), DiscoveryOptions::kDefaultMulticastHops);
    options.broadcastAddress =
        store.value(QStringLiteral("Access/BroadcastAddress"), options.broadcastAddress).toString();
    options.multicastGroup = store.value(QStringLiteral("Access/MulticastGroup"), options.multicastGroup).toString();
    options.sapTimeoutMs =
        readInt(store, QStringLiteral("Timeouts/SapTimeout"), DiscoveryOptions::kDefaultSapTimeoutMs);
    return options;
}

TransportOptions readTransportOptions(const QSettings& store, const TransportOverrides& overrides)
{
    TransportOptions options;
    options.trapPort =
        overrides.trapPort.value_or(storedPort(store, "Access/TrapPort", TransportOptions::kStandardTrapPort));
    options.requestPort = storedPort(store, "Access/SnmpPort", TransportOptions::kStandardRequestPort);
    options.listenAddress = overrides.listenAddress.value_or(
        store.value(QStringLiteral("Access/ListenAddress"), QString::fromLatin1(TransportOptions::kAnyAddress))
            .toString());
    const SnmpSerialSettings defaults;
    // Keys count from 1, so index 0 reads Access/SerialPort1. The fallback for index i comes from
    // the engine's portPaths, which therefore needs at least as many entries as serialPorts;
    // startNetwork relies on the reverse when it copies them back.
    for (std::size_t i = 0; i < options.serialPorts.size(); ++i) {
        options.serialPorts[i] =
            store.value(QStringLiteral("Access/SerialPort%1").arg(i + 1), QString::fromStdString(defaults.portPaths[i]))
                .toString();
    }
    options.ipx = readIpxTunnelConfig(store);
    return options;
}

snmp::IpxTunnelConfig readIpxTunnelConfig(const QSettings& store)
{
    snmp::IpxTunnelConfig config;
    // Exactly 1 turns the tunnel on; any other number leaves it off.
    config.enabled = readInt(store, QStringLiteral("Access/IpxTunnel"), 0) == 1;
    config.port = storedPort(store, "Access/IpxTunnelPort", snmp::kIpxTunnelDefaultPort);
    const QString address = store.value(QStringLiteral("Access/IpxTunnelAddress")).toString().trimmed();
    if (address.isEmpty()) {
        snmp::firstNonLoopbackIpv4(config.localAddress);
    } else {
        snmp::parseIpv4(address.toLatin1().constData(), config.localAddress);
    }
    const QString network = store.value(QStringLiteral("Access/IpxNetwork")).toString().trimmed();
    if (!network.isEmpty()) snmp::parseIpxNetwork(network.toLatin1().toStdString(), config.network);
    // Written by hand without quotes, the comma-separated peers read back as a list.
    const QVariant peers = store.value(QStringLiteral("Access/IpxPeers"));
    // A list is joined again with commas, so both ways of writing the peers reach the parser as
    // one text.
    const QString peerText =
        peers.typeId() == QMetaType::QStringList ? peers.toStringList().join(u',') : peers.toString();
    snmp::parseIpxPeers(peerText.toLatin1().toStdString(), config.peers);
    return config;
}

Monitor::Monitor(TransportOverrides overrides, QObject* parent)
    : QObject(parent), m_overrides(std::move(overrides)), m_receiver(m_config), m_arrival(m_receiver, m_wait)
{
}

// Also covers a failed start. After closeForExit this is a second shutdown, so the steps in
// shutdown have to bear repeating.
Monitor::~Monitor()
{
    shutdown();
}

bool Monitor::loadSettings()
{
    {
        const auto store = openSettingsStore();
        m_process = readProcessSettings(*store);
        m_transport = readTransportOptions(*store, m_overrides);
    }
    // Here a nonzero result means success, unlike openReceiver, where 0 does.
    return m_config.load() != 0;
}

void Monitor::beginStartupWait(QObject* mainWindow)
{
    m_wait.setMainWindow(mainWindow);
    // Held in a member because the wait spans several calls. endStartupWait drops it, and doing so
    // again from shutdown is harmless since the pointer is then empty.
    m_startupWait = std::make_unique<WaitScope>(m_wait, kStrLoadingEvents, mainWindow);
}

void Monitor::endStartupWait()
{
    m_startupWait.reset();
}

void Monitor::startNetwork()
{
    // The engine reads the ports when its transports start.
    SnmpUdpSettings udp = SnmpGetUdpSettings();
    // The struct starts from the engine's current values, so fields not set here, such as
    // trapReceiveBuffer, are kept when it is written back.
    udp.trapPort = m_transport.trapPort;
    udp.requestPort = m_transport.requestPort;
    udp.listenAddress = m_transport.listenAddress.toStdString();
    SnmpSetUdpSettings(udp);
    SnmpSerialSettings serial;
    for (std::size_t i = 0; i < serial.portPaths.size(); ++i) {
        serial.portPaths[i] = m_transport.serialPorts[i].toStdString();
    }
    SnmpSetSerialSettings(serial);
    snmp::setIpxTunnelConfig(m_transport.ipx);
    m_network.Detect();
    const auto store = openSettingsStore();
    // The users are applied before start opens the receiver, so they are in place for the first
    // trap.
    const UsmSetup setup = applyUsmUsers(*store, m_overrides.usmUsersFile, true);
    m_usmUsers = setup.users;
    for (const QString& message : setup.messages) ShowMessageText(message, MB_OK | MB_ICONWARNING);
}

QString Monitor::usmUsersFile() const
{
    return usmUsersFilePath(*openSettingsStore(), m_overrides.usmUsersFile);
}

QString Monitor::reloadUsmUsers()
{
    const auto store = openSettingsStore();
    const UsmSetup setup = applyUsmUsers(*store, m_overrides.usmUsersFile, false);
    m_usmUsers = setup.users;
    for (const QString& message : setup.messages) ShowMessageText(message, MB_OK | MB_ICONWARNING);
    return setup.path;
}

DiscoveryOptions Monitor::discoveryOptions() const
{
    return readDiscoveryOptions(m_process, *openSettingsStore());
}

DiscoveryObstacle Monitor::discoveryObstacle(DiscoveryMethod method) const
{
    // The qualifier picks the free function; the bare name would find this member instead.
    return vexmon::discoveryObstacle(method, m_network.GetFlags(), !m_transport.ipx.peers.empty());
}

void Monitor::discoverAtStartup()
{
    const DiscoveryMethod method = discoveryMethod(m_config.Protocol, m_config.DiscoveryMode);
    if (method == DiscoveryMethod::Off) return;
    {
        WaitScope scope(m_wait, kStrSearchBroadcast);
        discoverAndMerge(method);
    }
    // The search has ended its own wait scope, but the startup wait is still on, so its text is
    // put back.
    m_wait.SetWaitText(kStrLoadingEvents);
}

void Monitor::discoverAndMerge(DiscoveryMethod method)
{
    // Without what the method needs, the user is told as on any workstation.
    if (const DiscoveryObstacle obstacle = discoveryObstacle(method); obstacle != DiscoveryObstacle::None) {
        showDiscoveryObstacle(obstacle);
        return;
    }
    const DiscoveryRun run = runDiscovery(method, m_wait, discoveryOptions());
    const auto store = openSettingsStore();
    // The merge writes to the store first; the device list is then reloaded from the same handle,
    // so memory includes the devices found.
    MergeDiscoveredDevices(*run.manager, *store);
    m_config.Devices.Load(*store);
}

int Monitor::openReceiver()
{
    const auto store = openSettingsStore();
    const QString address =
        m_config.Protocol == kProtocolIpx ? m_network.GetLocalIpxAddress() : m_network.GetLocalIpAddress();
    const snmp::SnmpTarget target = receiverTarget(*store, m_config.Protocol, address, &m_arrival);
    // Set before the receiver opens, so that the limit holds from the first trap.
    m_arrival.setStormLimit(readInt(*store, QString::fromLatin1(kStormLimitKey), 0));
    const int result = m_receiver.open(&target);
    // start ignores the result: a monitor that cannot receive still opens its log and runs, with
    // m_receiving telling the difference.
    m_receiving = result == 0;
    if (!m_receiving)
        ShowErrorBox(kStrSnmpInitError, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
    return result;
}

bool Monitor::openActiveLog(AlertView* view)
{
    auto document = std::make_unique<CAlertDoc>(m_config, m_wait);
    if (!document->OnNewDocument()) {
        // The box before may have been answered No, and a window that just goes
        // says nothing: the reason stays on standard error.
        std::fprintf(stderr, "vexmon: the active event log %s was not opened, so Vexmon ends\n",
                     document->log().GetFilePath().toLocal8Bit().constData());
        return false;
    }
    // A document that failed to open has been dropped by now and never reached m_activeDocument.
    // The view is set before the arrival path learns of the document, so no delivered event finds
    // it without one.
    document->SetPermanent(true);
    document->setView(view);
    m_activeDocument = std::move(document);
    m_arrival.setDocument(m_activeDocument.get());
    m_activeDocument->WritePendingNotes();
    return true;
}

// Settings are loaded before makeWindows, so the windows can be built from them, and no window is
// made if loading fails. After that only the active log decides the result, and the startup wait
// ends either way.
bool Monitor::start(const std::function<StartupWindows()>& makeWindows)
{
    if (!loadSettings()) return false;
    const StartupWindows windows = makeWindows();
    beginStartupWait(windows.mainWindow);
    startNetwork();
    discoverAtStartup();
    openReceiver();
    const bool opened = openActiveLog(windows.activeLogView);
    if (opened && windows.activeLogOpened) windows.activeLogOpened();
    endStartupWait();
    return opened;
}

void Monitor::stopLogging()
{
    // The flag lets the stop note be written at most once. Without a document nothing is marked as
    // stopped.
    if (m_stopped || m_activeDocument == nullptr) return;
    m_stopped = true;
    // What a storm held back since its last report is told while the receiver
    // can still build the report.
    m_arrival.reportStorms();
    // Events built in the last 900 ms belong before the note. The receiver is
    // closed first: the hand-over reads waiting traps, and none may come after.
    m_receiver.close();
    m_receiving = false;
    m_arrival.deliverPending();
    CTrapLog& log = m_activeDocument->log();
    if (const int result = log.WriteNote(LogRecordType::StopLogging); result != 0)
        ShowErrorBox(kStrLogWriteError, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, log.GetFilePath(), MB_OK | MB_ICONWARNING);
}

void Monitor::saveSettings()
{
    m_config.save();
}

// Takes up a changed protocol or storm limit, which openReceiver reads afresh. The ports given to
// the engine by startNetwork are not set again.
int Monitor::reopenReceiver()
{
    m_receiver.close();
    return openReceiver();
}

void Monitor::shutdown()
{
    endStartupWait();
    // Detached before the receiver closes, so nothing arriving late is handed to the document. The
    // document itself stays alive in m_activeDocument, and its log can still be asked for its
    // record count.
    m_arrival.setDocument(nullptr);
    m_receiver.close();
    m_receiving = false;
    m_network.Shutdown();
}

void Monitor::closeForExit()
{
    stopLogging();
    saveSettings();
    shutdown();
}

}  // namespace vexmon
