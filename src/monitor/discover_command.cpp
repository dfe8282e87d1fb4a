#include "monitor/discover_command.h"

#include <QStringList>

#include "base/address_text.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "devices/ipx_list_manager.h"
#include "devices/netware_access.h"
#include "devices/zep_list_manager.h"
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
        if (c.category() == QChar::Other_Control) c = u' ';
    }
    return text;
}

QString serverLine(const CZepPNIC& record, const QString& version)
{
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

void cannotInitialize(StringId protocol)
{
    ShowMessageText(loadString(kStrCannotInitNetwork).replace(QLatin1String("%s"), loadString(protocol)),
                    MB_OK | MB_ICONWARNING);
}

void printAnswered(const CZepListManager& manager, std::FILE* out, QString (*line)(const CZepPNIC&))
{
    for (int i = 0; i < manager.GetSize(); ++i) {
        if (manager[i].HasResponded == 0) continue;
        std::fprintf(out, "%s\n", line(manager[i]).toUtf8().constData());
    }
    std::fflush(out);
}

QString netWareLine(const CZepPNIC& record)
{
    return discoveredLine(static_cast<const CNWPNIC&>(record));
}

// The engine for the remote-utility connections' SNMP sessions, for the length of a run.
class EngineScope {
public:
    EngineScope()
    {
        smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
        m_started = SnmpStartup(&major, &minor, &level, &translate, &retransmit) == SNMPAPI_SUCCESS;
    }
    ~EngineScope()
    {
        if (m_started) SnmpCleanup();
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

// SAP or bindery discovery, or one server at its IPX address.
int runIpxDiscover(const DiscoverRequest& request, bool bindery, const QSettings& store, std::FILE* out)
{
    const snmp::IpxTunnelConfig tunnel = readIpxTunnelConfig(store);
    if (!tunnel.enabled) {
        // The IPX layer is off on this workstation.
        cannotInitialize(kStrIpx);
        return kExitFailure;
    }
    snmp::setIpxTunnelConfig(tunnel);
    const EngineScope engine;
    if (!engine.started()) {
        ShowMessageText(loadString(kStrWinSnmpInit), MB_OK | MB_ICONWARNING);
        return kExitFailure;
    }
    CWaitEvent wait;
    const DiscoveryOptions options = readDiscoveryOptions(readProcessSettings(store), store);
    if (!request.target.isEmpty()) {
        CIpxListManager manager(wait, options);
        manager.QueryServerAt(request.target, false);
        printAnswered(manager, out, netWareLine);
        return 0;
    }
    if (bindery) {
        if (NwOpen() != kNwClientPresent) {
            cannotInitialize(kStrNetWare);
            return kExitFailure;
        }
        CNWListManager manager(wait, options);
        manager.DiscoverBindery(kStrSearchBindery);
        manager.RemoveDuplicates();
        printAnswered(manager, out, netWareLine);
        return 0;
    }
    if (tunnel.peers.empty()) {
        std::fputs("vexmon: no IPX peers in the settings (Access/IpxPeers): a SAP query would reach no one\n", stderr);
        return kExitFailure;
    }
    CIpxListManager manager(wait, options);
    if (manager.DiscoverSap(kStrSearchSap, QStringLiteral("00000000")) != kQueryFound) return kExitFailure;
    manager.RemoveDuplicates();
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
    return hyphen > 0 && hyphen + 1 < text.size() && paddedHexField(text.left(hyphen), kIpxNetworkDigits) &&
           paddedHexField(text.mid(hyphen + 1), kIpxNodeDigits);
}

int runDiscover(const DiscoverRequest& request, std::FILE* out)
{
    const auto store = openSettingsStore();
    CConfig config;
    config.loadSettings(*store);
    const int mode = request.multicast ? kDiscoveryMulticast : config.DiscoveryMode;
    const bool asked = !request.target.isEmpty() || request.ipx || request.bindery;
    if (!asked && mode != kDiscoveryBroadcast && mode != kDiscoveryMulticast) {
        std::fprintf(stderr,
                     "vexmon: discovery is off in the settings (Preferences/DiscoveryMode=%d); "
                     "--multicast, --ipx, --bindery or --target ADDRESS asks anyway\n",
                     mode);
        return 0;
    }
    // A dotted address is asked over IP; with the IPX protocol the settings'
    // second mode is the bindery.
    const bool settingsIpx = config.Protocol == kProtocolIpx && !request.multicast && request.target.isEmpty();
    if (request.ipx || request.bindery || settingsIpx)
        return runIpxDiscover(request, request.bindery || (!request.ipx && mode == kDiscoveryMulticast), *store, out);

    CWaitEvent wait;
    CIpListManager manager(wait, readDiscoveryOptions(readProcessSettings(*store), *store));
    if (!request.target.isEmpty()) {
        if (manager.QueryServer(request.target, false) == kQuerySocketFailed) return kExitFailure;
    } else {
        const int ran = mode == kDiscoveryMulticast ? manager.DiscoverMulticast() : manager.DiscoverBroadcast();
        if (ran == 0) return kExitFailure;
        manager.RemoveDuplicates();
    }
    printAnswered(manager, out, [](const CZepPNIC& r) { return discoveredLine(static_cast<const CIpPNIC&>(r)); });
    return 0;
}

}  // namespace vexmon
