// Records behind the engine's handles and the transport operation table.
// Internal to the engine: the message layer and the transports share these.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "snmp/ber.h"
#include "snmp/notification_target.h"
#include "snmp/smi.h"
#include "snmp/udp_socket.h"

namespace snmp::detail {

inline constexpr smiUINT32 kMaxHandles = 63;  // slots 1..63; 0 is never a handle
inline constexpr smiUINT32 kMaxVarBinds = 32;
inline constexpr smiUINT32 kMaxCommunity = 256;
inline constexpr int kNoSocket = -1;

enum class RecordKind : std::uint8_t { Free = 0, Session = 1, Entity = 2, Context = 3, Pdu = 4, Vbl = 5 };
enum class TransportKind : std::uint8_t { Udp = 0, Ipx = 1, Serial = 2 };

struct EntityRecord {
    HSNMP_SESSION session = 0;
    TransportKind transport = TransportKind::Udp;
    std::uint8_t ipv4[4] = {};  // network order
    std::uint8_t ipx[12] = {};  // network 4, node 6, socket 2
    char serialPort[5] = {};
    // An IPv6 peer has its address here instead of in ipv4 (network order).
    bool isIpv6 = false;
    std::uint8_t ipv6[16] = {};
    // A received message's sender: its port, and whether it came to the trap
    // listener, which then sends what answers it. Port 0: the request port.
    std::uint16_t port = 0;
    bool viaTrapListener = false;
};

struct ContextRecord {
    // Leaves the community unset: length says how much of it is the community.
    ContextRecord() noexcept {}

    HSNMP_SESSION session = 0;
    // The message version the community goes with: 0 SNMPv1 (also every context
    // made from a text), 1 SNMPv2c (one received in such a message).
    smiUINT32 version = 0;
    smiUINT32 length = 0;
    smiBYTE community[kMaxCommunity];
};

struct PduRecord {
    // Leaves the rooms unset: the descriptors say what they hold.
    PduRecord() noexcept {}

    HSNMP_SESSION session = 0;
    smiINT type = 0;
    smiINT32 requestId = 0;
    smiINT errorStatus = 0;
    smiINT errorIndex = 0;
    HSNMP_VBL vbl = 0;
    // The v1 trap body, held only while a received 0xA4 is converted; its leaves
    // point into the rooms when they fit there.
    smiOID enterprise{};
    smiOCTETS agentAddress{};
    smiINT genericTrap = 0;
    smiINT specificTrap = 0;
    smiTIMETICKS timeStamp = 0;
    LeafRoom enterpriseRoom;
    LeafRoom agentAddressRoom;
};

// A binding held in a record. Its name and value point into its own rooms when
// they fit there, else at heap blocks, so a move re-points what sits in a room.
struct VarBind {
    // Leaves the rooms unset: the descriptors say what they hold.
    VarBind() noexcept {}
    VarBind(VarBind&& other) noexcept;
    // Releases the binding's own leaves first.
    VarBind& operator=(VarBind&& other) noexcept;
    VarBind(const VarBind&) = delete;
    VarBind& operator=(const VarBind&) = delete;

    smiOID name{};
    smiVALUE value{};
    LeafRoom nameRoom;
    LeafRoom valueRoom;
};

// Bindings live inside the record so that a decoded message allocates only the
// leaves too long for their rooms. Entries beyond count are raw storage, so that a
// new list costs no more than its counts; fresh() makes one an empty binding
// before it is filled. The constructors are noexcept because std::variant builds
// any other record elsewhere and moves it into its slot.
struct VblRecord {
    VblRecord() noexcept {}
    VarBind& fresh(smiUINT32 index) noexcept { return *std::construct_at(&entries[index]); }

