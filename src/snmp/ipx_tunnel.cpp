// The tunnel's node: its UDP socket, the reader thread, the sorting of packets
// to sockets, and the process's own tunnel.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include "snmp/big_endian.h"
#include "snmp/eintr.h"
#include "snmp/ipx_tunnel_impl.h"

namespace snmp {
namespace {

// Offsets into the 30-octet header. Each address takes 12 octets, so the destination fills 6 to 17
// and the source 18 to 29, and the data follows at 30.
constexpr std::size_t kDestinationAt = 6;
constexpr std::size_t kSourceAt = 18;
// Written to the checksum field of outgoing packets; handleDatagram does not look at that field.
constexpr std::uint16_t kNoChecksum = 0xFFFF;

}  // namespace

// ---- Notices -----------------------------------------------------------------------------

IpxNotice::IpxNotice() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

// m_signalled mirrors the eventfd, so only a change costs a system call and the counter goes no
// higher than one. Nothing is locked here: the callers in this layer hold the tunnel's mutex,
// which keeps the flag in step with the queue.
void IpxNotice::set(bool wanted)
{
    if (!m_fd.valid() || wanted == m_signalled) return;
    if (wanted) {
        const std::uint64_t one = 1;
        // A failed write leaves the flag false, so the next set(true) tries again.
        m_signalled = retryOnEintr([&] { return ::write(m_fd.get(), &one, sizeof one); }) == sizeof one;
    } else {
        std::uint64_t count = 0;
        // One read takes the whole count and resets it to zero, after which the descriptor is no
        // longer readable.
        retryOnEintr([&] { return ::read(m_fd.get(), &count, sizeof count); });
        m_signalled = false;
    }
}

// A notice has one target at a time, so an earlier watch is ended first. The target is remembered
// by address only after it has agreed to watch, and it must live until unwatch.
bool IpxNotice::watch(NotificationTarget& target, std::uint32_t message)
{
    unwatch();
    if (!m_fd.valid() || !target.watchSocket(m_fd.get(), message)) return false;
    m_target = &target;
    return true;
}

void IpxNotice::unwatch()
{
    if (m_target != nullptr) m_target->unwatchSocket(m_fd.get());
    m_target = nullptr;
}

void IpxNotice::afterRead() const
{
    if (m_target != nullptr) m_target->socketRead(m_fd.get());
}

// A bound of zero only looks, without waiting. A closed binding passes -1 and gets false at once,
// as do a timeout and a failed poll once they are known.
bool waitNotice(int fd, std::chrono::milliseconds bound)
{
    if (fd < 0) return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready = retryOnEintr([&] { return ::poll(&watched, 1, static_cast<int>(bound.count())); });
    return ready > 0 && (watched.revents & POLLIN) != 0;
}

const char* ipxStatusName(IpxStatus status)
{
    switch (status) {
    case IpxStatus::Ok: return "ok";
    case IpxStatus::NotConfigured: return "IPX tunnel not configured";
    case IpxStatus::TunnelUnavailable: return "IPX tunnel port unavailable";
    case IpxStatus::SocketInUse: return "IPX socket in use";
    case IpxStatus::NoFreeSocket: return "no free IPX socket";
    case IpxStatus::NotOpen: return "not open";
    case IpxStatus::Unreachable: return "IPX node unreachable";
    case IpxStatus::NoPeers: return "no IPX peers configured";
    case IpxStatus::TooLarge: return "packet too large";
    case IpxStatus::SendFailed: return "send failed";
    case IpxStatus::NothingWaiting: return "nothing waiting";
    case IpxStatus::Refused: return "connection refused";
    case IpxStatus::TimedOut: return "timed out";
    case IpxStatus::Closed: return "connection closed";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status is left out.
    return "unknown";
}

// ---- Settings helpers --------------------------------------------------------------------

bool firstNonLoopbackIpv4(std::array<std::uint8_t, 4>& address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is checked before
        // the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        // sin_addr is in network byte order already, so the four octets copy over in the order
        // they are written in dotted form.
        std::memcpy(address.data(), &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, 4);
        found = true;
    }
    ::freeifaddrs(list);
    return found;
}

// Works through the text one comma at a time and collects into a local list, which replaces the
// caller's only when every item has parsed. An empty text therefore succeeds and gives an empty
// list.
bool parseIpxPeers(std::string_view text, std::vector<IpxPeer>& peers)
{
    std::vector<IpxPeer> parsed;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // Empty items are skipped, so a doubled or trailing comma is no error.
        if (item.empty()) continue;

        IpxPeer peer;
        const std::size_t colon = item.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view digits = item.substr(colon + 1);
            // Five digits at most keep the sum at 99999 or below, so it cannot overflow before the
            // range check. For example, 40213 passes, while 70000 is read in full and then
            // refused.
            if (digits.empty() || digits.size() > 5) return false;
            unsigned port = 0;
            for (const char c : digits) {
                if (c < '0' || c > '9') return false;
                port = port * 10 + static_cast<unsigned>(c - '0');
            }
            // Port 0 is refused because in an IpxPeer it stands for the tunnel port; leaving out
            // the colon is the way to ask for that.
            if (port == 0 || port > 65535) return false;
            peer.port = static_cast<std::uint16_t>(port);
            item = item.substr(0, colon);
        }
        if (!parseIpv4(std::string(item).c_str(), peer.address)) return false;
        parsed.push_back(peer);
    }
    peers = std::move(parsed);
    return true;
}

