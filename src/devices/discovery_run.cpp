/*
 * Maps the protocol and mode preferences to a discovery method, tells what stands in its way on
 * this workstation, and runs it. The three steps are separate calls: runDiscovery does not check
 * for obstacles itself, so callers ask discoveryObstacle first. Each run creates its own list
 * manager and hands it over in the result.
 */
#include "devices/discovery_run.h"

#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "devices/ip_list_manager.h"
#include "devices/ipx_list_manager.h"
#include "devices/network_environment.h"

namespace vexmon {

DiscoveryMethod discoveryMethod(int protocol, int mode)
{
    // Any protocol other than IPX is treated as IP.
    const bool ipx = protocol == kProtocolIpx;
    switch (mode) {
    case kDiscoveryBroadcast: return ipx ? DiscoveryMethod::Sap : DiscoveryMethod::IpBroadcast;
    case kDiscoveryMulticast: return ipx ? DiscoveryMethod::Bindery : DiscoveryMethod::IpMulticast;
    default: return DiscoveryMethod::Off;
    }
}

// Returns the first obstacle only, so the order of the tests decides which message the user sees.
// For SAP, missing IPX is reported before missing peers.
DiscoveryObstacle discoveryObstacle(DiscoveryMethod method, std::uint32_t networkFlags, bool hasIpxPeers)
{
    const bool ipx = (networkFlags & kNetIpx) != 0;
    switch (method) {
    case DiscoveryMethod::Off: break;
    case DiscoveryMethod::IpBroadcast:
    case DiscoveryMethod::IpMulticast:
        if ((networkFlags & kNetUdp) == 0) return DiscoveryObstacle::NoTcpIp;
        break;
    case DiscoveryMethod::Sap:
        if (!ipx) return DiscoveryObstacle::NoIpx;
        if (!hasIpxPeers) return DiscoveryObstacle::NoIpxPeers;
        break;
    case DiscoveryMethod::Bindery:
        if ((networkFlags & kNetNetWareClient) == 0) return DiscoveryObstacle::NoNetWare;
        if (!ipx) return DiscoveryObstacle::NoIpx;
        break;
    }
    return DiscoveryObstacle::None;
}

void showDiscoveryObstacle(DiscoveryObstacle obstacle)
{
    const auto cannotInitialize = [](StringId protocol) {
        // The text marks its gap with %s, which QString::arg would not fill, hence replace().
        ShowMessageText(loadString(kStrCannotInitNetwork).replace(QLatin1String("%s"), loadString(protocol)),
                        MB_OK | MB_ICONWARNING);
    };
    switch (obstacle) {
    case DiscoveryObstacle::None: break;
    case DiscoveryObstacle::NoTcpIp: cannotInitialize(kStrTcpIp); break;
    case DiscoveryObstacle::NoIpx: cannotInitialize(kStrIpx); break;
    case DiscoveryObstacle::NoNetWare: cannotInitialize(kStrNetWare); break;
    case DiscoveryObstacle::NoIpxPeers: ShowMessageText(loadString(kStrNoIpxPeers), MB_OK | MB_ICONWARNING); break;
    }
}

DiscoveryRun runDiscovery(DiscoveryMethod method, CWaitEvent& wait, const DiscoveryOptions& options)
{
    DiscoveryRun run;
    switch (method) {
    // Even without a search a manager is created, because RemoveDuplicates below and the callers
    // use the pointer unchecked. completed keeps its false.
    case DiscoveryMethod::Off: run.manager = std::make_unique<CIpListManager>(wait, options); break;
    case DiscoveryMethod::IpBroadcast:
    case DiscoveryMethod::IpMulticast: {
        auto manager = std::make_unique<CIpListManager>(wait, options);
        const int ran =
            method == DiscoveryMethod::IpMulticast ? manager->DiscoverMulticast() : manager->DiscoverBroadcast();
        // Taken from the return value alone; the number of records found plays no part here.
        run.completed = ran != 0;
        run.manager = std::move(manager);
        break;
    }
    case DiscoveryMethod::Sap: {
        auto manager = std::make_unique<CIpxListManager>(wait, options);
        // The queries go to every network whatever the text says.
        run.completed = manager->DiscoverSap(kStrSearchSap, QStringLiteral("00000000")) == kQueryFound;
        run.manager = std::move(manager);
        break;
    }
    case DiscoveryMethod::Bindery: {
        auto manager = std::make_unique<CNWListManager>(wait, options);
        manager->DiscoverBindery(kStrSearchBindery);
        // Set whatever the bindery search finds, so an empty list still counts as a completed run.
        run.completed = true;
        run.manager = std::move(manager);
        break;
    }
    }
    // Shared by all methods, so every case above must have set the manager; a new method without a
    // case would reach this line with a null pointer.
    run.manager->RemoveDuplicates();
    return run;
}

}  // namespace vexmon
