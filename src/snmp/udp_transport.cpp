// The UDP/IPv4 transport: requests go out from a data socket bound to an
// ephemeral port, traps arrive on a second socket bound to the trap port.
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

Ipv4Endpoint endpointOf(const std::uint8_t (&address)[4], std::uint16_t port)
{
    Ipv4Endpoint endpoint;
    std::memcpy(endpoint.address.data(), address, sizeof address);
    endpoint.port = port;
    return endpoint;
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

void setIpv4(EntityRecord& entity, const void* address)
{
    entity.transport = TransportKind::Udp;
    std::memcpy(entity.ipv4, address, sizeof entity.ipv4);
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

    Socket socket = Socket::udp();
    if (!socket.valid() || bindSocket(socket, {kAnyAddress, 0}) != 0 || !notifyOnRead(session, socket)) {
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
    closeTrapSocket(session);
    session.udpOpen = false;
    return SNMPAPI_SUCCESS;
}

smiUINT32 sendMessage(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message)
{
    const smiUINT32 opened = openSession(session);
    if (opened != SNMPAPI_SUCCESS) return opened;

    // A late answer to an earlier request must not pass for the answer to this one.
    smiBYTE stale[kStaleDatagramLimit];
    readSessionSocket(session, session.dataSocket, stale);

    const int error = sendDatagram(session.dataSocket, endpointOf(destination.ipv4, udpSettings().requestPort),
                                   std::span(message.ptr, message.len));
    return error == 0 ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

smiUINT32 receiveMessage(SessionRecord& session, EntityRecord& source, EntityRecord& destination, smiOCTETS& buffer)
{
    const std::span room(buffer.ptr, buffer.len);
    const bool trapsHeld = session.trapSocket != kNoSocket && !session.trapBatch->empty();
    ReadDatagram read;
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
    }
    if (read.result == ReadResult::Oversize) return SNMPAPI_TL_PDU_TOO_BIG;
    if (read.result == ReadResult::Nothing) return SNMPAPI_NOOP;

    buffer.len = static_cast<smiUINT32>(read.length);
    setIpv4(source, read.sender.address.data());
    constexpr std::uint8_t kNoAddress[4] = {};
    setIpv4(destination, kNoAddress);
    return SNMPAPI_SUCCESS;
}

smiUINT32 openTrapSocket(SessionRecord& session)
{
    const SnmpUdpSettings& settings = udpSettings();
    Ipv4Endpoint local{{}, settings.trapPort};
    if (!parseIpv4(settings.listenAddress.c_str(), local.address)) return SNMPAPI_TL_NOT_AVAILABLE;

    Socket socket = Socket::udp();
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

    std::array<std::uint8_t, 4> address{};
    if (parseIpv4(text, address)) {
        setIpv4(entity, address.data());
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

    const std::string text = dottedIpv4(entity.ipv4);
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
