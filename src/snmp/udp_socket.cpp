/*
 * Converts between the endpoint types and the system's socket addresses, and binds, tunes, writes
 * and reads UDP sockets with the result. An IPv4 peer is held as AF_INET even on an IPv6 socket:
 * fromSockaddr and parseIpAddress fold the mapped form away, and toSockaddr puts it back when the
 * sending socket is IPv6. Binding, option setting and sending give 0 or an errno value. Datagrams
 * are read one at a time with readDatagram, or in bulk by DatagramBatch, whose fill() takes what
 * is queued and whose take() then hands it out in order. The batch also adds up the kernel's drop
 * count, which needs enableDropCount on the socket first.
 */
#include "snmp/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace snmp {
namespace {

// The address octets are already in network order and are copied as they stand; only the port
// needs swapping.
sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(endpoint.port);
    std::memcpy(&result.sin_addr, endpoint.address.data(), endpoint.address.size());
    return result;
}

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// An IPv4 sender that reached an IPv6 socket reads as the IPv4 address it is.
IpEndpoint fromSockaddr(const sockaddr_in6& storage)
{
    IpEndpoint result;
    // The storage may really hold a sockaddr_in. The family field lies at the same place in both
    // structures, so it can be read before the kind is known.
    if (storage.sin6_family == AF_INET6) {
        result.port = ntohs(storage.sin6_port);
        const auto* octets = storage.sin6_addr.s6_addr;
        if (std::memcmp(octets, kMappedPrefix, sizeof kMappedPrefix) == 0) {
            std::memcpy(result.address.data(), octets + sizeof kMappedPrefix, 4);
        } else {
            result.family = AF_INET6;
            std::memcpy(result.address.data(), octets, result.address.size());
        }
        return result;
    }
    // Copied into a real sockaddr_in rather than read through a cast pointer, which would break
    // the aliasing rules.
    sockaddr_in address{};
    std::memcpy(&address, &storage, sizeof address);
    std::memcpy(result.address.data(), &address.sin_addr, 4);
    result.port = ntohs(address.sin_port);
    return result;
}

// The endpoint as a socket of the family takes it; the length, 0 when it cannot.
socklen_t toSockaddr(const IpEndpoint& endpoint, int socketFamily, sockaddr_in6& storage)
{
    storage = {};
    if (socketFamily == AF_INET) {
        // An IPv4 socket cannot reach an IPv6 address; the 0 lets sendDatagram report EAFNOSUPPORT
        // without a system call.
        if (endpoint.family != AF_INET) return 0;
        Ipv4Endpoint ipv4;
        std::copy_n(endpoint.address.begin(), ipv4.address.size(), ipv4.address.begin());
        ipv4.port = endpoint.port;
        const sockaddr_in address = toSockaddr(ipv4);
        std::memcpy(&storage, &address, sizeof address);
        return sizeof address;
    }
    storage.sin6_family = AF_INET6;
    storage.sin6_port = htons(endpoint.port);
    if (endpoint.family == AF_INET6) {
        std::memcpy(storage.sin6_addr.s6_addr, endpoint.address.data(), endpoint.address.size());
    } else {
        // The mapped form reaches an IPv4 peer only while the socket has IPV6_V6ONLY off, which
        // bindSocket arranges for "::" alone.
        std::memcpy(storage.sin6_addr.s6_addr, kMappedPrefix, sizeof kMappedPrefix);
        std::memcpy(storage.sin6_addr.s6_addr + sizeof kMappedPrefix, endpoint.address.data(), 4);
    }
    return sizeof storage;
}

// The size handed to the kernel is that of the deduced type, so callers must pass the type the
// option expects; the ones here pass an int.
template <typename Value>
int setOption(const Socket& socket, int level, int name, Value value)
{
    return ::setsockopt(socket.get(), level, name, &value, sizeof value) == 0 ? 0 : errno;
}

}  // namespace

bool parseIpv4(const char* text, std::span<std::uint8_t, 4> address)
{
    return text != nullptr && ::inet_pton(AF_INET, text, address.data()) == 1;
}

std::string dottedIpv4(std::span<const std::uint8_t, 4> address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, address.data(), text, sizeof text);
    return text;
}

