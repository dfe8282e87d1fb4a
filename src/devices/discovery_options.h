// What a discovery run needs to know: where requests go, how long each wait
// lasts and which vendors' servers are kept. The monitor fills it from the
// settings; tests point it at the simulator on loopback.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vexmon {

// "Preferences"/"DiscoveryMode": with IP broadcast or multicast, with IPX SAP
// or the bindery; any other value turns discovery off.
inline constexpr int kDiscoveryBroadcast = 0;
inline constexpr int kDiscoveryMulticast = 1;

struct DiscoveryOptions {
    static constexpr std::uint16_t kDefaultPort = 4201;
    static constexpr int kDefaultTimeoutMs = 1000;
    static constexpr int kDefaultMulticastHops = 8;
    static constexpr int kDefaultSapTimeoutMs = 5000;

    std::uint16_t port = kDefaultPort;
    int timeoutMs = kDefaultTimeoutMs;
    int multicastHops = kDefaultMulticastHops;
    // How long SAP discovery waits for each answer.
    int sapTimeoutMs = kDefaultSapTimeoutMs;
    // The targets of broadcast and multicast discovery.
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    QString multicastGroup = QStringLiteral("224.0.1.55");
    // Besides the maker's own code (string 2104), the vendor codes whose servers are kept.
    QStringList oemCodes;
};

}  // namespace vexmon