// ---- The node ----------------------------------------------------------------------------

IpxTunnel::Impl::Impl(const IpxTunnelConfig& config, Socket udp)
    : m_config(config), m_node{config.network, ipxNodeOfIpv4(config.localAddress), 0}, m_udp(std::move(udp))
{
}

// Without a started reader there is nothing to stop. Otherwise m_stop is set before the wake: if
// the reader clears that wake as an ordinary one, its loop condition still sees the stop.
IpxTunnel::Impl::~Impl()
{
    if (!m_reader.joinable()) return;
    m_stop = true;
    {
        const std::lock_guard lock(m_mutex);
        wake();
    }
    // The lock is released by now because the reader takes the mutex in its loop; joining while
    // holding it could wait forever.
    m_reader.join();
}

bool IpxTunnel::Impl::start()
{
    // Without a wake descriptor a reader blocked in poll could not be told to stop, so none is
    // started.
    if (!m_wake.valid()) return false;
    try {
        m_reader = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void IpxTunnel::Impl::wake()
{
    m_wake.set(true);
}

// Each round works out how long SPX can wait, polls without holding the mutex so that owners can
// go on sending and receiving, then handles the wake, the datagrams and the timers in that order.
// A wake ends the poll early, and the next round computes the wait afresh.
void IpxTunnel::Impl::run()
{
    while (!m_stop) {
        // With -1, poll waits until a descriptor is ready; this stays when SPX has no wait to
        // report.
        int timeoutMs = -1;
        {
            const std::lock_guard lock(m_mutex);
            const IpxClock::duration wait = spxNextWait(IpxClock::now());
            if (wait != IpxClock::duration::max()) {
                // Rounded up, since rounding down would turn 0.4 ms into 0 and spin until the time
                // came. A wait already overdue is raised to zero because poll takes a negative
                // timeout as endless: 2.3 ms becomes 3, and -5 ms becomes 0.
                timeoutMs = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, IpxClock::duration::zero())).count());
            }
        }
        pollfd watched[2] = {{m_udp.get(), POLLIN, 0}, {m_wake.fd(), POLLIN, 0}};
        retryOnEintr([&] { return ::poll(watched, 2, timeoutMs); });
        if (m_stop) break;
        if ((watched[1].revents & POLLIN) != 0) {
            const std::lock_guard lock(m_mutex);
            m_wake.set(false);
        }
        if ((watched[0].revents & POLLIN) != 0) readDatagrams();
        const std::lock_guard lock(m_mutex);
        // Runs in every round that is not stopping, whatever ended the poll, so steady traffic
        // does not hold timers back until a quiet moment.
        spxTimers(IpxClock::now());
    }
}

