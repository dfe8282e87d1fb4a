// IPX tunnel nodes on loopback for tests: each on its own 127.0.0.x address,
// all at one tunnel port that was free a moment ago, and a raw UDP socket that
// can speak to a node's tunnel port from any loopback address.
//
//   const std::uint16_t port = ipxTestPort();
//   std::shared_ptr<IpxTunnel> a = openIpxTestNode(kNodeA, port);
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "snmp/ipx_socket.h"
#include "snmp/udp_socket.h"

namespace snmp::test {

using Ipv4 = std::array<std::uint8_t, 4>;

// Addresses no other test of the project uses.
inline constexpr Ipv4 kNodeA{127, 41, 0, 2};
inline constexpr Ipv4 kNodeB{127, 41, 0, 3};
inline constexpr Ipv4 kNodeC{127, 41, 0, 4};
inline constexpr Ipv4 kStranger{127, 41, 0, 9};
inline constexpr IpxNetwork kTestNetwork{0x00, 0x00, 0xAB, 0xCD};

// A UDP port free on every test address a moment ago.
inline std::uint16_t ipxTestPort()
{
    for (int tries = 0; tries < 20; ++tries) {
        Socket probe = openUdpSocket();
        if (bindSocket(probe, {kNodeA, 0}) != 0) continue;
        const std::uint16_t port = localPort(probe.get());
        bool freeEverywhere = true;
        std::vector<Socket> held;
        for (const Ipv4& address : {kNodeB, kNodeC, kStranger}) {
            held.push_back(openUdpSocket());
            freeEverywhere = freeEverywhere && bindSocket(held.back(), {address, port}) == 0;
        }
        if (freeEverywhere) return port;
    }
    return 0;
}

inline IpxTunnelConfig ipxTestConfig(const Ipv4& address, std::uint16_t port, std::vector<IpxPeer> peers = {})
{
    IpxTunnelConfig config;
    config.enabled = true;
    config.port = port;
    config.localAddress = address;
    config.network = kTestNetwork;
    config.peers = std::move(peers);
    config.spxRetransmit = std::chrono::milliseconds(40);
    config.spxRetries = 10;
    return config;
}

inline std::shared_ptr<IpxTunnel> openIpxTestNode(const IpxTunnelConfig& config)
{
    std::shared_ptr<IpxTunnel> tunnel;
    return IpxTunnel::open(config, tunnel) == IpxStatus::Ok ? tunnel : nullptr;
}

inline std::shared_ptr<IpxTunnel> openIpxTestNode(const Ipv4& address, std::uint16_t port,
                                                  std::vector<IpxPeer> peers = {})
{
    return openIpxTestNode(ipxTestConfig(address, port, std::move(peers)));
}

inline IpxAddress ipxAddressOf(const Ipv4& address, std::uint16_t socket)
{
    return {kTestNetwork, ipxNodeOfIpv4(address), socket};
}

// An IPX packet as it travels in a UDP datagram.
inline std::vector<std::uint8_t> ipxPacket(const IpxAddress& from, const IpxAddress& to,
                                           const std::vector<std::uint8_t>& data, std::uint8_t type = 4)
{
    std::vector<std::uint8_t> packet{0xFF, 0xFF, 0, 0, 0, type};
    const auto destination = to.octets();
    const auto source = from.octets();
    packet.insert(packet.end(), destination.begin(), destination.end());
    packet.insert(packet.end(), source.begin(), source.end());
    packet.insert(packet.end(), data.begin(), data.end());
    packet[2] = static_cast<std::uint8_t>(packet.size() >> 8);
    packet[3] = static_cast<std::uint8_t>(packet.size() & 0xFF);
    return packet;
}

}  // namespace snmp::test
