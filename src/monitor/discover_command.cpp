#include "monitor/discover_command.h"

#include <QStringList>

#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "devices/zep_list_manager.h"
#include "events/trap_msg.h"
#include "monitor/monitor.h"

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

}  // namespace

QString discoveredLine(const CIpPNIC& record)
{
    const QStringList fields = {
        field(record.slotText(kSlotIpAddress)),
        field(record.slotText(kSlotName)),
        field(record.slotText(kSlotProductNumber)),
        field(record.slotText(kSlotProductType)),
        QString::number(record.ReplyVersion),
        field(record.slotText(kSlotHardwareAddress)),
        field(record.slotText(kSlotSerialNumber)),
        QString::number(record.PortCount),
        field(record.statusSummary().replace(QLatin1Char('\n'), QStringLiteral("; "))),
    };
    return fields.join(QLatin1Char('\t'));
}

int runDiscover(const DiscoverRequest& request, std::FILE* out)
{
    const auto store = openSettingsStore();
    CConfig config;
    config.loadSettings(*store);
    CWaitEvent wait;
    CIpListManager manager(wait, readDiscoveryOptions(readProcessSettings(*store), *store));

    if (!request.target.isEmpty()) {
        if (manager.QueryServer(request.target, false) == kQuerySocketFailed) return kExitFailure;
    } else {
        const int mode = request.multicast ? kDiscoveryMulticast : config.DiscoveryMode;
        if (config.Protocol == kProtocolIpx && !request.multicast) {
            // The IPX layer has not been found on this workstation.
            ShowMessageText(loadString(kStrCannotInitNetwork).replace(QLatin1String("%s"), loadString(kStrIpx)),
                            MB_OK | MB_ICONWARNING);
            return kExitFailure;
        }
        if (mode != kDiscoveryBroadcast && mode != kDiscoveryMulticast) {
            std::fprintf(stderr,
                         "vexmon: discovery is off in the settings (Preferences/DiscoveryMode=%d); "
                         "--multicast or --target ADDRESS asks anyway\n",
                         mode);
            return 0;
        }
        const int ran = mode == kDiscoveryMulticast ? manager.DiscoverMulticast() : manager.DiscoverBroadcast();
        if (ran == 0) return kExitFailure;
        manager.RemoveDuplicates();
    }
    for (int i = 0; i < manager.GetSize(); ++i) {
        if (manager[i].HasResponded == 0) continue;
        std::fprintf(out, "%s\n", discoveredLine(manager.record(i)).toUtf8().constData());
    }
    std::fflush(out);
    return 0;
}

}  // namespace vexmon
