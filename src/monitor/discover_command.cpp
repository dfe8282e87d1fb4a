/*
 * Runs one discovery, or asks one server, and prints a tab-separated line for each record that
 * answered. runDiscover hands a request with a target to queryOne; otherwise it picks the method,
 * stops at an obstacle, starts the engine when the method runs over IPX, and prints the completed
 * run. Both paths end in printAnswered, whose line function must match the record type of the
 * manager. Over IPX the tunnel is set and the engine started before a manager is made.
 */
#include "monitor/discover_command.h"

#include <QStringList>

#include <optional>

#include "base/address_text.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "devices/discovery_run.h"
#include "devices/ip_list_manager.h"
#include "devices/ipx_list_manager.h"
#include "devices/netware_access.h"
#include "devices/network_environment.h"
#include "events/trap_msg.h"
#include "monitor/monitor.h"
#include "snmp/ipx_socket.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

constexpr int kExitFailure = 1;

// A server's text on one field of a tab-separated line.
QString field(QString text)
{
    for (QChar& c : text) {
        // Tabs and line ends are control characters too, so one inside a server's name cannot add
        // a column or a line to the output.
        if (c.category() == QChar::Other_Control) c = u' ';
    }
    return text;
}

QString serverLine(const CZepPNIC& record, const QString& version)
{
    // The order here is the order of the printed columns. version needs no field() because both
    // callers make it from a number. The summary's line ends are replaced before field() sees
    // them: two status lines come out as "Ready; Door open", where field() alone would leave a
    // mere space between them.
    const QStringList fields = {
        field(deviceAddress(record)),
        field(record.slotText(kSlotName)),
        field(record.slotText(kSlotProductNumber)),
        field(record.slotText(kSlotProductType)),
        version,
        field(record.slotText(kSlotHardwareAddress)),
        field(record.slotText(kSlotSerialNumber)),
        QString::number(record.PortCount),
        field(record.statusSummary().replace(QLatin1Char('\n'), QStringLiteral("; "))),
    };
    return fields.join(QLatin1Char('\t'));
}

// Records whose HasResponded is 0 are passed over, so a run without answers prints nothing. line
// has to suit the manager's records, as ipLine and netWareLine cast without a check.
void printAnswered(const CZepListManager& manager, std::FILE* out, QString (*line)(const CZepPNIC&))
{
    for (int i = 0; i < manager.GetSize(); ++i) {
        if (manager[i].HasResponded == 0) continue;
        std::fprintf(out, "%s\n", line(manager[i]).toUtf8().constData());
    }
    std::fflush(out);
}

// Selects the CNWPNIC overload in a form printAnswered can take as a function pointer; the record
// must really be a CNWPNIC.
QString netWareLine(const CZepPNIC& record)
{
    return discoveredLine(static_cast<const CNWPNIC&>(record));
}

QString ipLine(const CZepPNIC& record)
{
    return discoveredLine(static_cast<const CIpPNIC&>(record));
}

