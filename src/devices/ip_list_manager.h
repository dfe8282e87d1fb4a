// The print servers found over IP: by broadcast, by multicast, or one server
// asked by its address.
//
//   CIpListManager manager(wait, options);
//   manager.Discover(kStrSearchBroadcast, options.broadcastAddress);
//   manager.RemoveDuplicates();
//   for (int i = 0; i < manager.GetSize(); ++i) if (manager[i].HasResponded) ...
//
// The device page's buttons and start-up discovery create one, use it and let it go.
#pragma once

#include <QString>

#include "devices/discovery_options.h"
#include "devices/ip_pnic.h"
#include "devices/zep_list_manager.h"

namespace vexmon {

class CWaitEvent;

class CIpListManager final : public CZepListManager {
public:
    CIpListManager(CWaitEvent& wait, DiscoveryOptions options);

    // The passes of one discovery against the target: each sends the request
    // naming the servers heard so far and collects answers until the network
    // is quiet for half the time-out; a third and later pass runs only when
    // the one before heard someone new. 0 when the socket did not open, the
    // user cancelled or the first request could not be sent, else 1.
    int Discover(int progressTextId, const QString& target);
    int DiscoverMulticast();
    int DiscoverBroadcast();
    // Queries one server; its record is kept when it answered or keepOnFailure
    // is set. The query's result (QueryResult).
    int QueryServer(const QString& address, bool keepOnFailure);
    // A record with the text in any slot, else for a dotted IPv4 address the
    // server queried there.
    int FindOrQuery(const QString& text) override;

    CIpPNIC& record(int i) { return static_cast<CIpPNIC&>((*this)[i]); }
    const CIpPNIC& record(int i) const { return static_cast<const CIpPNIC&>((*this)[i]); }
    // The passes the last Discover ran.
    int passes() const { return m_passes; }

private:
    bool accepted(const QString& vendorCode) const;

    CWaitEvent& m_wait;
    DiscoveryOptions m_options;
    int m_passes = 0;
};

// Dotted-decimal IPv4: at most 15 characters, three dots, four numbers of 0 to 255.
bool isDottedIpv4(const QString& text);

}  // namespace vexmon
