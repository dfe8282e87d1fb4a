// The print servers one discovery or one add-device action found, in the
// order they were found, and how they join the stored device list.
//
//   CIpListManager manager(wait, options);
//   manager.Discover(kStrSearchBroadcast, options.broadcastAddress);
//   manager.RemoveDuplicates();
//   for (int i = 0; i < manager.GetSize(); ++i) if (manager[i].HasResponded) ...
//
// The device page's buttons and start-up discovery create one, use it and let it go.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <vector>

#include "definitions/device_list.h"
#include "devices/ip_pnic.h"
#include "devices/zep_pnic.h"

namespace vexmon {

class CWaitEvent;

class CZepListManager {
public:
    CZepListManager() = default;
    virtual ~CZepListManager() = default;
    CZepListManager(const CZepListManager&) = delete;
    CZepListManager& operator=(const CZepListManager&) = delete;

    // The index of a record matching the text, asking the network when none
    // does; -1 when nothing was found.
    virtual int FindOrQuery(const QString& text) = 0;

    void DeleteAll();
    // For each answered record, in order, deletes every later record with
    // exactly its hardware address.
    void RemoveDuplicates();

    int GetSize() const { return static_cast<int>(m_records.size()); }
    CZepPNIC& operator[](int i) { return *m_records.at(static_cast<std::size_t>(i)); }
    const CZepPNIC& operator[](int i) const { return *m_records.at(static_cast<std::size_t>(i)); }
    void Add(std::unique_ptr<CZepPNIC> record) { m_records.push_back(std::move(record)); }

protected:
    // The first record one of whose text slots is exactly the text; -1 when none is.
    int FindByText(const QString& text) const;

private:
    std::vector<std::unique_ptr<CZepPNIC>> m_records;
};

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

// The devices the answered records stand for, in list order: name (slot 0),
// address (deviceAddress), the port count, and empty port sets.
std::vector<CDevice> DiscoveredDevices(const CZepListManager& manager);

// The start-up merge, straight into the "Devices" section of the store: each
// answered record whose address is not stored yet becomes a new entry (its
// name, address and port count, empty port sets); a stored one only gets its
// name rewritten. The device list is then to be loaded again.
void MergeDiscoveredDevices(const CZepListManager& manager, QSettings& store);

}  // namespace vexmon
