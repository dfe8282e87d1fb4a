/*
 * Holds the records of one search and carries the answered ones over to the stored device list.
 * DiscoveredDevices turns records into devices, and MergeDiscoveredDevices matches those by
 * address against the numbered store entries, renaming known ones and appending the others.
 */
#include "devices/zep_list_manager.h"

#include <algorithm>
#include <map>

namespace vexmon {

void CZepListManager::DeleteAll()
{
    while (!m_records.empty()) m_records.pop_back();
}

// Only an answered record removes others, but what it removes may be answered or not. With A
// unanswered, then B, A and B answered, the last B goes and both A records stay, because the first
// A is skipped and nothing looks backwards.
void CZepListManager::RemoveDuplicates()
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i]->HasResponded == 0) continue;
        const QString hardware = m_records[i]->slotText(kSlotHardwareAddress);
        const auto later = m_records.begin() + static_cast<std::ptrdiff_t>(i) + 1;
        m_records.erase(std::remove_if(later, m_records.end(),
                                       [&](const std::unique_ptr<CZepPNIC>& record) {
                                           return record->slotText(kSlotHardwareAddress) == hardware;
                                       }),
                        m_records.end());
    }
}

// Slots this kind of record lacks are null and are passed over. The port slots are compared only
// for the port last selected.
int CZepListManager::FindByText(const QString& text) const
{
    for (int i = 0; i < GetSize(); ++i) {
        for (int slot = 0; slot < kTextSlotCount; ++slot) {
            const char* slotText = (*this)[i].TextSlot(slot);
            if (slotText != nullptr && QString::fromLatin1(slotText) == text) return i;
        }
    }
    return -1;
}

std::vector<CDevice> DiscoveredDevices(const CZepListManager& manager)
{
    std::vector<CDevice> devices;
    for (int i = 0; i < manager.GetSize(); ++i) {
        const CZepPNIC& record = manager[i];
        if (record.HasResponded == 0) continue;
        devices.emplace_back(record.slotText(kSlotName), deviceAddress(record), 0, 0, 0, record.PortCount);
    }
    return devices;
}

void MergeDiscoveredDevices(const CZepListManager& manager, QSettings& store)
{
    // Returned for a key that is absent, so it marks the end of the stored entries, while an empty
    // stored address still counts as one.
    const QString nothingFound = QStringLiteral("...NothingFound...");
    const auto key = [](const char* name, int n) {
        return QStringLiteral("Devices/%1%2").arg(QString::fromLatin1(name)).arg(n);
    };
    std::map<QString, int> stored;
    int next = 1;
    // Stops at the first number without an address, which is where new entries begin: with
    // DevAddr1 and DevAddr2 stored, next ends at 3.
    for (;; ++next) {
        const QString address = store.value(key("DevAddr", next), nothingFound).toString();
        if (address == nothingFound) break;
        stored.emplace(address, next);
    }
    for (const CDevice& device : DiscoveredDevices(manager)) {
        if (const auto known = stored.find(device.Address); known != stored.end()) {
            store.setValue(key("DevName", known->second), device.Name);
            continue;
        }
        store.setValue(key("DevName", next), device.Name);
        store.setValue(key("DevAddr", next), device.Address);
        store.setValue(key("DevDisplay", next), 0);
        store.setValue(key("DevNumPort", next), device.PortCount);
        // Remembering the new address makes a later record with the same address only rewrite the
        // name instead of adding a second entry.
        stored.emplace(device.Address, next++);
    }
    store.sync();
}

}  // namespace vexmon