// Leaves the port alone, and on failure the whole endpoint.
bool parseIpAddress(const char* text, IpEndpoint& endpoint)
{
    if (text == nullptr) return false;
    std::array<std::uint8_t, 16> octets{};
    if (::inet_pton(AF_INET, text, octets.data()) == 1) {
        endpoint.family = AF_INET;
    } else if (::inet_pton(AF_INET6, text, octets.data()) == 1) {
        endpoint.family = AF_INET6;
        if (std::memcmp(octets.data(), kMappedPrefix, sizeof kMappedPrefix) == 0) {
            endpoint.family = AF_INET;
            std::memmove(octets.data(), octets.data() + sizeof kMappedPrefix, 4);
            std::fill(octets.begin() + 4, octets.end(), 0);
        }
    } else {
        return false;
    }
    endpoint.address = octets;
    return true;
}

std::string addressText(const IpEndpoint& endpoint)
{
    // IPv4 by hand: every trap's sender becomes text, and inet_ntop goes through sprintf.
    if (endpoint.family == AF_INET) {
        std::array<char, 16> dotted;
        char* out = dotted.data();
        for (std::size_t i = 0; i < 4; ++i) {
            if (i != 0) *out++ = '.';
            const unsigned octet = endpoint.address[i];
            if (octet >= 100) *out++ = static_cast<char>('0' + octet / 100);
            // Tests the whole octet, not the tens digit, so an inner zero is kept: 205 gives '2',
            // '0', '5', while 7 skips both lines and gives just '7'.
            if (octet >= 10) *out++ = static_cast<char>('0' + octet / 10 % 10);
            *out++ = static_cast<char>('0' + octet % 10);
        }
        return {dotted.data(), out};
    }
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(endpoint.family, endpoint.address.data(), text, sizeof text);
    return text;
}

int bindSocket(const Socket& socket, const IpEndpoint& local)
{
    if (local.family == AF_INET6) {
        // "::" takes both families; any other address only its own. Set either
        // way, as the system's default (net.ipv6.bindv6only) may be either.
        constexpr std::array<std::uint8_t, 16> kAny{};
        const int v6Only = local.address == kAny ? 0 : 1;
        // Must come before bind: Linux refuses to change this option on a socket that is already
        // bound.
        if (const int error = setOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, v6Only); error != 0) return error;
    }
    sockaddr_in6 storage{};
    const socklen_t length = toSockaddr(local, local.family, storage);
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : errno;
}

int bindSocket(const Socket& socket, const Ipv4Endpoint& local)
{
    const sockaddr_in endpoint = toSockaddr(local);
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0 ? 0 : errno;
}

// Without this option, sending to a broadcast address fails with EACCES.
int enableBroadcast(const Socket& socket)
{
    return setOption(socket, SOL_SOCKET, SO_BROADCAST, 1);
}

int setMulticastTtl(const Socket& socket, int ttl)
{
    return setOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, ttl);
}

// The kernel then attaches its drop count to received messages as control data, which
// DatagramBatch::countDrops picks up; readDatagram has no room for control data and does not see
// it.
int enableDropCount(const Socket& socket)
{
    return setOption(socket, SOL_SOCKET, SO_RXQ_OVFL, 1);
}

// Gives the size actually granted, or 0 if it cannot be read. SO_RCVBUF is capped silently at the
// system's limit, so only reading it back shows the outcome: with a limit of 200000, asking for
// 1000000 reports 400000 and returns 200000.
int requestReceiveBuffer(const Socket& socket, int size)
{
    // SO_RCVBUFFORCE needs CAP_NET_ADMIN; without it the limit applies.
    if (setOption(socket, SOL_SOCKET, SO_RCVBUFFORCE, size) != 0) setOption(socket, SOL_SOCKET, SO_RCVBUF, size);
    int reported = 0;
    socklen_t length = sizeof reported;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &reported, &length) != 0) return 0;
    // The kernel doubles the size asked for its bookkeeping and reports the double.
    return reported / 2;
}

// The descriptor must be an IPv4 socket. The family is not set here, so this relies on a new
// IpEndpoint being AF_INET.
int sendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> octets)
{
    IpEndpoint endpoint;
    std::copy(to.address.begin(), to.address.end(), endpoint.address.begin());
    endpoint.port = to.port;
    return sendDatagram(fd, AF_INET, endpoint, octets);
}

int sendDatagram(int fd, int socketFamily, const IpEndpoint& to, std::span<const std::uint8_t> octets)
{
    sockaddr_in6 storage{};
    const socklen_t length = toSockaddr(to, socketFamily, storage);
    if (length == 0) return EAFNOSUPPORT;
    const ssize_t sent = retryOnEintr([&] {
        return ::sendto(fd, octets.data(), octets.size(), 0, reinterpret_cast<const sockaddr*>(&storage), length);
    });
    if (sent < 0) return errno;
    return static_cast<std::size_t>(sent) == octets.size() ? 0 : EMSGSIZE;
}

