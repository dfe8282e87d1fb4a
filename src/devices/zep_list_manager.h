// The print servers one discovery or one add-device action found, in the
// order they were found, and how they join the stored device list. The managers
// of IP (ip_list_manager.h) and IPX (ipx_list_manager.h) fill it.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <vector>

#include "definitions/device_list.h"
#include "devices/zep_pnic.h"

namespace vexmon {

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

// The devices the answered records stand for, in list order: name (slot 0),
// address (deviceAddress), the port count, and empty port sets.
std::vector<CDevice> DiscoveredDevices(const CZepListManager& manager);

// The start-up merge, straight into the "Devices" section of the store: each
// answered record whose address is not stored yet becomes a new entry (its
// name, address and port count, empty port sets); a stored one only gets its
// name rewritten. The device list is then to be loaded again.
void MergeDiscoveredDevices(const CZepListManager& manager, QSettings& store);

}  // namespace vexmon
