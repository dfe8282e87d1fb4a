// The device list: the network devices known by name, each with its printer
// port count and one port set per filter (bit p-1 stands for port p).
//
//   int i = config.Devices.FindByAddress(sender);
//   QString name = i >= 0 ? config.Devices[i].Name : QString();
//   if (config.Devices.IsLogged(sender, event.portSet())) { ... }
#pragma once

#include <QSettings>
#include <QString>

#include <cstdint>
#include <vector>

namespace vexmon {

using PortSet = std::uint32_t;
inline constexpr PortSet kAllPorts = 0xFFFFFFFFu;

class CDevice {
public:
    CDevice(QString name, QString address, PortSet logPorts, PortSet displayPorts, PortSet reportPorts,
            std::int32_t portCount);

    QString Name;
    QString Address;  // dotted IPv4, or IPX "NNNNNNNN-HHHHHHHHHHHH"; compared exactly
    PortSet LogPorts;
    PortSet DisplayPorts;
    PortSet ReportPorts;
    std::int32_t PortCount;

    friend bool operator==(const CDevice&, const CDevice&) = default;
};

class CDeviceArray {
public:
    // Replaces the contents with the "Devices" section of the store; entry n is
    // read until the address value of some n is missing.
    void Load(const QSettings& store);
    // Rewrites the "Devices" section from scratch, entries numbered from 1.
    void Save(QSettings& store) const;

    // Index of the first entry with exactly this address, or -1.
    int FindByAddress(const QString& address) const;
    bool IsLogged(const QString& address, PortSet ports) const;
    bool IsDisplayed(const QString& address, PortSet ports) const;
    bool IsReported(const QString& address, PortSet ports) const;

    void DeleteAll() { m_devices.clear(); }
    void Add(CDevice device) { m_devices.push_back(std::move(device)); }
    int GetSize() const { return static_cast<int>(m_devices.size()); }
    CDevice& operator[](int i) { return m_devices.at(static_cast<std::size_t>(i)); }
    const CDevice& operator[](int i) const { return m_devices.at(static_cast<std::size_t>(i)); }
    auto begin() const { return m_devices.begin(); }
    auto end() const { return m_devices.end(); }

private:
    bool selects(const QString& address, PortSet ports, PortSet CDevice::*filterPorts) const;

    std::vector<CDevice> m_devices;
};

}  // namespace vexmon
