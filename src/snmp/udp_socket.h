// UDP/IPv4 sockets as the engine's transport and the discovery sockets use them:
// one owner per descriptor, bound to an address and port, non-blocking reads
// that tell the sender and refuse what does not fit, sends to an address.
//
//   snmp::Socket socket = snmp::Socket::udp();
//   if (!socket.valid()) return errno;
//   if (const int error = snmp::bindSocket(socket, {kAnyAddress, 0}); error != 0) return error;
//   snmp::enableBroadcast(socket);
//   snmp::sendDatagram(socket.get(), {address, port}, octets);
//   const snmp::ReadDatagram read = snmp::readDatagram(socket.get(), buffer);
//   if (read.result == snmp::ReadResult::Received) ...buffer.first(read.length), read.sender...
//   session.dataSocket = socket.release();   // or let it close on scope exit
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "snmp/eintr.h"

namespace snmp {

// Owns one socket descriptor until it is released to another owner.
class Socket {
public:
    static constexpr int kNone = -1;

    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket&& other) noexcept : m_fd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept
    {
        Socket(std::move(other)).swap(*this);
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        // Don't retry close on EINTR: the descriptor is released either way on
        // Linux, and a retry could close one another thread just opened.
        if (m_fd != kNone) ::close(m_fd);
    }

    // Non-blocking: every reader here polls or is told of data first.
    static Socket udp() { return Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

    bool valid() const { return m_fd != kNone; }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, kNone); }
    void swap(Socket& other) noexcept { std::swap(m_fd, other.m_fd); }

private:
    int m_fd = kNone;
};

// An IPv4 address (network order, as on the wire) and a port (host order).
struct Ipv4Endpoint {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
};

inline constexpr std::array<std::uint8_t, 4> kAnyAddress{};

// The address of dotted text ("192.0.2.7"); false when the text is not one.
bool parseIpv4(const char* text, std::span<std::uint8_t, 4> address);
// The dotted text of an address.
std::string dottedIpv4(std::span<const std::uint8_t, 4> address);

// Each returns 0 or the errno of the failed call.
int bindSocket(const Socket& socket, const Ipv4Endpoint& local);
int enableBroadcast(const Socket& socket);
int setMulticastTtl(const Socket& socket, int ttl);
// One datagram, whole: a partial send counts as a failure (EMSGSIZE).
int sendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> octets);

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
    Ipv4Endpoint sender;
};

// Reads one datagram without waiting. One larger than the buffer is consumed
// whole and refused, as on a message-oriented socket that cannot truncate: it
// is never read again, nor passed on cut short.
ReadDatagram readDatagram(int fd, std::span<std::uint8_t> buffer);

}  // namespace snmp
