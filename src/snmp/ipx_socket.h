// IPX datagrams carried over UDP/IPv4: each IPX packet (30-octet header, then
// data) is the payload of one UDP datagram between the tunnel ports of two
// nodes. A node is one tunnel, one UDP socket bound to an IPv4 address and the
// tunnel port; its IPX sockets all share that UDP socket, and the tunnel hands
// each packet to the IPX socket its header names. Two processes on loopback are
// two nodes when each binds its own 127.0.0.x address.
//
//   snmp::IpxTunnelConfig config;            // the monitor fills it from the settings
//   config.localAddress = {127, 0, 0, 2};
//   config.port = 40213;
//   snmp::setIpxTunnelConfig(config);        // the process's tunnel, opened on first need
//
//   snmp::IpxSocket socket;
//   if (socket.open(snmp::kIpxSocketSnmpTrap) != snmp::IpxStatus::Ok) ...;
//   socket.watch(window, 0xA01);             // a notice each time a packet waits
//   socket.send(device, octets);
//   snmp::IpxSocket::Received got;
//   if (socket.receive(buffer, got) == snmp::IpxStatus::Ok) ...buffer.first(got.length), got.sender...
//
// The tunnel reads its UDP socket on a thread of its own, so that packets are
// sorted to their sockets (and SPX acknowledged and retransmitted) whatever the
// owners are doing; owners see only the notice descriptors and these calls,
// which may be made from any one thread per socket.
//
// A packet is taken only when its IPX source node is 00 00 plus the IPv4 address
// it came from (no one on the machine can pose as a device), its length field
// fits the datagram (only that many octets are read), and it is addressed to
// this node's number (or the broadcast node) on this network (or network 0).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "snmp/ipx_address.h"
#include "snmp/notification_target.h"

namespace snmp {

enum class IpxStatus {
    Ok,
    NotConfigured,      // the tunnel is off, or has no local address
    TunnelUnavailable,  // its UDP socket could not be made or bound (the port is held, or privileged)
    SocketInUse,        // the IPX socket number is bound already on this node
    NoFreeSocket,
    NotOpen,      // the IPX socket or SPX connection is not open
    Unreachable,  // a node that is not 00 00 plus an IPv4 address
    NoPeers,      // a broadcast with no peers configured
    TooLarge,     // to send: more than the packet holds; received: more than the buffer (dropped)
    SendFailed,
    NothingWaiting,
    Refused,   // SPX: the peer refused the connection (no listener there)
    TimedOut,  // SPX: no acknowledgement in time
    Closed,    // SPX: the connection was closed, by either side
};

// A short English name of a status, for diagnostics.
const char* ipxStatusName(IpxStatus status);

inline constexpr std::uint16_t kIpxTunnelDefaultPort = 213;
inline constexpr std::size_t kIpxHeaderSize = 30;
// The largest IPX packet carried: one UDP datagram on a 1500-octet link.
inline constexpr std::size_t kIpxMaxPacket = 1472;
inline constexpr std::size_t kIpxMaxData = kIpxMaxPacket - kIpxHeaderSize;
inline constexpr std::uint8_t kIpxPacketTypePep = 4;  // plain datagrams (SNMP, SAP and the like)
inline constexpr std::uint8_t kIpxPacketTypeSpx = 5;

// A node that receives this node's broadcasts; port 0 means the tunnel port.
// A peer named with a port is also reached at that port for packets to its node.
struct IpxPeer {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
    bool operator==(const IpxPeer&) const = default;
};

// The tunnel as the settings ("Access": IpxTunnel, IpxTunnelPort, IpxTunnelAddress,
// IpxNetwork, IpxPeers) describe it.
struct IpxTunnelConfig {
    bool enabled = false;
    std::uint16_t port = kIpxTunnelDefaultPort;
    std::array<std::uint8_t, 4> localAddress{};  // binds the tunnel; also this node's number
    IpxNetwork network{};
    std::vector<IpxPeer> peers;  // empty: a broadcast reaches no one (it is never an IP broadcast)
    // SPX: the wait before a packet not acknowledged is sent again, and how many
    // times in a row it is sent again before the connection fails.
    std::chrono::milliseconds spxRetransmit{250};
    int spxRetries = 12;
    bool operator==(const IpxTunnelConfig&) const = default;
};

// The first IPv4 address of an interface that is up and not loopback; false when none.
bool firstNonLoopbackIpv4(std::array<std::uint8_t, 4>& address);
// Peers as the setting writes them: IPv4 addresses, each optionally with
// ":port", separated by commas (spaces around them allowed). False, with the
// list untouched, when one of them is not such an address.
bool parseIpxPeers(std::string_view text, std::vector<IpxPeer>& peers);

// One node: the UDP socket and the thread that sorts its packets. Shared by
// the IPX sockets and SPX connections opened on it; it closes with the last.
class IpxTunnel {
public:
    class Impl;

