#include "snmp/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace snmp {
namespace {

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(endpoint.port);
    std::memcpy(&result.sin_addr, endpoint.address.data(), endpoint.address.size());
    return result;
}

Ipv4Endpoint fromSockaddr(const sockaddr_in& address)
{
    Ipv4Endpoint result;
    std::memcpy(result.address.data(), &address.sin_addr, result.address.size());
    result.port = ntohs(address.sin_port);
    return result;
}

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

int bindSocket(const Socket& socket, const Ipv4Endpoint& local)
{
    const sockaddr_in endpoint = toSockaddr(local);
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0 ? 0 : errno;
}

int enableBroadcast(const Socket& socket)
{
    return setOption(socket, SOL_SOCKET, SO_BROADCAST, 1);
}

int setMulticastTtl(const Socket& socket, int ttl)
{
    return setOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, ttl);
}

int sendDatagram(int fd, const Ipv4Endpoint& to, std::span<const std::uint8_t> octets)
{
    const sockaddr_in endpoint = toSockaddr(to);
    const ssize_t sent = retryOnEintr([&] {
        return ::sendto(fd, octets.data(), octets.size(), 0, reinterpret_cast<const sockaddr*>(&endpoint),
                        sizeof endpoint);
    });
    if (sent < 0) return errno;
    return static_cast<std::size_t>(sent) == octets.size() ? 0 : EMSGSIZE;
}

std::uint16_t localPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

ReadDatagram readDatagram(int fd, std::span<std::uint8_t> buffer)
{
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    // MSG_TRUNC makes the kernel report the datagram's full length, so one that
    // did not fit is seen; the rest of it is discarded with the read.
    const ssize_t length = retryOnEintr([&] {
        return ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
    });
    ReadDatagram read;
    if (length < 0) return read;
    read.length = static_cast<std::size_t>(length);
    read.sender = fromSockaddr(sender);
    read.result = read.length > buffer.size() ? ReadResult::Oversize : ReadResult::Received;
    return read;
}

}  // namespace snmp
