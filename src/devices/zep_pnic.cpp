/*
 * Moves texts between received octets, strings and a record's fixed fields, and offers those
 * fields through a table of slot pointers. The base constructor sets the slots that all records
 * share, the derived one adds its own, and a slot nobody sets stays null. The pointers lead into
 * the record itself, so a changed field shows through its slot at once.
 */
#include "devices/zep_pnic.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace vexmon {

void copyText(std::span<char> field, std::span<const std::uint8_t> source)
{
    if (field.empty()) return;
    const std::size_t room = field.size() - 1;
    // One place is held back for the terminator: 20 octets without a zero put 17 into a field of
    // 18.
    const auto limit = source.begin() + static_cast<std::ptrdiff_t>(std::min(room, source.size()));
    const auto end = std::find(source.begin(), limit, std::uint8_t{0});
    const auto length = static_cast<std::size_t>(end - source.begin());
    if (length > 0) std::memcpy(field.data(), source.data(), length);
    // Clearing the whole tail writes the terminator and also removes what a longer earlier text
    // left behind.
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(length), field.end(), '\0');
}

void copyText(std::span<char> field, const QString& text)
{
    const QByteArray octets = text.toLatin1();
    copyText(field, std::span(reinterpret_cast<const std::uint8_t*>(octets.constData()),
                              static_cast<std::size_t>(octets.size())));
}

QString fieldText(std::span<const char> field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return QString::fromLatin1(field.data(), static_cast<qsizetype>(end - field.begin()));
}

// The result is a view into the reply and is valid only as long as the reply's octets are. For a
// reply of 10 octets, offset 8 and size 6 give the last 2, and offset 10 gives an empty span.
std::span<const std::uint8_t> receivedField(std::span<const std::uint8_t> reply, int offset, int size)
{
    const auto start = static_cast<std::size_t>(offset);
    if (start >= reply.size()) return {};
    return reply.subspan(start, std::min(static_cast<std::size_t>(size), reply.size() - start));
}

CZepPNIC::CZepPNIC()
{
    m_slots[kSlotHardwareAddress] = HardwareAddress.data();
    m_slots[kSlotSerialNumber] = SerialNumber.data();
    m_slots[kSlotProductType] = ProductType.data();
    m_slots[kSlotProductNumber] = ProductNumber.data();
    m_slots[kSlotDateCode] = DateCode.data();
}

const char* CZepPNIC::TextSlot(int slot) const
{
    if (slot < 0 || slot >= kTextSlotCount) return nullptr;
    return m_slots[static_cast<std::size_t>(slot)];
}

QString CZepPNIC::slotText(int slot) const
{
    const char* text = TextSlot(slot);
    return text == nullptr ? QString() : QString::fromLatin1(text);
}

// The choice is state of the record: it lasts until the next call and affects every reader of
// these slots.
void CZepPNIC::SelectPort(int port)
{
    if (port < 0 || port >= kMostPorts) return;
    const auto p = static_cast<std::size_t>(port);
    m_slots[kSlotPortName] = PortNames[p].data();
    m_slots[kSlotPortStatus] = PortStatus[p].data();
    m_slots[kSlotPrinterId] = PrinterIds[p].data();
    m_slots[kSlotPrinterDisplay] = PrinterDisplays[p].data();
}

QString CZepPNIC::statusSummary() const
{
    // PortCount must lie between 0 and kMostPorts here, as it alone sets how many entries of
    // PortStates are read.
    return StatusSummary(std::span(PortStates.data(), static_cast<std::size_t>(PortCount)), fieldText(GeneralStatus));
}

CNWPNIC::CNWPNIC()
{
    m_slots[kSlotName] = Name.data();
    m_slots[kSlotNetworkNumber] = NetworkNumber.data();
    // Gives the port slots a target from the start, so they are not null before a caller selects a
    // port.
    SelectPort(0);
}

QString deviceAddress(const CZepPNIC& record)
{
    // A null slot, not an empty text, marks a record without an IP address.
    if (const char* ip = record.TextSlot(kSlotIpAddress); ip != nullptr) return QString::fromLatin1(ip);
    return record.slotText(kSlotNetworkNumber) + QLatin1Char('-') + record.slotText(kSlotHardwareAddress);
}

}  // namespace vexmon