// The engine for the remote-utility connections' SNMP sessions, for the length of a run.
class EngineScope {
public:
    // SnmpStartup fills the five values, which are not used here. Its result decides whether the
    // destructor calls SnmpCleanup.
    EngineScope()
    {
        smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
        m_started = SnmpStartup(&major, &minor, &level, &translate, &retransmit) == SNMPAPI_SUCCESS;
    }
    ~EngineScope()
    {
        if (m_started) SnmpCleanup();
    }
    // A copy would call SnmpCleanup a second time for a single start.
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

// Over IPX the servers are read over remote-utility connections: the
// settings' tunnel for the process and the engine for the run. False after
// the engine's message.
bool startIpx(const snmp::IpxTunnelConfig& tunnel, std::optional<EngineScope>& engine)
{
    snmp::setIpxTunnelConfig(tunnel);
    // The engine is built inside the caller's optional, so it stays up until the caller returns.
    // After a failed start the optional still holds the object, whose destructor then does
    // nothing.
    if (engine.emplace().started()) return true;
    ShowMessageText(loadString(kStrWinSnmpInit), MB_OK | MB_ICONWARNING);
    return false;
}

// What the command line asks for, else what the settings say.
DiscoveryMethod requestedMethod(const DiscoverRequest& request, const CConfig& config)
{
    // The first match wins: --bindery outranks --ipx, which outranks --multicast, and the settings
    // decide when none is given.
    if (request.bindery) return DiscoveryMethod::Bindery;
    if (request.ipx) return DiscoveryMethod::Sap;
    if (request.multicast) return DiscoveryMethod::IpMulticast;
    return discoveryMethod(config.Protocol, config.DiscoveryMode);
}

// This workstation as the network environment would find it: UDP over IP, the
// IPX layer when the settings' tunnel is on, the NetWare client when loaded.
std::uint32_t networkFlags(DiscoveryMethod method, const snmp::IpxTunnelConfig& tunnel)
{
    std::uint32_t flags = kNetUdp;
    if (tunnel.enabled) flags |= kNetIpx;
    // The && keeps NwOpen() from being called for methods other than the bindery.
    if (method == DiscoveryMethod::Bindery && NwOpen() == kNwClientPresent) flags |= kNetNetWareClient;
    return flags;
}

// One server: over IP at a dotted address, over IPX at "NET-NODE".
int queryOne(const DiscoverRequest& request, const QSettings& store, std::FILE* out)
{
    CWaitEvent wait;
    const DiscoveryOptions options = readDiscoveryOptions(readProcessSettings(store), store);
    // With a target, --bindery goes over IPX just as --ipx does, and --multicast has no effect.
    if (!request.ipx && !request.bindery) {
        CIpListManager manager(wait, options);
        // A socket failure gives status 1; a server that does not answer prints nothing and gives
        // 0.
        if (manager.QueryServer(request.target, false) == kQuerySocketFailed) return kExitFailure;
        printAnswered(manager, out, ipLine);
        return 0;
    }
    const snmp::IpxTunnelConfig tunnel = readIpxTunnelConfig(store);
    // A direct query needs only the tunnel switched on; the peer list, which runDiscover also
    // weighs, is not consulted.
    if (!tunnel.enabled) {
        showDiscoveryObstacle(DiscoveryObstacle::NoIpx);
        return kExitFailure;
    }
    std::optional<EngineScope> engine;
    if (!startIpx(tunnel, engine)) return kExitFailure;
    // Declared after engine, so the manager is destroyed first, while the engine still runs.
    CIpxListManager manager(wait, options);
    manager.QueryServerAt(request.target, false);
    printAnswered(manager, out, netWareLine);
    return 0;
}

}  // namespace

QString discoveredLine(const CIpPNIC& record)
{
    return serverLine(record, QString::number(record.ReplyVersion));
}

QString discoveredLine(const CNWPNIC& record)
{
    return serverLine(record, QString::number(record.InfoFormat));
}

bool isIpxTargetText(const QString& text)
{
    const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
    // Both sides of the first hyphen must hold something: "-1B" fails with the hyphen at 0, and
    // "12-" fails because 2 + 1 is not below its size of 3. A text without a hyphen gives -1 and
    // fails as well.
    return hyphen > 0 && hyphen + 1 < text.size() && paddedHexField(text.left(hyphen), kIpxNetworkDigits) &&
           paddedHexField(text.mid(hyphen + 1), kIpxNodeDigits);
}

int runDiscover(const DiscoverRequest& request, std::FILE* out)
{
    const auto store = openSettingsStore();
    CConfig config;
    config.loadSettings(*store);
    // A target is served before a method is chosen, so one server can be asked even with discovery
    // off in the settings.
    if (!request.target.isEmpty()) return queryOne(request, *store, out);
    const DiscoveryMethod method = requestedMethod(request, config);
    if (method == DiscoveryMethod::Off) {
        std::fprintf(stderr,
                     "vexmon: discovery is off in the settings (Preferences/DiscoveryMode=%d); "
                     "--multicast, --ipx, --bindery or --target ADDRESS asks anyway\n",
                     config.DiscoveryMode);
        return 0;
    }
    const snmp::IpxTunnelConfig tunnel = readIpxTunnelConfig(*store);
    // Looked for before the engine starts, so a refusal here has no engine to stop.
    if (const DiscoveryObstacle obstacle =
            discoveryObstacle(method, networkFlags(method, tunnel), !tunnel.peers.empty());
        obstacle != DiscoveryObstacle::None) {
        showDiscoveryObstacle(obstacle);
        return kExitFailure;
    }
    const bool ipx = method == DiscoveryMethod::Sap || method == DiscoveryMethod::Bindery;
    std::optional<EngineScope> engine;
    if (ipx && !startIpx(tunnel, engine)) return kExitFailure;
    CWaitEvent wait;
    const DiscoveryRun run = runDiscovery(method, wait, readDiscoveryOptions(readProcessSettings(*store), *store));
    if (!run.completed) return kExitFailure;
    // The manager is read only once the run is known to be completed. The flag that called for the
    // engine also picks the line function, which keeps the cast in step with the method.
    printAnswered(*run.manager, out, ipx ? netWareLine : ipLine);
    return 0;
}

}  // namespace vexmon