    // Binds the tunnel's UDP socket and starts its reader.
    static IpxStatus open(const IpxTunnelConfig& config, std::shared_ptr<IpxTunnel>& tunnel);
    explicit IpxTunnel(std::unique_ptr<Impl> impl);
    IpxTunnel(const IpxTunnel&) = delete;
    IpxTunnel& operator=(const IpxTunnel&) = delete;
    ~IpxTunnel();

    const IpxTunnelConfig& config() const;
    // This node's address with socket number 0.
    IpxAddress nodeAddress() const;
    // Packets the tunnel dropped: foreign source node, bad length, not for this
    // node, no socket bound, or a socket's queue full.
    std::uint64_t droppedPackets() const;

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The process's tunnel: sockets opened without a tunnel use it. Setting a
// configuration closes the tunnel in use (sockets already open keep theirs); the
// new one is opened on first need.
void setIpxTunnelConfig(const IpxTunnelConfig& config);
const IpxTunnelConfig& ipxTunnelConfig();
// The process's tunnel, opened now if need be; null with the reason in status.
std::shared_ptr<IpxTunnel> processIpxTunnel(IpxStatus& status);

// What a bound socket number serves: datagrams, SPX connection requests, or the
// connecting side of one SPX connection.
enum class IpxEndpointKind { Datagram, SpxListener, SpxClient };
class IpxEndpoint;

// A socket number bound on a node, as IPX sockets and SPX listeners hold one:
// closing or destroying it unbinds the number (and refuses the connections a
// listener had not accepted), moving it moves the binding.
class IpxBinding {
public:
    IpxBinding();
    IpxBinding(IpxBinding&& other) noexcept;
    IpxBinding& operator=(IpxBinding&& other) noexcept;
    IpxBinding(const IpxBinding&) = delete;
    IpxBinding& operator=(const IpxBinding&) = delete;
    ~IpxBinding();

    void close();
    bool isOpen() const;
    // Network, node and socket number; all zero when not open.
    IpxAddress localAddress() const;

    // Readable (poll, QSocketNotifier) while something waits; -1 when not open.
    int noticeFd() const;
    // Has the target post `message` (wParam the notice descriptor, lParam 1)
    // when something waits, once until the next read, as an asynchronous
    // select does. False when the target cannot watch.
    bool watch(NotificationTarget& target, std::uint32_t message);
    void unwatch();
    // Waits up to `bound` for something to wait; true when it does.
    bool waitReadable(std::chrono::milliseconds bound) const;

protected:
    // Binds the socket number (0: a free one) on the tunnel (null: the process's).
    IpxStatus bind(IpxEndpointKind kind, std::uint16_t socketNumber, std::shared_ptr<IpxTunnel> tunnel);

    std::shared_ptr<IpxTunnel> m_tunnel;
    std::shared_ptr<IpxEndpoint> m_endpoint;
};

// An IPX datagram socket bound to a socket number of a node.
class IpxSocket : private IpxBinding {
public:
    struct Received {
        std::size_t length = 0;  // of the data, also when it did not fit
        IpxAddress sender;
        std::uint8_t packetType = 0;
    };
    // Free socket numbers are taken from this range, above the numbers devices
    // use from the dynamic range.
    static constexpr std::uint16_t kFirstFreeSocket = 0x5000;
    static constexpr std::uint16_t kLastFreeSocket = 0x7FFF;

    // Binds the socket number (0: a free one) on the tunnel (null: the process's).
    IpxStatus open(std::uint16_t socketNumber = 0, std::shared_ptr<IpxTunnel> tunnel = nullptr);
    using IpxBinding::close;
    using IpxBinding::isOpen;
    using IpxBinding::localAddress;
    // A notice while a packet waits.
    using IpxBinding::noticeFd;
    using IpxBinding::unwatch;
    using IpxBinding::waitReadable;
    using IpxBinding::watch;

    // One packet to an address; a destination with the broadcast node goes to
    // every configured peer (NoPeers when there is none).
    IpxStatus send(const IpxAddress& to, std::span<const std::uint8_t> data,
                   std::uint8_t packetType = kIpxPacketTypePep);
    // The same packet to `socketNumber` of every configured peer.
    IpxStatus broadcast(std::uint16_t socketNumber, std::span<const std::uint8_t> data,
                        std::uint8_t packetType = kIpxPacketTypePep);
    // The oldest waiting packet, without waiting: Ok, NothingWaiting, or TooLarge
    // (the packet is dropped; got.length tells its size).
    IpxStatus receive(std::span<std::uint8_t> buffer, Received& got);

    using Endpoint = IpxEndpoint;
};

// Waits up to `bound` for a descriptor to become readable (a notice descriptor
// of this layer); true when it is.
bool waitNotice(int fd, std::chrono::milliseconds bound);

}  // namespace snmp
