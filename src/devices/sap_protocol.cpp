#include "devices/sap_protocol.h"

#include <algorithm>

#include "devices/zep_pnic.h"

namespace vexmon {
namespace {

constexpr int kNetworkDigits = 8;
constexpr int kNodeDigits = 12;
constexpr int kPrefixLength = 3;
constexpr int kFirstEntry = 2;

// Entry offsets.
constexpr int kEntryName = 2;
constexpr int kEntryAddress = 50;
constexpr int kEntryHops = 62;

std::uint16_t bigEndian16(std::span<const std::uint8_t> octets)
{
    return static_cast<std::uint16_t>((octets[0] << 8) | octets[1]);
}

// Up to digits hexadecimal digits into value; false for anything else.
bool parseHex(const QString& text, int digits, std::uint64_t& value)
{
    if (text.isEmpty() || text.size() > digits) return false;
    value = 0;
    for (const QChar c : text) {
        const auto digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0) return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool isPrintServerType(std::uint16_t type)
{
    return type == kSapPrintServerType || type == kSapSecondServerType;
}

}  // namespace

NetWareAddress makeNetWareAddress(std::uint32_t network, std::span<const std::uint8_t, 6> node, std::uint16_t socket)
{
    NetWareAddress address{};
    for (int i = 0; i < 4; ++i) address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(network >> (24 - 8 * i));
    std::copy(node.begin(), node.end(), address.begin() + 4);
    address[10] = static_cast<std::uint8_t>(socket >> 8);
    address[11] = static_cast<std::uint8_t>(socket);
    return address;
}

std::uint32_t networkOf(const NetWareAddress& address)
{
    return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) | (std::uint32_t{address[2]} << 8) |
           address[3];
}

std::uint16_t socketOf(const NetWareAddress& address)
{
    return static_cast<std::uint16_t>((address[10] << 8) | address[11]);
}

QString netWareAddressText(const NetWareAddress& address)
{
    QString text = QStringLiteral("%1-").arg(networkOf(address), kNetworkDigits, 16, QLatin1Char('0'));
    for (std::size_t i = 4; i < 10; ++i) text += QStringLiteral("%1").arg(address[i], 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

std::optional<NetWareAddress> parseNetWareAddress(const QString& network, const QString& node, std::uint16_t socket)
{
    std::uint64_t networkValue = 0;
    std::uint64_t nodeValue = 0;
    if (!parseHex(network, kNetworkDigits, networkValue) || !parseHex(node, kNodeDigits, nodeValue)) return std::nullopt;
    std::array<std::uint8_t, 6> nodeOctets{};
    for (int i = 0; i < 6; ++i) nodeOctets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nodeValue >> (40 - 8 * i));
    return makeNetWareAddress(static_cast<std::uint32_t>(networkValue), nodeOctets, socket);
}

std::optional<NetWareAddress> parseNetWareAddressText(const QString& text, std::uint16_t socket)
{
    const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
    if (hyphen < 0) return std::nullopt;
    return parseNetWareAddress(text.left(hyphen), text.mid(hyphen + 1), socket);
}

std::array<std::uint8_t, 4> buildSapQuery(std::uint16_t queryType, std::uint16_t serviceType)
{
    return {static_cast<std::uint8_t>(queryType >> 8), static_cast<std::uint8_t>(queryType),
            static_cast<std::uint8_t>(serviceType >> 8), static_cast<std::uint8_t>(serviceType)};
}

std::vector<SapEntry> parseSapAnswer(std::span<const std::uint8_t> answer)
{
    std::vector<SapEntry> entries;
    for (std::size_t at = kFirstEntry; at + kSapEntrySize <= answer.size(); at += kSapEntrySize) {
        const auto entry = answer.subspan(at, kSapEntrySize);
        SapEntry parsed;
        parsed.serviceType = bigEndian16(entry);
        if (!isPrintServerType(parsed.serviceType)) break;
        TextField<kSapServerNameSize + 1> name{};
        copyText(name, entry.subspan(kEntryName, kSapServerNameSize));
        parsed.name = fieldText(name);
        std::copy_n(entry.begin() + kEntryAddress, parsed.address.size(), parsed.address.begin());
        parsed.hops = bigEndian16(entry.subspan(kEntryHops));
        entries.push_back(std::move(parsed));
    }
    return entries;
}

std::optional<QString> binderySerialNumber(const QString& objectName, const QStringList& prefixes)
{
    if (objectName.size() < kPrefixLength) return std::nullopt;
    const QString prefix = objectName.left(kPrefixLength);
    const bool known = std::any_of(prefixes.begin(), prefixes.end(),
                                   [&](const QString& vendor) { return vendor.left(kPrefixLength) == prefix; });
    if (!known) return std::nullopt;
    return objectName.mid(kPrefixLength);
}

}  // namespace vexmon
