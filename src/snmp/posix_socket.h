// A socket descriptor owned by one object, and the EINTR retry for calls on it.
// Shared by the engine's UDP transport and the discovery sockets.
//
//   snmp::Socket socket = snmp::Socket::udp();
//   if (!socket.valid()) return errno;
//   ssize_t sent = snmp::retryOnEintr([&] { return ::sendto(socket.get(), ...); });
//   session.dataSocket = socket.release();   // or let it close on scope exit
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace snmp {

// Retries a system call interrupted by a signal.
template <typename Call>
auto retryOnEintr(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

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

}  // namespace snmp
