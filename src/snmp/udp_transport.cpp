// The UDP transport, IPv4 and IPv6: requests go out from a data socket bound to
// an ephemeral port (IPv6 taking IPv4 too, where the system has IPv6), traps
// arrive on a second socket bound to the trap port and the listening address,
// whose family it takes. An inform's answer goes back from the trap socket.
// Both sockets are non-blocking; arrival is announced through the session's
// notification target, and the owner reads one datagram per message. The trap
// socket is read a batch at a time, and each datagram held back is announced
// as if it still waited in the socket.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "snmp/engine_internal.h"
#include "snmp/engine_records.h"
#include "snmp/snmpapi.h"
#include "snmp/udp_socket.h"

namespace snmp::detail {
namespace {

// A stale answer is read into this much room and dropped.
constexpr std::size_t kStaleDatagramLimit = 1000;
// The event code of a socket's message, as FD_READ of an asynchronous select.
constexpr std::intptr_t kReadEvent = 1;

SnmpUdpSettings& udpSettings()
{
    static SnmpUdpSettings settings;
    return settings;
}

IpEndpoint endpointOf(const EntityRecord& entity)
{
    IpEndpoint endpoint;
    if (entity.isIpv6) {
        endpoint.family = AF_INET6;
        std::memcpy(endpoint.address.data(), entity.ipv6, sizeof entity.ipv6);
    } else {
        std::memcpy(endpoint.address.data(), entity.ipv4, sizeof entity.ipv4);
    }
    endpoint.port = entity.port != 0 ? entity.port : udpSettings().requestPort;
    return endpoint;
}

void setAddress(EntityRecord& entity, const IpEndpoint& endpoint)
{
    entity.transport = TransportKind::Udp;
    entity.isIpv6 = endpoint.family == AF_INET6;
    std::memset(entity.ipv4, 0, sizeof entity.ipv4);
    std::memset(entity.ipv6, 0, sizeof entity.ipv6);
    if (entity.isIpv6) {
        std::memcpy(entity.ipv6, endpoint.address.data(), sizeof entity.ipv6);
    } else {
        std::memcpy(entity.ipv4, endpoint.address.data(), sizeof entity.ipv4);
    }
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

void closeTrapSocket(SessionRecord& session)
{
    closeSessionSocket(session, session.trapSocket);
    if (session.trapBatch) session.trapBatch->reset();
    session.trapReceiveBuffer = 0;
}

// Reads one datagram of a session's socket, then tells the session's target:
// as with an asynchronous select, the socket is announced again only after
// its owner has read from it, whether or not the read found data.
ReadDatagram readSessionSocket(const SessionRecord& session, int fd, std::span<smiBYTE> buffer)
{
    const ReadDatagram read = readDatagram(fd, buffer);
    if (session.window != nullptr) session.window->socketRead(fd);
    return read;
}

// The next datagram of the trap listener: from the batch, which is read again
// (one system call for up to DatagramBatch::kCapacity datagrams) once it is
// empty. While the batch still holds datagrams after a read, the session's
// message is posted for the next one, so that an owner answering each message
// with one receive sees every datagram.
ReadDatagram readTrapListener(const SessionRecord& session, std::span<smiBYTE> buffer)
{
    DatagramBatch& batch = *session.trapBatch;
    if (batch.empty()) {
        batch.fill(session.trapSocket);
        if (session.window != nullptr) session.window->socketRead(session.trapSocket);
    }
    const ReadDatagram read = batch.take(buffer);
    if (!batch.empty() && session.window != nullptr) {
        session.window->postMessage(session.message, static_cast<std::uintptr_t>(session.trapSocket), kReadEvent);
    }
    return read;
}

smiUINT32 startup()
{
    return SNMPAPI_SUCCESS;
}
smiUINT32 cleanup()
{
    return SNMPAPI_SUCCESS;
}

smiUINT32 openSession(SessionRecord& session)
{
    if (session.udpOpen) return SNMPAPI_SUCCESS;
    const smiUINT32 ready = startup();
    if (ready != SNMPAPI_SUCCESS) return ready;

    // IPv6 on "::" reaches peers of both families; a system without IPv6 gets an IPv4 socket.
    IpEndpoint local;
    local.family = AF_INET6;
    Socket socket = openUdpSocket(AF_INET6);
    if (!socket.valid() || bindSocket(socket, local) != 0) {
        local.family = AF_INET;
        socket = openUdpSocket(AF_INET);
        if (!socket.valid() || bindSocket(socket, local) != 0) return SNMPAPI_TL_NOT_INITIALIZED;
    }
    if (!notifyOnRead(session, socket)) return SNMPAPI_TL_NOT_INITIALIZED;
    session.dataFamily = local.family;
    session.dataSocket = socket.release();
    session.trapSocket = kNoSocket;
    session.udpOpen = true;
    return SNMPAPI_SUCCESS;
}

smiUINT32 closeSession(SessionRecord& session)
{
    closeSessionSocket(session, session.dataSocket);
    closeTrapSocket(session);
    session.udpOpen = false;
    return SNMPAPI_SUCCESS;
}

smiUINT32 sendMessage(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message)
{
    const smiUINT32 opened = openSession(session);
    if (opened != SNMPAPI_SUCCESS) return opened;

    const std::span octets(message.ptr, message.len);
    // An answer to a notification goes back from where the notification came.
    if (destination.viaTrapListener && session.trapSocket != kNoSocket) {
        return sendDatagram(session.trapSocket, session.trapFamily, endpointOf(destination), octets) == 0
                   ? SNMPAPI_SUCCESS
                   : SNMPAPI_NOOP;
    }
    // A late answer to an earlier request must not pass for the answer to this one.
    smiBYTE stale[kStaleDatagramLimit];
    readSessionSocket(session, session.dataSocket, stale);

    const int error = sendDatagram(session.dataSocket, session.dataFamily, endpointOf(destination), octets);
    return error == 0 ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

smiUINT32 receiveMessage(SessionRecord& session, EntityRecord& source, EntityRecord& destination, smiOCTETS& buffer)
{
    const std::span room(buffer.ptr, buffer.len);
    const bool trapsHeld = session.trapSocket != kNoSocket && !session.trapBatch->empty();
    ReadDatagram read;
    bool fromTrapListener = trapsHeld;
    // Traps already read go first: the data socket is asked once per batch, not once per trap.
    if (trapsHeld) {
        read = readTrapListener(session, room);
    } else if (session.dataSocket != kNoSocket) {
        read = readSessionSocket(session, session.dataSocket, room);
    }
    // A datagram too large for the buffer was read all the same: it answers this
    // notification as a good one would, and is refused as the IPX transport
    // refuses an oversized payload.
    if (read.result == ReadResult::Nothing && !trapsHeld && session.trapSocket != kNoSocket) {
        read = readTrapListener(session, room);
        fromTrapListener = true;
    }
    if (read.result == ReadResult::Oversize) return SNMPAPI_TL_PDU_TOO_BIG;
    if (read.result == ReadResult::Nothing) return SNMPAPI_NOOP;

    buffer.len = static_cast<smiUINT32>(read.length);
    setAddress(source, read.sender);
    source.port = read.sender.port;
    source.viaTrapListener = fromTrapListener;
    setAddress(destination, IpEndpoint{});
    return SNMPAPI_SUCCESS;
}

smiUINT32 openTrapSocket(SessionRecord& session)
{
    const SnmpUdpSettings& settings = udpSettings();
    IpEndpoint local;
    if (!parseIpAddress(settings.listenAddress.c_str(), local)) return SNMPAPI_TL_NOT_AVAILABLE;
    local.port = settings.trapPort;

    Socket socket = openUdpSocket(local.family);
    if (!socket.valid()) return SNMPAPI_TL_NOT_AVAILABLE;
    // A large queue lets a burst wait instead of being dropped; less than asked
    // is no reason to fail, and the owner can tell (SnmpGetTrapListenerStatus).
    const int granted = requestReceiveBuffer(socket, settings.trapReceiveBuffer);
    enableDropCount(socket);
    // No SO_REUSEADDR: a second listener on the port must fail, not share the traps.
    if (bindSocket(socket, local) != 0 || !notifyOnRead(session, socket)) {
        return SNMPAPI_TL_NOT_AVAILABLE;
    }
    if (!session.trapBatch) session.trapBatch = std::make_unique<DatagramBatch>(SNMP_MAX_MESSAGE);
    session.trapBatch->reset();
    session.trapReceiveBuffer = granted;
    session.trapFamily = local.family;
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
    if (state == 0) closeTrapSocket(session);
    return SNMPAPI_SUCCESS;
}

smiUINT32 strToAddr(const char* text, EntityRecord& entity)
{
    entity.transport = TransportKind::Udp;
    if (text == nullptr) return SNMPAPI_ENTITY_UNKNOWN;

    IpEndpoint address;
    if (parseIpAddress(text, address)) {
        setAddress(entity, address);
        return SNMPAPI_SUCCESS;
    }
    // A host name by its IPv4 address, as names always were.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return SNMPAPI_ENTITY_UNKNOWN;
    std::memcpy(address.address.data(), &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
    ::freeaddrinfo(found);
    setAddress(entity, address);
    return SNMPAPI_SUCCESS;
}

smiUINT32 addrToStr(const EntityRecord& entity, smiUINT32 size, char* buffer)
{
    const IpEndpoint endpoint = endpointOf(entity);
    if (endpoint.address == IpEndpoint{}.address) return SNMPAPI_ENTITY_UNKNOWN;

    const std::string text = addressText(endpoint);
    if (buffer == nullptr || text.size() + 1 > size) return SNMPAPI_OUTPUT_TRUNCATED;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return SNMPAPI_SUCCESS;
}

smiUINT32 transact(SessionRecord&, const EntityRecord&, smiUINT32, smiBYTE*)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}

constexpr TransportOps kUdp{startup,        cleanup,        openSession, closeSession, sendMessage,
                            receiveMessage, listenForTraps, strToAddr,   addrToStr,    transact};

}  // namespace

const TransportOps& udpTransport()
{
    return kUdp;
}

}  // namespace snmp::detail

void SnmpSetUdpSettings(const SnmpUdpSettings& settings)
{
    snmp::detail::udpSettings() = settings;
}

const SnmpUdpSettings& SnmpGetUdpSettings()
{
    return snmp::detail::udpSettings();
}

SNMPAPI_STATUS SnmpGetTrapListenerStatus(HSNMP_SESSION session, SnmpTrapListenerStatus* status)
{
    using namespace snmp::detail;
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const auto* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    if (status == nullptr) return fail(SNMPAPI_OTHER_ERROR, session);
    status->droppedBySystem = record->trapBatch ? record->trapBatch->systemDrops() : 0;
    status->receiveBuffer = record->trapReceiveBuffer;
    return SNMPAPI_SUCCESS;
}