    HSNMP_SESSION session = 0;
    smiUINT32 count = 0;
    union {
        VarBind entries[kMaxVarBinds];
    };
};

// What an SNMPv3 message received in place said of itself, kept to answer it:
// the Response to an inform, or the Report for a message refused.
inline constexpr std::size_t kUsmMaxIdentifier = 32;  // engine IDs, user and context names
struct UsmIdentifier {
    std::uint8_t length = 0;
    std::uint8_t octets[kUsmMaxIdentifier] = {};
};
struct UsmLocalKeys;
struct V3Received {
    smiINT32 messageId = 0;
    std::uint8_t flags = 0;  // msgFlags: 1 authenticated, 2 encrypted, 4 reportable
    UsmIdentifier engineId;  // msgAuthoritativeEngineID
    UsmIdentifier userName;
    UsmIdentifier contextEngineId;
    UsmIdentifier contextName;
    // The keys that verified the message; null without authentication.
    const UsmLocalKeys* keys = nullptr;
    // A refused message that asks for a Report: the cause (a UsmRefusal), and the keys
    // that authenticate the Report (only for a message outside the time window).
    bool reportDue = false;
    std::uint8_t refusal = 0;
    smiINT32 requestId = 0;
};

// The last message a session received in place (SnmpRecvMsgInPlace), kept in the
// session and reused for the next, so that a receiver reading many claims no handles.
struct ReceivedRecord {
    ReceivedRecord() noexcept = default;
    ReceivedRecord(const ReceivedRecord&) = delete;
    ReceivedRecord& operator=(const ReceivedRecord&) = delete;
    // Releases what the message holds.
    ~ReceivedRecord();

    // Forgets the message, releasing what it holds, so that the next can be decoded.
    void clear();

    bool held = false;  // a whole message was decoded into the records below
    EntityRecord sender;
    V3Received v3;
    ContextRecord context;
    PduRecord pdu;
    VblRecord vbl;
};

struct SessionRecord {
    HSNMP_SESSION self = 0;
    HWND window = nullptr;
    smiUINT32 message = 0;
    smiUINT32 lastError = SNMPAPI_SUCCESS;
    pid_t owner = 0;
    bool udpOpen = false;
    bool ipxOpen = false;
    bool serialOpen = false;
    char serialPort[8] = {};
    int serialHandle = kNoSocket;
    int dataSocket = kNoSocket;  // requests and their responses (UDP)
    int trapSocket = kNoSocket;  // the trap listener, when listening
    // The IPX sockets' notice descriptors; the IPX transport keeps the sockets.
    int ipxDataSocket = kNoSocket;
    int ipxTrapSocket = kNoSocket;
    int dataFamily = AF_INET;  // of the sockets: AF_INET6 takes IPv4 peers too
    int trapFamily = AF_INET;
    // Datagrams read from the trap listener and not yet received, with the
    // kernel's drop count; made when the session first listens.
    std::unique_ptr<DatagramBatch> trapBatch;
    int trapReceiveBuffer = 0;  // octets of queue the system granted the listener
    bool acceptV2c = false;     // SNMPv2c messages received, not refused
    // Made on the first receive in place.
    std::unique_ptr<ReceivedRecord> received;
};

// One transport's operations, in the fixed slot order of the engine's tables
// (Startup 0, Cleanup 1, Open 2, Close 3, Send 4, Receive 5, Listen 6,
// StrToAddr 7, AddrToStr 8, slots 9 to 13 unused, Transact 14).
// Each returns 1 (SNMPAPI_SUCCESS) or a failure code.
struct TransportOps {
    smiUINT32 (*startup)();
    smiUINT32 (*cleanup)();
    smiUINT32 (*open)(SessionRecord& session);
    smiUINT32 (*close)(SessionRecord& session);
    smiUINT32 (*send)(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message);
    // buffer.len holds the room on entry and the datagram's length on success.
    smiUINT32 (*receive)(SessionRecord& session, EntityRecord& source, EntityRecord& destination, smiOCTETS& buffer);
    smiUINT32 (*listen)(SessionRecord& session, smiUINT32 state);
    smiUINT32 (*strToAddr)(const char* text, EntityRecord& entity);
    smiUINT32 (*addrToStr)(const EntityRecord& entity, smiUINT32 size, char* buffer);
    smiUINT32 (*transact)(SessionRecord& session, const EntityRecord& entity, smiUINT32 size, smiBYTE* buffer);
};

// The transports' tables.
const TransportOps& udpTransport();
const TransportOps& ipxTransport();
const TransportOps& serialTransport();

}  // namespace snmp::detail