// Reads until nothing is left. The mutex is taken anew for each datagram, not for the whole run,
// so owners can get in between during a burst.
void IpxTunnel::Impl::readDatagrams()
{
    std::array<std::uint8_t, kIpxMaxPacket> buffer{};
    for (;;) {
        const ReadDatagram read = readDatagram(m_udp.get(), buffer);
        if (read.result == ReadResult::Nothing) return;
        if (read.result == ReadResult::Oversize) {
            ++m_dropped;
            continue;
        }
        // The tunnel's socket is IPv4 only.
        if (read.sender.family != AF_INET) {
            ++m_dropped;
            continue;
        }
        Ipv4Endpoint sender{{}, read.sender.port};
        std::ranges::copy(read.sender.ipv4(), sender.address.begin());
        const std::lock_guard lock(m_mutex);
        handleDatagram(std::span(buffer).first(read.length), sender);
    }
}

// Runs with the mutex held by readDatagrams. The lengths are checked before any address is read,
// and the addresses before the packet is sorted; a packet failing a check is counted and dropped
// without an answer.
void IpxTunnel::Impl::handleDatagram(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& sender)
{
    // Only as far as the header's length reaches: trailing octets are padding.
    if (datagram.size() < kIpxHeaderSize) {
        ++m_dropped;
        return;
    }
    const std::uint16_t length = readBe16(datagram, 2);
    // The length field counts the header as well. In a datagram of 60 octets, a length of 42
    // leaves 12 octets of data and ignores the last 18, while 61 is dropped.
    if (length < kIpxHeaderSize || length > datagram.size()) {
        ++m_dropped;
        return;
    }
    const std::span packet = datagram.first(length);
    const IpxAddress destination = IpxAddress::fromOctets(packet.subspan<kDestinationAt, kIpxAddressSize>());
    const IpxAddress source = IpxAddress::fromOctets(packet.subspan<kSourceAt, kIpxAddressSize>());
    const bool ourNetwork = destination.network == m_node.network || destination.network == IpxNetwork{};
    const bool ourNode = destination.node == m_node.node || destination.node == kIpxBroadcastNode;
    if (source.node != ipxNodeOfIpv4(sender.address) || !ourNetwork || !ourNode) {
        ++m_dropped;
        return;
    }
    const std::uint8_t packetType = packet[5];
    // A packet of the SPX type that is too short for the SPX header is treated like any other
    // datagram below.
    if (packetType == kIpxPacketTypeSpx && packet.size() >= kIpxHeaderSize + kSpxHeaderSize) {
        handleSpx(source, destination, packet);
        return;
    }
    const auto found = m_endpoints.find(destination.socket);
    // A full queue drops the newcomer and keeps the older packets, which bounds the memory an
    // owner that does not read can tie up.
    if (found == m_endpoints.end() || found->second->kind != IpxSocket::Endpoint::Kind::Datagram ||
        found->second->queue.size() >= IpxSocket::Endpoint::kQueueLimit) {
        ++m_dropped;
        return;
    }
    IpxSocket::Endpoint& endpoint = *found->second;
    const std::span data = packet.subspan(kIpxHeaderSize);
    endpoint.queue.push_back({source, packetType, {data.begin(), data.end()}});
    endpoint.notice.set(true);
}

