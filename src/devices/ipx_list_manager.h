// Print servers found on IPX: by SAP queries broadcast to the tunnel's peers,
// or one server at a time by its address or its serial number. Each server is
// queried over a remote-utility connection, and the records read there fill a
// NetWare print-server record.
//
//   CIpxListManager manager(wait, options);
//   if (manager.DiscoverSap(kStrSearchSap, "00000000") == kQueryCancelled) ...
//   manager.RemoveDuplicates();
//   for (int i = 0; i < manager.GetSize(); ++i) if (manager[i].HasResponded) ...
//
// The servers' addresses come from the SAP answers, or from the NetWare bindery
// through the NetWare access layer when a server is known by its serial number.
#pragma once

#include <QString>
#include <QStringList>

#include "devices/discovery_options.h"
#include "devices/ip_pnic.h"
#include "devices/netware_access.h"
#include "devices/zep_list_manager.h"
#include "devices/zep_pnic.h"

namespace vexmon {

class CWaitEvent;

// The bindery object type of the maker's print servers, in the NetWare
// library's byte order (0x0363 with its octets exchanged).
inline constexpr std::uint16_t kNwPrintServerType = 0x6303;
// What discovery over IPX asks the servers' SNMP agents with.
inline constexpr char kIpxDiscoveryCommunity[] = "quibro";

// What a query of one NetWare print server needs.
struct NetWareQueryContext {
    CWaitEvent& wait;
    NetWareLibrary& netware;
    // Tried in order after the maker's own prefix (string 2104) when a
    // server is looked up by its serial number.
    QStringList oemCodes;
};

// The query operations of a NetWare record. Each returns kQueryFound (0, the
// record filled and HasResponded set), kQueryCancelled, kQueryNoAnswer (-1:
// the server's address is not known) or the failing connection step's result
// (rutil_records.h).
//
// Looks the server up in the bindery by its serial number, then queries it.
int QueryBySerial(CNWPNIC& record, const QString& serial, const NetWareQueryContext& context);
// "NET-NODE": the network number before the first hyphen and the node after it,
// padded with zeros to 8 and 12 hexadecimal digits (kQueryNoAnswer for any
// other text), then the query.
int QueryByAddress(CNWPNIC& record, const QString& address, const NetWareQueryContext& context);
// Reads the server's records over a remote-utility connection.
int Query(CNWPNIC& record, const NetWareQueryContext& context);

class CIpxListManager : public CZepListManager {
public:
    CIpxListManager(CWaitEvent& wait, DiscoveryOptions options, NetWareLibrary& netware = netWareLibrary());

    // SAP queries (general, then nearest; both service types) broadcast to
    // the tunnel's peers, then each server that answered queried at its
    // address. kQueryFound when completed; kQueryCancelled when the IPX socket
    // did not open, a query could not be sent or the user cancelled. The
    // network text is the callers'; the queries always go to every network.
    int DiscoverSap(int progressTextId, const QString& network);
    // Queries one server; its record is kept when it answered or keepOnFailure
    // is set. The query's result.
    int QueryServer(const QString& serial, bool keepOnFailure);
    int QueryServerAt(const QString& address, bool keepOnFailure);
    // A record with the text in any slot; else, for "NET-NODE", the server at
    // that address, and for any other text the server with that serial number.
    int FindOrQuery(const QString& text) override;

    CNWPNIC& record(int i) { return static_cast<CNWPNIC&>((*this)[i]); }
    const CNWPNIC& record(int i) const { return static_cast<const CNWPNIC&>((*this)[i]); }
    // The SAP queries the last DiscoverSap sent.
    int sapQueriesSent() const { return m_sapQueriesSent; }

protected:
    CWaitEvent& m_wait;
    DiscoveryOptions m_options;
    NetWareQueryContext m_context;

private:
    int m_sapQueriesSent = 0;
};

// Print servers found in the NetWare bindery.
class CNWListManager final : public CIpxListManager {
public:
    using CIpxListManager::CIpxListManager;

    // Deletes every record, then scans the bindery for print-server objects
    // whose names begin with a known vendor prefix and queries each by the
    // serial number after it; servers that do not answer are kept, unanswered.
    // Returns 1.
    int DiscoverBindery(int progressTextId);
};

}  // namespace vexmon
