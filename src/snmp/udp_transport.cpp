// The UDP/IPv4 transport: requests go out from a data socket bound to an
// ephemeral port, traps arrive on a second socket bound to the trap port.
// Both sockets are non-blocking; arrival is announced through the session's
// notification target, and the owner reads one datagram per message.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "snmp/engine_records.h"
#include "snmp/posix_socket.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

// A stale answer is read into this much room and dropped.
constexpr std::size_t kStaleDatagramLimit = 1000;

SnmpUdpSettings& udpSettings()
{
    static SnmpUdpSettings settings;
    return settings;
}

sockaddr_in ipv4Endpoint(const std::uint8_t (&address)[4], std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    std::memcpy(&endpoint.sin_addr, address, sizeof address);
    return endpoint;
}

bool bindTo(const Socket& socket, const sockaddr_in& endpoint)
{
    return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0;
}

// A session without a target polls Receive itself; one with a target must get
// its notifications, or arriving data would go unnoticed.
bool notifyOnRead(const SessionRecord& session, const Socket& socket)
{
    return session.window == nullptr || session.window->watchSocket(socket.get(), session.message);
}

// Stops notifications first: a descriptor number reused later must not
// inherit this socket's watch.
void closeSessionSocket(const SessionRecord& session, int& fd)
{
    if (fd == kNoSocket) return;
    if (session.window != nullptr) session.window->unwatchSocket(fd);
    Socket owned(std::exchange(fd, kNoSocket));
}