// The caller holds the mutex. The endpoint argument is set only on Ok, so a failure leaves it as
// it was.
IpxStatus IpxTunnel::Impl::bind(IpxSocket::Endpoint::Kind kind, std::uint16_t number,
                                std::shared_ptr<IpxSocket::Endpoint>& endpoint)
{
    if (number == 0) {
        constexpr int kRange = IpxSocket::kLastFreeSocket - IpxSocket::kFirstFreeSocket + 1;
        // The search resumes after the last number tried and wraps from 0x7FFF to 0x5000, so a
        // number just released is not handed out at once while others are free. It ends after
        // 12288 tries, one for each number in the range.
        for (int tried = 0; tried < kRange && number == 0; ++tried) {
            const std::uint16_t candidate = m_nextFreeSocket;
            m_nextFreeSocket = candidate == IpxSocket::kLastFreeSocket ? IpxSocket::kFirstFreeSocket
                                                                       : static_cast<std::uint16_t>(candidate + 1);
            if (!m_endpoints.contains(candidate)) number = candidate;
        }
        if (number == 0) return IpxStatus::NoFreeSocket;
    } else if (m_endpoints.contains(number)) {
        return IpxStatus::SocketInUse;
    }
    auto made = std::make_shared<IpxSocket::Endpoint>(kind, number);
    // Checked before the table is touched, so an endpoint that could not signal arrivals is not
    // entered.
    if (!made->notice.valid()) return IpxStatus::NoFreeSocket;
    m_endpoints.emplace(number, made);
    endpoint = std::move(made);
    return IpxStatus::Ok;
}

// The caller holds the mutex and its own share of the endpoint, so the reference stays good after
// the table drops its share. The bound flag makes a second call do nothing.
void IpxTunnel::Impl::unbind(IpxSocket::Endpoint& endpoint)
{
    if (!endpoint.bound) return;
    endpoint.bound = false;
    spxCloseBacklog(endpoint);
    const auto found = m_endpoints.find(endpoint.number);
    // The pointer is compared as well as the number, so an entry that belongs to another endpoint
    // is left alone.
    if (found != m_endpoints.end() && found->second.get() == &endpoint) m_endpoints.erase(found);
    endpoint.queue.clear();
    endpoint.notice.set(false);
}

// Returns 0 or an error number. The tunnel port is used unless a configured peer with this address
// names its own: with port 213 and a peer at 40213, the packet goes to 40213. If several entries
// match, the last one with a port wins.
int IpxTunnel::Impl::sendToNode(const IpxNode& node, std::span<const std::uint8_t> packet)
{
    const auto ipv4 = ipv4OfIpxNode(node);
    if (!ipv4) return EHOSTUNREACH;
    Ipv4Endpoint to{*ipv4, m_config.port};
    for (const IpxPeer& peer : m_config.peers) {
        if (peer.address == *ipv4 && peer.port != 0) to.port = peer.port;
    }
    return sendDatagram(m_udp.get(), to, packet);
}

IpxStatus IpxTunnel::Impl::sendPacket(std::uint16_t fromSocket, const IpxAddress& to, std::uint8_t packetType,
                                      std::span<const std::uint8_t> data)
{
    // The limit is 1472 - 30 = 1442 octets, which also keeps the total within the 16-bit length
    // field.
    if (data.size() > kIpxMaxData) return IpxStatus::TooLarge;
    // The vector starts zeroed, so octet 4, which is not written below, goes out as zero.
    std::vector<std::uint8_t> packet(kIpxHeaderSize + data.size());
    writeBe16(packet, 0, kNoChecksum);
    writeBe16(packet, 2, static_cast<std::uint16_t>(packet.size()));
    packet[5] = packetType;
    IpxAddress destination = to;
    if (destination.network == IpxNetwork{}) destination.network = m_node.network;
    const auto destinationOctets = destination.octets();
    std::copy(destinationOctets.begin(), destinationOctets.end(), packet.begin() + kDestinationAt);
    IpxAddress source = m_node;
    source.socket = fromSocket;
    const auto sourceOctets = source.octets();
    std::copy(sourceOctets.begin(), sourceOctets.end(), packet.begin() + kSourceAt);
    std::copy(data.begin(), data.end(), packet.begin() + kIpxHeaderSize);

    if (to.node != kIpxBroadcastNode) {
        // Checked here to report Unreachable, since a failure from sendToNode comes back as
        // SendFailed.
        if (!ipv4OfIpxNode(to.node)) return IpxStatus::Unreachable;
        return sendToNode(to.node, packet) == 0 ? IpxStatus::Ok : IpxStatus::SendFailed;
    }
    if (m_config.peers.empty()) return IpxStatus::NoPeers;
    bool allSent = true;
    for (const IpxPeer& peer : m_config.peers) {
        const Ipv4Endpoint endpoint{peer.address, peer.port != 0 ? peer.port : m_config.port};
        // The send stands to the left of &&, so it still runs for the remaining peers after one
        // has failed; the other way round, the first failure would end the sending.
        allSent = sendDatagram(m_udp.get(), endpoint, packet) == 0 && allSent;
    }
    return allSent ? IpxStatus::Ok : IpxStatus::SendFailed;
}