// Tells which port the system chose after a bind to port 0; 0 if the socket has no port yet or the
// query fails.
std::uint16_t localPort(int fd)
{
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return fromSockaddr(local).port;
}

ReadDatagram readDatagram(int fd, std::span<std::uint8_t> buffer)
{
    sockaddr_in6 sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC makes the kernel report the datagram's full length, so one that
    // did not fit is seen; the rest of it is discarded with the read.
    const ssize_t length = retryOnEintr([&] {
        return ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
    });
    ReadDatagram read;
    // An empty queue and a failed read both give the default ReadDatagram. A datagram of zero
    // octets is not among them: it goes on as Received with length 0.
    if (length < 0) return read;
    read.length = static_cast<std::size_t>(length);
    read.sender = fromSockaddr(sender);
    read.result = read.length > buffer.size() ? ReadResult::Oversize : ReadResult::Received;
    return read;
}

// One block holds all the slots; slot i starts at i * room.
DatagramBatch::DatagramBatch(std::size_t room) : m_room(room), m_octets(kCapacity * room) {}

bool DatagramBatch::fill(int fd)
{
    // Discards whatever was not yet taken, and leaves the batch empty if the read below fails.
    m_count = m_next = 0;
    for (std::size_t i = 0; i < kCapacity; ++i) {
        m_vectors[i] = {m_octets.data() + i * m_room, m_room};
        msghdr& header = m_headers[i].msg_hdr;
        // The kernel overwrites the name and control lengths and the flags on each read, so
        // headers are rebuilt every time; a leftover shorter length would cut off the next sender
        // or drop count.
        header = {};
        header.msg_name = &m_senders[i];
        header.msg_namelen = sizeof m_senders[i];
        header.msg_iov = &m_vectors[i];
        header.msg_iovlen = 1;
        header.msg_control = m_controls[i].bytes;
        header.msg_controllen = sizeof m_controls[i].bytes;
        m_headers[i].msg_len = 0;
    }
    // MSG_TRUNC: each msg_len is the datagram's full length, so one that did not
    // fit is seen and refused rather than passed on cut short.
    const int read = retryOnEintr([&] {
        return ::recvmmsg(fd, m_headers.data(), static_cast<unsigned>(kCapacity), MSG_DONTWAIT | MSG_TRUNC, nullptr);
    });
    if (read <= 0) return false;
    m_count = static_cast<std::size_t>(read);
    for (std::size_t i = 0; i < m_count; ++i) countDrops(m_headers[i].msg_hdr);
    return true;
}

void DatagramBatch::countDrops(const msghdr& header)
{
    for (const cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr;
         control = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(control))) {
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SO_RXQ_OVFL) continue;
        // Copied out because control data need not be aligned for a 32-bit read. The unsigned
        // difference survives a wrap of the counter: from 4294967294 to 3 is 5 more drops.
        std::uint32_t count = 0;
        std::memcpy(&count, CMSG_DATA(control), sizeof count);
        // A running count of the socket's drops: what it grew by since the last one read.
        m_systemDrops += static_cast<std::uint32_t>(count - m_lastDropCount);
        m_lastDropCount = count;
    }
}

ReadDatagram DatagramBatch::take(std::span<std::uint8_t> buffer)
{
    ReadDatagram read;
    if (empty()) return read;
    // The message is used up even if it turns out oversize, so one that does not fit cannot hold
    // up those behind it.
    const std::size_t index = m_next++;
    const mmsghdr& message = m_headers[index];
    read.length = message.msg_len;
    read.sender = fromSockaddr(m_senders[index]);
    // Both limits matter. With a room of 1500, a datagram of 2000 was cut by the kernel; a buffer
    // of 4096 would pass the first test, and the copy would run on into the next slot.
    if (read.length > buffer.size() || read.length > m_room) {
        read.result = ReadResult::Oversize;
        return read;
    }
    std::memcpy(buffer.data(), m_octets.data() + index * m_room, read.length);
    read.result = ReadResult::Received;
    return read;
}

// Needed when the batch moves to another socket, whose drop count starts again from zero: with 40
// remembered, a new count of 2 would wrap to over four thousand million drops. The total in
// m_systemDrops is kept.
void DatagramBatch::reset()
{
    m_count = m_next = 0;
    m_lastDropCount = 0;
}

}  // namespace snmp
