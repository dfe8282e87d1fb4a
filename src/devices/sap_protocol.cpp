/*
 * Builds the query that asks for print servers on IPX and reads the answer into a list of names,
 * addresses and hop counts. The address functions turn such an address into the text used as a
 * device address and back, with the socket supplied by the caller because the text has none.
 * Bindery names are handled apart from this, by matching a vendor prefix.
 */
#include "devices/sap_protocol.h"

#include <algorithm>

#include "base/address_text.h"
#include "devices/zep_pnic.h"
#include "snmp/big_endian.h"

namespace vexmon {
namespace {

constexpr int kPrefixLength = 3;
constexpr int kFirstEntry = 2;

// Entry offsets.
constexpr int kEntryName = 2;
constexpr int kEntryAddress = 50;
constexpr int kEntryHops = 62;

bool isPrintServerType(std::uint16_t type)
{
    return type == kSapPrintServerType || type == kSapSecondServerType;
}

}  // namespace

QString netWareAddressText(const snmp::IpxAddress& address)
{
    return QString::fromStdString(snmp::ipxText(address));
}

std::optional<snmp::IpxAddress> parseNetWareAddressText(const QString& text, std::uint16_t socket)
{
    // Only the first hyphen divides the text; a second one lands in the node, where it is no
    // hexadecimal digit. "1-A" is padded to 00000001 and 00000000000A.
    const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
    if (hyphen < 0) return std::nullopt;
    const auto network = paddedHexField(text.left(hyphen), kIpxNetworkDigits);
    const auto node = paddedHexField(text.mid(hyphen + 1), kIpxNodeDigits);
    snmp::IpxAddress address;
    if (!network || !node || !snmp::parseIpxText(ipxDeviceAddress(*network, *node).toStdString(), address, socket))
        return std::nullopt;
    return address;
}

std::array<std::uint8_t, 4> buildSapQuery(std::uint16_t queryType, std::uint16_t serviceType)
{
    // A general query for type 0x0363 is 00 01 03 63.
    return {static_cast<std::uint8_t>(queryType >> 8), static_cast<std::uint8_t>(queryType),
            static_cast<std::uint8_t>(serviceType >> 8), static_cast<std::uint8_t>(serviceType)};
}

std::vector<SapEntry> parseSapAnswer(std::span<const std::uint8_t> answer)
{
    std::vector<SapEntry> entries;
    // Entries start at 2, 66, 130 and so on. A full answer of 1024 octets holds 15, since a
    // sixteenth would end at 1026.
    for (std::size_t at = kFirstEntry; at + kSapEntrySize <= answer.size(); at += kSapEntrySize) {
        const auto entry = answer.subspan(at, kSapEntrySize);
        SapEntry parsed;
        parsed.serviceType = snmp::readBe16(entry, 0);
        // Ends the list instead of skipping the entry, so print servers after a foreign type are
        // not reported.
        if (!isPrintServerType(parsed.serviceType)) break;
        TextField<kSapServerNameSize + 1> name{};
        copyText(name, entry.subspan(kEntryName, kSapServerNameSize));
        parsed.name = fieldText(name);
        parsed.address = snmp::IpxAddress::fromOctets(entry.subspan<kEntryAddress, snmp::kIpxAddressSize>());
        parsed.hops = snmp::readBe16(entry, kEntryHops);
        entries.push_back(std::move(parsed));
    }
    return entries;
}

std::optional<QString> binderySerialNumber(const QString& objectName, const QStringList& prefixes)
{
    if (objectName.size() < kPrefixLength) return std::nullopt;
    const QString prefix = objectName.left(kPrefixLength);
    // A listed prefix shorter than three characters can never match. With "ABC" listed, "ABC123"
    // gives "123", and "ABC" alone gives an empty serial number, not none.
    const bool known = std::any_of(prefixes.begin(), prefixes.end(),
                                   [&](const QString& vendor) { return vendor.left(kPrefixLength) == prefix; });
    if (!known) return std::nullopt;
    return objectName.mid(kPrefixLength);
}

}  // namespace vexmon
