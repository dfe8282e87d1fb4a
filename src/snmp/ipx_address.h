// IPX addresses: 4 octets of network, 6 of node, 2 of socket, in wire order,
// and their texts.
//
//   snmp::IpxAddress device;
//   if (!snmp::parseIpxText("0000abcd:00c0f0123456", device)) ...refused...
//   device.socket = snmp::kIpxSocketSnmpTrap;
//   snmp::ipxText(device);            // "0000ABCD-00C0F0123456"
//   snmp::ipxTextWithSocket(device);  // "0000ABCD-00C0F0123456:9010"
//
// Over the UDP tunnel a node's number is 00 00 followed by its IPv4 address,
// so every 127.0.0.x address on loopback is a node of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace snmp {

inline constexpr std::uint16_t kIpxSocketSnmp = 0x900F;      // SNMP requests to a device
inline constexpr std::uint16_t kIpxSocketSnmpTrap = 0x9010;  // traps from devices
inline constexpr std::uint16_t kIpxSocketSap = 0x0452;       // service advertising
inline constexpr std::uint16_t kIpxSocketRutil = 0x400B;     // a print server's remote utility (SPX)

inline constexpr std::size_t kIpxAddressSize = 12;
inline constexpr std::size_t kIpxTextLength = 21;            // NNNNNNNN-NNNNNNNNNNNN
inline constexpr std::size_t kIpxTextWithSocketLength = 26;  // ...:SSSS

using IpxNetwork = std::array<std::uint8_t, 4>;
using IpxNode = std::array<std::uint8_t, 6>;

inline constexpr IpxNode kIpxBroadcastNode{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct IpxAddress {
    IpxNetwork network{};
    IpxNode node{};
    std::uint16_t socket = 0;  // host order

    bool operator==(const IpxAddress&) const = default;

    // The 12 octets as an IPX header and the engine's entity carry them.
    std::array<std::uint8_t, kIpxAddressSize> octets() const;
    static IpxAddress fromOctets(std::span<const std::uint8_t, kIpxAddressSize> octets);
};

// The node number of an IPv4 address on the tunnel: 00 00 and the address.
IpxNode ipxNodeOfIpv4(std::span<const std::uint8_t, 4> ipv4);
// The IPv4 address a node number stands for; nullopt for a node that is not
// 00 00 plus an address (the broadcast node among them).
std::optional<std::array<std::uint8_t, 4>> ipv4OfIpxNode(const IpxNode& node);

// "NNNNNNNN-NNNNNNNNNNNN", upper case, without the socket.
std::string ipxText(const IpxAddress& address);
// "NNNNNNNN-NNNNNNNNNNNN:SSSS", upper case.
std::string ipxTextWithSocket(const IpxAddress& address);

// The address text of a device: 12 to 21 characters; the network part and the
// node part split at the first "-", or failing that the first ":"; each part
// one or more hexadecimal digits of either case, no longer than its field (8
// and 12 digits), right-aligned into it. Anything else is refused (false, the
// address untouched). The socket becomes `socket`.
bool parseIpxText(std::string_view text, IpxAddress& address, std::uint16_t socket = kIpxSocketSnmp);

// A network number of one to eight hexadecimal digits, right-aligned ("abcd"
// is 0000ABCD); false for anything else.
bool parseIpxNetwork(std::string_view text, IpxNetwork& network);

}  // namespace snmp