// ---- The tunnel as its owners see it -----------------------------------------------------

IpxStatus IpxTunnel::open(const IpxTunnelConfig& config, std::shared_ptr<IpxTunnel>& tunnel)
{
    if (config.localAddress == std::array<std::uint8_t, 4>{}) return IpxStatus::NotConfigured;
    Socket udp = openUdpSocket();
    // No SO_REUSEADDR: a second node on the same address and port must fail.
    if (!udp.valid() || bindSocket(udp, {config.localAddress, config.port}) != 0) {
        return IpxStatus::TunnelUnavailable;
    }
    // The Impl takes over the bound socket before its reader starts, and the caller's pointer is
    // set only once the reader is running.
    auto impl = std::make_unique<Impl>(config, std::move(udp));
    if (!impl->start()) return IpxStatus::TunnelUnavailable;
    tunnel = std::make_shared<IpxTunnel>(std::move(impl));
    return IpxStatus::Ok;
}

IpxTunnel::IpxTunnel(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl
// type.
IpxTunnel::~IpxTunnel() = default;

const IpxTunnelConfig& IpxTunnel::config() const
{
    return m_impl->config();
}

IpxAddress IpxTunnel::nodeAddress() const
{
    return m_impl->nodeAddress();
}

std::uint64_t IpxTunnel::droppedPackets() const
{
    return m_impl->dropped();
}

namespace {

struct ProcessTunnel {
    std::mutex mutex;
    IpxTunnelConfig config;
    std::shared_ptr<IpxTunnel> tunnel;
};

ProcessTunnel& processTunnel()
{
    static ProcessTunnel state;
    return state;
}

}  // namespace

void setIpxTunnelConfig(const IpxTunnelConfig& config)
{
    ProcessTunnel& state = processTunnel();
    // Declared outside the block so that the old tunnel is released after the mutex. Dropping the
    // last reference joins its reader thread, and callers of processIpxTunnel should not have to
    // wait for that.
    std::shared_ptr<IpxTunnel> previous;
    {
        const std::lock_guard lock(state.mutex);
        state.config = config;
        previous = std::move(state.tunnel);
    }
}

const IpxTunnelConfig& ipxTunnelConfig()
{
    return processTunnel().config;
}

std::shared_ptr<IpxTunnel> processIpxTunnel(IpxStatus& status)
{
    ProcessTunnel& state = processTunnel();
    // Held through the open, so two threads that need the tunnel at the same moment get the same
    // one and do not compete for the port.
    const std::lock_guard lock(state.mutex);
    if (!state.config.enabled) {
        status = IpxStatus::NotConfigured;
        return nullptr;
    }
    if (!state.tunnel) {
        // After a failure state.tunnel is still null, so the next call tries again.
        status = IpxTunnel::open(state.config, state.tunnel);
        if (status != IpxStatus::Ok) return nullptr;
    }
    status = IpxStatus::Ok;
    // The caller gets its own share, which keeps the tunnel alive after setIpxTunnelConfig has let
    // go of it.
    return state.tunnel;
}

}  // namespace snmp
