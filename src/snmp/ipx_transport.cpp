// The IPX transport: SNMP over IPX datagrams on the tunnel (ipx_socket.h).
// Requests go out from a socket the tunnel picks and are answered there; traps
// arrive on socket 0x9010. The session records the sockets' notice descriptors;
// the sockets themselves stay here, so that only the process that opened them
// (never a forked copy of the handle table) closes them.
#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <string>

#include "snmp/engine_records.h"
#include "snmp/ipx_socket.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

// A stale answer is read into this much room and dropped.
constexpr std::size_t kStaleDatagramLimit = 1000;

// The open IPX sockets of every session, by notice descriptor.
std::map<int, IpxSocket>& openSockets()
{
    static std::map<int, IpxSocket> sockets;
    return sockets;
}

IpxSocket* socketOf(int fd)
{
    const auto found = openSockets().find(fd);
    return found == openSockets().end() ? nullptr : &found->second;
}

// Opens a socket for a session and has its target told of arrivals; the
// notice descriptor, or kNoSocket on failure. The session's target watches the
// descriptor itself (not through the socket), so a socket left open at exit
// never calls a target that is gone.
int openSessionSocket(const SessionRecord& session, std::uint16_t socketNumber)
{
    IpxSocket socket;
    if (socket.open(socketNumber) != IpxStatus::Ok) return kNoSocket;
    const int fd = socket.noticeFd();
    // A session without a target polls Receive itself.
    if (session.window != nullptr && !session.window->watchSocket(fd, session.message)) return kNoSocket;
    openSockets().insert_or_assign(fd, std::move(socket));
    return fd;
}

// Stops notifications first: a descriptor number reused later must not inherit
// this socket's watch.
void closeSessionSocket(const SessionRecord& session, int& fd)
{
    if (fd == kNoSocket) return;
    if (session.window != nullptr) session.window->unwatchSocket(fd);
    openSockets().erase(fd);
    fd = kNoSocket;
}

// Reads one packet of a session's socket, then lets its target announce the
// socket again, as an asynchronous select does after a read.
IpxStatus readSessionSocket(const SessionRecord& session, int fd, std::span<smiBYTE> room, IpxSocket::Received& got)
{
    IpxSocket* socket = socketOf(fd);
    if (socket == nullptr) return IpxStatus::NothingWaiting;
    const IpxStatus status = socket->receive(room, got);
    if (session.window != nullptr) session.window->socketRead(fd);
    return status;
}

void setIpx(EntityRecord& entity, const IpxAddress& address)
{
    entity.transport = TransportKind::Ipx;
    const auto octets = address.octets();
    std::copy(octets.begin(), octets.end(), entity.ipx);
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
    if (session.ipxOpen) return SNMPAPI_SUCCESS;
    const int fd = openSessionSocket(session, 0);
    if (fd == kNoSocket) return SNMPAPI_TL_NOT_INITIALIZED;
    session.ipxDataSocket = fd;
    session.ipxTrapSocket = kNoSocket;
    session.ipxOpen = true;
    return SNMPAPI_SUCCESS;
}

smiUINT32 closeSession(SessionRecord& session)
{
    closeSessionSocket(session, session.ipxDataSocket);
    closeSessionSocket(session, session.ipxTrapSocket);
    session.ipxOpen = false;
    return SNMPAPI_SUCCESS;
}

smiUINT32 sendMessage(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message)
{
    const smiUINT32 opened = openSession(session);
    if (opened != SNMPAPI_SUCCESS) return opened;
    IpxSocket* socket = socketOf(session.ipxDataSocket);
    if (socket == nullptr) return SNMPAPI_NOOP;

    // A late answer to an earlier request must not pass for the answer to this one.
    smiBYTE stale[kStaleDatagramLimit];
    IpxSocket::Received discarded;
    readSessionSocket(session, session.ipxDataSocket, stale, discarded);

    const IpxAddress to = IpxAddress::fromOctets(std::span<const std::uint8_t, kIpxAddressSize>(destination.ipx));
    const IpxStatus sent = socket->send(to, std::span(message.ptr, message.len));
    return sent == IpxStatus::Ok ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

smiUINT32 receiveMessage(SessionRecord& session, EntityRecord& source, EntityRecord& destination, smiOCTETS& buffer)
{
    const std::span room(buffer.ptr, buffer.len);
    IpxSocket::Received got;
    IpxStatus status = IpxStatus::NothingWaiting;
    for (const int fd : {session.ipxDataSocket, session.ipxTrapSocket}) {
        status = readSessionSocket(session, fd, room, got);
        if (status != IpxStatus::NothingWaiting) break;
    }
    // Too large for the buffer: read all the same, and refused.
    if (status == IpxStatus::TooLarge) return SNMPAPI_TL_PDU_TOO_BIG;
    if (status != IpxStatus::Ok) return SNMPAPI_NOOP;

    buffer.len = static_cast<smiUINT32>(got.length);
    setIpx(source, got.sender);
    setIpx(destination, IpxAddress{});
    return SNMPAPI_SUCCESS;
}

smiUINT32 listenForTraps(SessionRecord& session, smiUINT32 state)
{
    if (state != 0) {
        const smiUINT32 opened = openSession(session);
        if (opened != SNMPAPI_SUCCESS) return opened;
    }
    if (state == 1 && session.ipxTrapSocket == kNoSocket) {
        session.ipxTrapSocket = openSessionSocket(session, kIpxSocketSnmpTrap);
        if (session.ipxTrapSocket == kNoSocket) return SNMPAPI_TL_NOT_AVAILABLE;
    }
    if (state == 0) closeSessionSocket(session, session.ipxTrapSocket);
    return SNMPAPI_SUCCESS;
}

// Entities made from text are devices' SNMP agents: socket 0x900F.
smiUINT32 strToAddr(const char* text, EntityRecord& entity)
{
    entity.transport = TransportKind::Ipx;
    IpxAddress address;
    if (text == nullptr || !parseIpxText(text, address, kIpxSocketSnmp)) return SNMPAPI_ENTITY_UNKNOWN;
    setIpx(entity, address);
    return SNMPAPI_SUCCESS;
}

smiUINT32 addrToStr(const EntityRecord& entity, smiUINT32 size, char* buffer)
{
    if (buffer == nullptr || size < kIpxTextLength + 1) return SNMPAPI_OUTPUT_TRUNCATED;
    const IpxAddress address = IpxAddress::fromOctets(std::span<const std::uint8_t, kIpxAddressSize>(entity.ipx));
    if (address.network == IpxNetwork{} && address.node == IpxNode{}) return SNMPAPI_ENTITY_UNKNOWN;
    const std::string text = ipxText(address);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return SNMPAPI_SUCCESS;
}

smiUINT32 transact(SessionRecord&, const EntityRecord&, smiUINT32, smiBYTE*)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}

constexpr TransportOps kIpx{startup,        cleanup,        openSession, closeSession, sendMessage,
                            receiveMessage, listenForTraps, strToAddr,   addrToStr,    transact};

}  // namespace

const TransportOps& ipxTransport()
{
    return kIpx;
}

}  // namespace snmp::detail
