// UDP sockets as the engine's transport and the discovery sockets use them:
// one owner per descriptor, bound to an address and port, non-blocking reads
// that tell the sender and refuse what does not fit, sends to an address.
// Discovery speaks IPv4 only; the engine's sockets take IPv6 too, an IPv6
// socket bound to "::" also receiving IPv4 (its senders read as plain IPv4).
//
//   snmp::Socket socket = snmp::openUdpSocket();
//   if (!socket.valid()) return errno;
//   if (const int error = snmp::bindSocket(socket, {kAnyAddress, 0}); error != 0) return error;
//   snmp::enableBroadcast(socket);
//   snmp::sendDatagram(socket.get(), {address, port}, octets);
//   const snmp::ReadDatagram read = snmp::readDatagram(socket.get(), buffer);
//   if (read.result == snmp::ReadResult::Received) ...buffer.first(read.length), read.sender...
//   session.dataSocket = socket.release();   // or let it close on scope exit
//
// A listener that takes many datagrams at a time reads them in batches:
//   snmp::DatagramBatch batch(kRoom);
//   snmp::enableDropCount(socket);
//   if (batch.empty()) batch.fill(socket.get());
//   const snmp::ReadDatagram read = batch.take(buffer);   // as readDatagram, in arrival order
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "snmp/eintr.h"
#include "snmp/unique_fd.h"

namespace snmp {

// A socket is owned as any other descriptor.
using Socket = UniqueFd;

// Non-blocking: every reader here polls or is told of data first.
inline Socket openUdpSocket(int family = AF_INET)
{
    return Socket(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// An IPv4 address (network order, as on the wire) and a port (host order).
struct Ipv4Endpoint {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
};

inline constexpr std::array<std::uint8_t, 4> kAnyAddress{};

// An IPv4 or IPv6 address (network order) and a port (host order).
struct IpEndpoint {
    int family = AF_INET;
    std::array<std::uint8_t, 16> address{};  // IPv4: the first four octets
    std::uint16_t port = 0;

    std::span<const std::uint8_t, 4> ipv4() const { return std::span(address).first<4>(); }
};

// The address of a text in either family ("192.0.2.7", "2001:db8::7"); an
// IPv4-mapped IPv6 text ("::ffff:192.0.2.7") gives the IPv4 address. False
// when the text is neither. The port is left as it is.
bool parseIpAddress(const char* text, IpEndpoint& endpoint);
// The standard text of the address: dotted IPv4, or IPv6 as RFC 5952 writes it.
std::string addressText(const IpEndpoint& endpoint);

// The address of dotted text ("192.0.2.7"); false when the text is not one.
bool parseIpv4(const char* text, std::span<std::uint8_t, 4> address);
// The dotted text of an address.
std::string dottedIpv4(std::span<const std::uint8_t, 4> address);

// Each returns 0 or the errno of the failed call.
int bindSocket(const Socket& socket, const Ipv4Endpoint& local);
// On a socket of the endpoint's family. An IPv6 socket bound to "::" takes IPv4
// too; one bound to another address only its own family.
int bindSocket(const Socket& socket, const IpEndpoint& local);
int enableBroadcast(const Socket& socket);
int setMulticastTtl(const Socket& socket, int ttl);
// Asks the kernel to tell, with each datagram read, how many it has dropped for
// want of room in the socket's queue (see DatagramBatch::systemDrops).
int enableDropCount(const Socket& socket);
// Asks for a receive queue of `size` octets: beyond the system's limit when the
// process may (SO_RCVBUFFORCE), else as far as the limit allows. Returns the
// octets granted, as the kernel counts them for the caller (half of what it reports).
int requestReceiveBuffer(const Socket& socket, int size);
// One datagram, whole: a partial send counts as a failure (EMSGSIZE).
int sendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> octets);
// From a socket of the family given; an IPv6 socket reaches an IPv4 peer by its
// mapped address, an IPv4 socket no IPv6 peer (EAFNOSUPPORT).
int sendDatagram(int fd, int socketFamily, const IpEndpoint& to, std::span<const std::uint8_t> octets);

// The bound port, in host order; 0 when the descriptor has none.
std::uint16_t localPort(int fd);

enum class ReadResult {
    Received,  // the datagram is in the buffer
    Nothing,   // no datagram was waiting, or the read failed
    Oversize,  // a datagram larger than the buffer was read and dropped
};

struct ReadDatagram {
    ReadResult result = ReadResult::Nothing;
    std::size_t length = 0;  // of the datagram, also when it did not fit
    IpEndpoint sender;
};

// Reads one datagram without waiting. One larger than the buffer is consumed
// whole and refused, as on a message-oriented socket that cannot truncate: it
// is never read again, nor passed on cut short.
ReadDatagram readDatagram(int fd, std::span<std::uint8_t> buffer);

// Datagrams read from a socket with one call (recvmmsg) and handed out one at a
// time in arrival order, each as readDatagram would have read it. It also
// counts what the kernel dropped for want of room, as the datagrams read tell
// it (enableDropCount): a drop is seen once a datagram behind it is read.
class DatagramBatch {
public:
    static constexpr std::size_t kCapacity = 64;

    // room: the largest datagram taken; a longer one is read and refused (Oversize).
    explicit DatagramBatch(std::size_t room);
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Reads up to kCapacity datagrams without waiting; for an empty batch (what
    // was not taken is forgotten). False when none was waiting or the read failed.
    bool fill(int fd);
    bool empty() const { return m_next == m_count; }
    std::size_t waiting() const { return m_count - m_next; }
    // The oldest datagram not yet taken (Nothing when the batch is empty).
    ReadDatagram take(std::span<std::uint8_t> buffer);
    // Forgets the datagrams not taken: for a new socket, whose drops count from 0.
    void reset();
    // Datagrams the kernel dropped from the queues of the sockets read, in all.
    std::uint64_t systemDrops() const { return m_systemDrops; }

private:
    // Room for one SO_RXQ_OVFL control message.
    struct alignas(cmsghdr) ControlRoom {
        char bytes[CMSG_SPACE(sizeof(std::uint32_t))];
    };

    void countDrops(const msghdr& header);

    std::size_t m_room;
    std::vector<std::uint8_t> m_octets;  // kCapacity slots of m_room octets
    std::array<mmsghdr, kCapacity> m_headers{};
    std::array<iovec, kCapacity> m_vectors{};
    std::array<sockaddr_in6, kCapacity> m_senders{};  // room for either family
    std::array<ControlRoom, kCapacity> m_controls{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::uint32_t m_lastDropCount = 0;  // the kernel's running count (it wraps), as last read
    std::uint64_t m_systemDrops = 0;
};

}  // namespace snmp
