// A UDP socket on 127.0.0.1 standing for an agent or a trap sender, and a
// loopback port that was free a moment ago.
//
//   LoopbackPeer agent;                       // any free port
//   ASSERT_TRUE(agent.sendTo(port, octets));  // text or std::vector<std::uint8_t>
//   const auto request = agent.receive<std::vector<std::uint8_t>>(senderPort);
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snmp::test {

class LoopbackPeer {
public:
    static constexpr int kReceiveBoundMs = 5000;

    // Bound to the given port, or to one the system picks for 0.
    explicit LoopbackPeer(std::uint16_t port = 0) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local = loopback(port);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;
    ~LoopbackPeer()
    {
        if (m_fd >= 0) ::close(m_fd);
    }

    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static std::uint16_t localPort(int fd)
    {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
        return ntohs(local.sin_port);
    }

    int fd() const { return m_fd; }
    bool bound() const { return m_bound; }
    std::uint16_t port() const { return localPort(m_fd); }

    // Whether the whole datagram went out.
    bool sendTo(std::uint16_t port, std::string_view text) const { return sendTo(port, text.data(), text.size()); }
    bool sendTo(std::uint16_t port, const std::vector<std::uint8_t>& octets) const
    {
        return sendTo(port, octets.data(), octets.size());
    }

    // One datagram, waiting at most `boundMs` (0: only one already waiting);
    // empty when none came. The sender's port goes to `senderPort`.
    template <typename Octets = std::string>
    Octets receive(std::uint16_t& senderPort, int boundMs = kReceiveBoundMs) const
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, boundMs) != 1) return {};
        Octets octets(2048, {});
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t got =
            ::recvfrom(m_fd, octets.data(), octets.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (got < 0) return {};
        octets.resize(static_cast<std::size_t>(got));
        senderPort = ntohs(sender.sin_port);
        return octets;
    }

    // Reads away the datagrams already waiting; how many there were.
    int discardWaiting() const
    {
        int count = 0;
        char buffer[2048];
        while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++count;
        return count;
    }

private:
    bool sendTo(std::uint16_t port, const void* data, std::size_t size) const
    {
        const sockaddr_in to = loopback(port);
        return ::sendto(m_fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(size);
    }

    int m_fd;
    bool m_bound = false;
};

// A loopback port nobody holds at the moment: bound once, then released.
inline std::uint16_t freePort()
{
    const LoopbackPeer probe;
    return probe.port();
}

}  // namespace snmp::test
