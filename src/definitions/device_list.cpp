/*
 * Keeps the device list in numbered settings keys and answers whether a device's log, display or
 * report filter takes an event's ports. Load and Save share the key builder and the end marker, so
 * their numbering must agree: entries run from 1 without gaps. The three filter queries go through
 * one helper, which looks the device up by exact address.
 */
#include "definitions/device_list.h"

#include "base/settings_store.h"

namespace vexmon {
namespace {

const QString kSection = QStringLiteral("Devices");
// The address default that ends the list; a device with this address cannot be stored.
const QString kEndAddress = QStringLiteral("END");

// Appends the number to the given prefix: key("DevAddr", 3) is "Devices/DevAddr3".
QString key(const char* format, int n)
{
    return kSection + QLatin1Char('/') + QString::fromLatin1(format) + QString::number(n);
}

}  // namespace

CDevice::CDevice(QString name, QString address, PortSet logPorts, PortSet displayPorts, PortSet reportPorts,
                 std::int32_t portCount)
    : Name(std::move(name)), Address(std::move(address)), LogPorts(logPorts), DisplayPorts(displayPorts),
      ReportPorts(reportPorts), PortCount(portCount)
{
}

void CDeviceArray::Load(const QSettings& store)
{
    DeleteAll();
    for (int n = 1;; ++n) {
        QString name = store.value(key("DevName", n), QString()).toString();
        QString address = store.value(key("DevAddr", n), kEndAddress).toString();
        const int portCount = readInt(store, key("DevNumPort", n), 0);
        const auto logPorts = static_cast<PortSet>(readInt(store, key("DevLog", n), 0));
        const auto displayPorts = static_cast<PortSet>(readInt(store, key("DevDisplay", n), 0));
        const auto reportPorts = static_cast<PortSet>(readInt(store, key("DevReport", n), 0));
        // A gap in the numbering ends the list too: with entries 1, 2 and 4 stored, 4 is not
        // loaded.
        if (address == kEndAddress) {
            return;
        }
        Add(CDevice(std::move(name), std::move(address), logPorts, displayPorts, reportPorts, portCount));
    }
}

void CDeviceArray::Save(QSettings& store) const
{
    // Without this, saving three devices over five would leave entries 4 and 5 to be loaded again.
    store.remove(kSection);
    int n = 0;
    for (const CDevice& device : m_devices) {
        // Written, this entry would end the list on the next load and lose every
        // device after it; it is the one address the store cannot hold.
        if (device.Address == kEndAddress) {
            continue;
        }
        // Counts only the devices written, so a skipped one leaves no gap.
        ++n;
        store.setValue(key("DevName", n), device.Name);
        store.setValue(key("DevAddr", n), device.Address);
        // A set with port 32 is stored as a negative number, all ports as -1; the cast in Load
        // restores the same bits.
        store.setValue(key("DevLog", n), static_cast<int>(device.LogPorts));
        store.setValue(key("DevDisplay", n), static_cast<int>(device.DisplayPorts));
        store.setValue(key("DevReport", n), static_cast<int>(device.ReportPorts));
        store.setValue(key("DevNumPort", n), device.PortCount);
    }
}

int CDeviceArray::FindByAddress(const QString& address) const
{
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].Address == address) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CDeviceArray::IsLogged(const QString& address, PortSet ports) const
{
    return selects(address, ports, &CDevice::LogPorts);
}

bool CDeviceArray::IsDisplayed(const QString& address, PortSet ports) const
{
    return selects(address, ports, &CDevice::DisplayPorts);
}

bool CDeviceArray::IsReported(const QString& address, PortSet ports) const
{
    return selects(address, ports, &CDevice::ReportPorts);
}

// True when one of the given ports is in the chosen filter: a set of 5 (ports 1 and 3) matches
// ports 4 (port 3). Unknown addresses and an empty port set give false. Where addresses repeat,
// only the first entry's filter counts.
bool CDeviceArray::selects(const QString& address, PortSet ports, PortSet CDevice::*filterPorts) const
{
    const int i = FindByAddress(address);
    return i >= 0 && (((*this)[i].*filterPorts) & ports) != 0;
}

}  // namespace vexmon