// Asks for a large receive queue so that a burst of traps waits instead of
// being dropped. Root may exceed the system limit (SO_RCVBUFFORCE); anyone
// else gets what the limit allows. Never a reason to fail.
void requestReceiveBuffer(const Socket& socket, int size)
{
    if (::geteuid() == 0 &&
        ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0) {
        return;
    }
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Reads one datagram without waiting. A datagram larger than the room is
// consumed and counts as a failed read, as on a message-oriented socket that
// cannot truncate. Returns the length, or -1.
ssize_t readDatagram(int fd, smiBYTE* buffer, std::size_t room, sockaddr_in& sender)
{
    socklen_t senderLength = sizeof sender;
    const ssize_t length = retryOnEintr([&] {
        return ::recvfrom(fd, buffer, room, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                          &senderLength);
    });
    if (length < 0 || static_cast<std::size_t>(length) > room) return -1;
    return length;
}

// Reads one datagram of a session's socket, then tells the session's target:
// as with an asynchronous select, the socket is announced again only after
// its owner has read from it, whether or not the read found data.
ssize_t readSessionSocket(const SessionRecord& session, int fd, smiBYTE* buffer, std::size_t room,
                          sockaddr_in& sender)
{
    const ssize_t length = readDatagram(fd, buffer, room, sender);
    if (session.window != nullptr) session.window->socketRead(fd);
    return length;
}

void setIpv4(EntityRecord& entity, const void* address)
{
    entity.transport = TransportKind::Udp;
    std::memcpy(entity.ipv4, address, sizeof entity.ipv4);
}

smiUINT32 startup() { return SNMPAPI_SUCCESS; }
smiUINT32 cleanup() { return SNMPAPI_SUCCESS; }

smiUINT32 openSession(SessionRecord& session)
{
    if (session.udpOpen) return SNMPAPI_SUCCESS;
    const smiUINT32 ready = startup();
    if (ready != SNMPAPI_SUCCESS) return ready;

    Socket socket = Socket::udp();
    constexpr std::uint8_t kAnyAddress[4] = {};
    if (!socket.valid() || !bindTo(socket, ipv4Endpoint(kAnyAddress, 0)) || !notifyOnRead(session, socket)) {
        return SNMPAPI_TL_NOT_INITIALIZED;
    }
    session.dataSocket = socket.release();
    session.trapSocket = kNoSocket;
    session.udpOpen = true;
    return SNMPAPI_SUCCESS;
}

smiUINT32 closeSession(SessionRecord& session)
{
    closeSessionSocket(session, session.dataSocket);
    closeSessionSocket(session, session.trapSocket);
    session.udpOpen = false;
    return SNMPAPI_SUCCESS;
}

smiUINT32 sendMessage(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message)
{
    const smiUINT32 opened = openSession(session);
    if (opened != SNMPAPI_SUCCESS) return opened;

    // A late answer to an earlier request must not pass for the answer to this one.
    smiBYTE stale[kStaleDatagramLimit];
    sockaddr_in ignored{};
    readSessionSocket(session, session.dataSocket, stale, sizeof stale, ignored);

    const sockaddr_in endpoint = ipv4Endpoint(destination.ipv4, udpSettings().requestPort);
    const ssize_t sent = retryOnEintr([&] {
        return ::sendto(session.dataSocket, message.ptr, message.len, 0, reinterpret_cast<const sockaddr*>(&endpoint),
                        sizeof endpoint);
    });
    return sent == static_cast<ssize_t>(message.len) ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

smiUINT32 receiveMessage(SessionRecord& session, EntityRecord& source, EntityRecord& destination, smiOCTETS& buffer)
{
    sockaddr_in sender{};
    ssize_t length = -1;
    if (session.dataSocket != kNoSocket) {
        length = readSessionSocket(session, session.dataSocket, buffer.ptr, buffer.len, sender);
    }
    if (length < 0 && session.trapSocket != kNoSocket) {
        length = readSessionSocket(session, session.trapSocket, buffer.ptr, buffer.len, sender);
    }
    if (length < 0) return SNMPAPI_NOOP;

    buffer.len = static_cast<smiUINT32>(length);
    setIpv4(source, &sender.sin_addr);
    constexpr std::uint8_t kNoAddress[4] = {};
    setIpv4(destination, kNoAddress);
    return SNMPAPI_SUCCESS;
}

smiUINT32 openTrapSocket(SessionRecord& session)
{
    const SnmpUdpSettings& settings = udpSettings();
    std::uint8_t address[4] = {};
    if (::inet_pton(AF_INET, settings.listenAddress.c_str(), address) != 1) return SNMPAPI_TL_NOT_AVAILABLE;

    Socket socket = Socket::udp();
    if (!socket.valid()) return SNMPAPI_TL_NOT_AVAILABLE;
    requestReceiveBuffer(socket, settings.trapReceiveBuffer);
    // No SO_REUSEADDR: a second listener on the port must fail, not share the traps.
    if (!bindTo(socket, ipv4Endpoint(address, settings.trapPort)) || !notifyOnRead(session, socket)) {
        return SNMPAPI_TL_NOT_AVAILABLE;
    }
    session.trapSocket = socket.release();
    return SNMPAPI_SUCCESS;
}

smiUINT32 listenForTraps(SessionRecord& session, smiUINT32 state)
{
    if (state != 0) {
        const smiUINT32 opened = openSession(session);
        if (opened != SNMPAPI_SUCCESS) return opened;
    }
    if (state == 1 && session.trapSocket == kNoSocket) return openTrapSocket(session);
    if (state == 0) closeSessionSocket(session, session.trapSocket);
    return SNMPAPI_SUCCESS;
}

smiUINT32 strToAddr(const char* text, EntityRecord& entity)
{
    entity.transport = TransportKind::Udp;
    if (text == nullptr) return SNMPAPI_ENTITY_UNKNOWN;

    in_addr address{};
    if (::inet_pton(AF_INET, text, &address) == 1) {
        setIpv4(entity, &address);
        return SNMPAPI_SUCCESS;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return SNMPAPI_ENTITY_UNKNOWN;
    setIpv4(entity, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
    return SNMPAPI_SUCCESS;
}

smiUINT32 addrToStr(const EntityRecord& entity, smiUINT32 size, char* buffer)
{
    constexpr std::uint8_t kNoAddress[4] = {};
    if (std::memcmp(entity.ipv4, kNoAddress, sizeof kNoAddress) == 0) return SNMPAPI_ENTITY_UNKNOWN;

    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, entity.ipv4, text, sizeof text);
    const std::size_t length = std::strlen(text);
    if (buffer == nullptr || length + 1 > size) return SNMPAPI_OUTPUT_TRUNCATED;
    std::memcpy(buffer, text, length + 1);
    return SNMPAPI_SUCCESS;
}

smiUINT32 transact(SessionRecord&, const EntityRecord&, smiUINT32, smiBYTE*) { return SNMPAPI_TL_NOT_SUPPORTED; }

constexpr TransportOps kUdp{startup,        cleanup,        openSession, closeSession, sendMessage,
                       receiveMessage, listenForTraps, strToAddr,   addrToStr,    transact};

}  // namespace

const TransportOps& udpTransport() { return kUdp; }

}  // namespace snmp::detail

void SnmpSetUdpSettings(const SnmpUdpSettings& settings) { snmp::detail::udpSettings() = settings; }

const SnmpUdpSettings& SnmpGetUdpSettings() { return snmp::detail::udpSettings(); }
