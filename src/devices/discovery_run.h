// Which discovery the preferences choose, what keeps it from running on this
// workstation, and the run itself with its own list manager. Start-up
// discovery, the device page's Refresh List and `vexmon discover` all go
// through here.
//
//   const DiscoveryMethod method = discoveryMethod(config.Protocol, config.DiscoveryMode);
//   if (method == DiscoveryMethod::Off) return;
//   const DiscoveryObstacle obstacle = discoveryObstacle(method, network.GetFlags(), !tunnel.peers.empty());
//   if (obstacle != DiscoveryObstacle::None) return showDiscoveryObstacle(obstacle);
//   const DiscoveryRun run = runDiscovery(method, wait, options);
//   ...DiscoveredDevices(*run.manager)...
#pragma once

#include <cstdint>
#include <memory>

#include "devices/discovery_options.h"
#include "devices/zep_list_manager.h"

namespace vexmon {

class CWaitEvent;

enum class DiscoveryMethod { Off, IpBroadcast, IpMulticast, Sap, Bindery };

// "Preferences"/"Protocol" and "DiscoveryMode": over IP 0 broadcast and 1
// multicast, over IPX 0 SAP and 1 the NetWare bindery; any other mode is off.
DiscoveryMethod discoveryMethod(int protocol, int mode);

enum class DiscoveryObstacle {
    None,
    NoTcpIp,    // UDP over IP is missing
    NoIpx,      // the IPX layer is off
    NoNetWare,  // no NetWare client for the bindery
    NoIpxPeers  // a SAP query would reach no one
};

// networkFlags: the network environment's kNet... flags. The bindery needs the
// NetWare client first, then IPX for its servers' connections.
DiscoveryObstacle discoveryObstacle(DiscoveryMethod method, std::uint32_t networkFlags, bool hasIpxPeers);
// 2646 with the missing protocol's name, or the missing peers' text (2650).
void showDiscoveryObstacle(DiscoveryObstacle obstacle);

struct DiscoveryRun {
    std::unique_ptr<CZepListManager> manager;  // the records found, duplicates removed
    // False when the run could not take place (no socket, cancelled, nothing sent).
    bool completed = false;
};

// Runs the method with a list manager of its own, then removes the
// duplicates; each method sets its own progress text. Off: an empty list, not
// completed.
DiscoveryRun runDiscovery(DiscoveryMethod method, CWaitEvent& wait, const DiscoveryOptions& options);

}  // namespace vexmon
