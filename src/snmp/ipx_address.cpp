/*
 * Converts IPX addresses between the struct, the 12 octets in wire order and hexadecimal text. The
 * socket is a number in host order in the struct and becomes big-endian only in the octets and the
 * text. Both parsers rely on parseHexField, which checks the digits before it writes, and both
 * formatters on appendHex. The functions share no state and can be called in any order.
 */
#include "snmp/ipx_address.h"

#include <algorithm>
#include <vector>

#include "snmp/big_endian.h"

namespace snmp {
namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits right-aligned into a field, two per octet; false for an
// empty part, a non-hex character or more digits than the field holds.
bool parseHexField(std::string_view digits, std::span<std::uint8_t> field)
{
    if (digits.empty() || digits.size() > field.size() * 2) return false;
    std::vector<std::uint8_t> nibbles;
    for (const char c : digits) {
        const int value = hexValue(c);
        if (value < 0) return false;
        nibbles.push_back(static_cast<std::uint8_t>(value));
    }
    // Comes after all digits are checked, so a refused text leaves the field alone. The zeros also
    // matter for an odd digit count, where the first digit is OR-ed into an octet not yet written.
    std::fill(field.begin(), field.end(), 0);
    // Skips the unused leading half-octets: "abc" in a 4-octet field starts at 8 - 3 = 5, the low
    // half of field[2], giving 00 00 0A BC.
    std::size_t nibble = field.size() * 2 - nibbles.size();
    for (const std::uint8_t value : nibbles) {
        std::uint8_t& octet = field[nibble / 2];
        octet = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : octet | value);
        ++nibble;
    }
    return true;
}

void appendHex(std::string& text, std::span<const std::uint8_t> octets)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const std::uint8_t octet : octets) {
        text += kDigits[octet >> 4];
        text += kDigits[octet & 0x0F];
    }
}

}  // namespace

std::array<std::uint8_t, kIpxAddressSize> IpxAddress::octets() const
{
    std::array<std::uint8_t, kIpxAddressSize> result{};
    std::copy(network.begin(), network.end(), result.begin());
    std::copy(node.begin(), node.end(), result.begin() + 4);
    // Network takes octets 0 to 3, node 4 to 9, and the socket the last two, high octet first.
    writeBe16(result, 10, socket);
    return result;
}

IpxAddress IpxAddress::fromOctets(std::span<const std::uint8_t, kIpxAddressSize> octets)
{
    IpxAddress result;
    std::copy_n(octets.begin(), 4, result.network.begin());
    std::copy_n(octets.begin() + 4, 6, result.node.begin());
    result.socket = readBe16(octets, 10);
    return result;
}

IpxNode ipxNodeOfIpv4(std::span<const std::uint8_t, 4> ipv4)
{
    return {0, 0, ipv4[0], ipv4[1], ipv4[2], ipv4[3]};
}

std::optional<std::array<std::uint8_t, 4>> ipv4OfIpxNode(const IpxNode& node)
{
    if (node[0] != 0 || node[1] != 0) return std::nullopt;
    return std::array<std::uint8_t, 4>{node[2], node[3], node[4], node[5]};
}

std::string ipxText(const IpxAddress& address)
{
    std::string text;
    text.reserve(kIpxTextLength);
    appendHex(text, address.network);
    text += '-';
    appendHex(text, address.node);
    return text;
}

std::string ipxTextWithSocket(const IpxAddress& address)
{
    std::string text = ipxText(address);
    const std::uint8_t socket[2] = {static_cast<std::uint8_t>(address.socket >> 8),
                                    static_cast<std::uint8_t>(address.socket & 0xFF)};
    text += ':';
    appendHex(text, socket);
    return text;
}

bool parseIpxText(std::string_view text, IpxAddress& address, std::uint16_t socket)
{
    // The minimum applies to the whole text, so "1-2" is refused although both parts are valid
    // digits.
    if (text.size() < 12 || text.size() > kIpxTextLength) return false;
    std::size_t split = text.find('-');
    // Tried only when there is no dash. In a text with both, the dash splits and the colon left in
    // one part fails as a non-hex character.
    if (split == std::string_view::npos) split = text.find(':');
    if (split == std::string_view::npos) return false;

    IpxAddress parsed;
    if (!parseHexField(text.substr(0, split), parsed.network)) return false;
    if (!parseHexField(text.substr(split + 1), parsed.node)) return false;
    parsed.socket = socket;
    address = parsed;
    return true;
}

bool parseIpxNetwork(std::string_view text, IpxNetwork& network)
{
    IpxNetwork parsed{};
    if (!parseHexField(text, parsed)) return false;
    network = parsed;
    return true;
}

}  // namespace snmp
