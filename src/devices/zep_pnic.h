// Print-server records: what the program learned about one of the maker's
// print servers. Every kind of record offers the same fifteen numbered text
// slots, so that lists and callers read a record without knowing its kind.
//
//   const CZepPNIC& record = manager[i];
//   QString name = record.slotText(kSlotName);
//   record.SelectPort(3);                              // slots 10 to 13: the fourth port
//   QString portName = record.slotText(kSlotPortName);
//
// Texts live in fixed fields inside the record; every copy into a field is cut
// to the field's size less one and terminated.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/status_texts.h"

namespace vexmon {

// Slot i carries the item of column title i.
enum TextSlot : int {
    kSlotName = 0,
    kSlotIpAddress = 1,
    kSlotHardwareAddress = 2,
    kSlotSerialNumber = 3,
    kSlotSubnetMask = 4,
    kSlotGateway = 5,
    kSlotProductType = 6,
    kSlotProductNumber = 7,
    kSlotDateCode = 8,
    kSlotStatus = 9,
    kSlotPortName = 10,
    kSlotPortStatus = 11,
    kSlotPrinterId = 12,
    kSlotPrinterDisplay = 13,
    kSlotNetworkNumber = 14,
};
inline constexpr int kTextSlotCount = 15;
// A record holds at most this many printer ports.
inline constexpr int kMostPorts = 6;

// A zero-terminated text of N octets, terminator included.
template <std::size_t N>
using TextField = std::array<char, N>;

// Copies octets up to the first zero, at most the field's size less one, and
// terminates; the rest of the field is cleared.
void copyText(std::span<char> field, std::span<const std::uint8_t> source);
void copyText(std::span<char> field, const QString& text);
// The field's text up to its terminator, as Latin-1.
QString fieldText(std::span<const char> field);
// The part of a field that arrived: a reply is read only as far as it reaches.
std::span<const std::uint8_t> receivedField(std::span<const std::uint8_t> reply, int offset, int size);

class CZepPNIC {
public:
    virtual ~CZepPNIC() = default;
    CZepPNIC(const CZepPNIC&) = delete;
    CZepPNIC& operator=(const CZepPNIC&) = delete;

    // The text of a slot, or null when this kind of record has none there
    // (also for a slot number outside 0 to 14).
    const char* TextSlot(int slot) const;
    // The slot's text; empty for an empty slot.
    QString slotText(int slot) const;
    // Points slots 10 to 13 at port p (0 to 5); other numbers change nothing.
    void SelectPort(int port);
    // The ports' status and the general status, as the summary of the server.
    QString statusSummary() const;

    TextField<18> HardwareAddress{};
    TextField<9> SerialNumber{};
    TextField<21> ProductType{};
    TextField<10> ProductNumber{};
    TextField<7> DateCode{};
    std::array<TextField<16>, kMostPorts> PortNames{};
    std::array<TextField<30>, kMostPorts> PortStatus{};
    std::array<TextField<30>, kMostPorts> PrinterIds{};
    std::array<TextField<30>, kMostPorts> PrinterDisplays{};
    TextField<7> OemPrefix{};
    std::uint32_t HasResponded = 0;
    std::int32_t PortCount = 0;
    // Kept for the summary: the general status and each port's status octets.
    TextField<kGeneralStatusLength + 1> GeneralStatus{};
    std::array<PortStatusPair, kMostPorts> PortStates{};

protected:
    CZepPNIC();

    std::array<const char*, kTextSlotCount> m_slots{};
};

// A server found over IPX or in the NetWare bindery. Filled by IPX discovery.
class CNWPNIC final : public CZepPNIC {
public:
    CNWPNIC();

    TextField<48> Name{};
    TextField<10> NetworkNumber{};
    TextField<96> ConfigName{};
    TextField<10> Mode{};
    // The format the server's general information came in: 0, 1 or 2; -1 before.
    std::int32_t InfoFormat = -1;
};

// The device address of a record: the IP address, or for an IPX record its
// network number and node address joined by a hyphen.
QString deviceAddress(const CZepPNIC& record);

}  // namespace vexmon
