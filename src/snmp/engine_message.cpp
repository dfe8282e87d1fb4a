// Whole SNMPv1 and SNMPv2c messages: encoding, decoding with the v1 trap
// conversion, and sending and receiving them through the transports.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "snmp/ber.h"
#include "snmp/engine_internal.h"
#include "snmp/snmpapi.h"
#include "snmp/usm_internal.h"

namespace snmp::detail {
namespace {

constexpr smiUINT32 kSnmpVersion1 = 0;
constexpr smiUINT32 kSnmpVersion2c = 1;
constexpr smiUINT32 kSnmpReport = 0xA8;
constexpr smiINT32 kTrapRequestId = 1;
constexpr smiINT kEnterpriseSpecific = 6;
constexpr smiINT kLastGenericTrap = 5;  // egpNeighborLoss
// The converted form adds sysUpTime.0, snmpTrapOID.0 and snmpTrapEnterprise.0.
constexpr smiUINT32 kTrapAddedBindings = 3;
constexpr smiUINT32 kTrapLeadingBindings = 2;  // sysUpTime.0 and snmpTrapOID.0 come before the own ones
constexpr smiUINT32 kMaxTrapOwnBindings = kMaxVarBinds - kTrapAddedBindings;

constexpr smiUINT32 kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
constexpr smiUINT32 kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
constexpr smiUINT32 kSnmpTrapEnterprise[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
constexpr smiUINT32 kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5, 0};  // last arc: generic trap + 1

bool pduTypeValid(smiUINT32 type)
{
    return type >= SNMP_PDU_GET && type <= SNMP_PDU_TRAP;
}

// Only SNMPv1 has the v1 trap PDU; SNMPv3 also carries Reports.
bool pduTypeValid(smiUINT32 type, smiUINT32 version)
{
    if (version == kSnmpVersion3) return type != SNMP_PDU_V1TRAP && (pduTypeValid(type) || type == kSnmpReport);
    return pduTypeValid(type) && !(version == kSnmpVersion2c && type == SNMP_PDU_V1TRAP);
}

// A codec that stopped without a code would otherwise pass for success.
smiUINT32 codecError(smiUINT32 code)
{
    return code == 0 ? SNMPAPI_MESSAGE_INVALID : code;
}

smiVALUE numberValue(smiUINT32 syntax, smiUINT32 number)
{
    smiVALUE value{};
    value.syntax = syntax;
    value.value.uNumber = number;
    return value;
}

smiVALUE signedValue(smiINT32 number)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_INT;
    value.value.sNumber = number;
    return value;
}

smiVALUE octetsValue(smiUINT32 syntax, const smiOCTETS& octets)
{
    smiVALUE value{};
    value.syntax = syntax;
    value.value.string = octets;
    return value;
}

smiVALUE oidValue(const smiOID& oid)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_OID;
    value.value.oid = oid;
    return value;
}

// ---- Encoding ----------------------------------------------------------------------------

struct MessageParts {
    SessionRecord* session = nullptr;
    EntityRecord* destination = nullptr;
    ContextRecord* context = nullptr;
    PduRecord* pdu = nullptr;
    VblRecord* vbl = nullptr;
};

// The codes for handles that are not live, which differ between operations.
struct HandleCodes {
    smiUINT32 session;
    smiUINT32 context;
    smiUINT32 pdu;
};
constexpr HandleCodes kEncodeCodes{SNMPAPI_ENTITY_INVALID, SNMPAPI_ENTITY_INVALID, SNMPAPI_ENTITY_INVALID};
constexpr HandleCodes kSendCodes{SNMPAPI_SESSION_INVALID, SNMPAPI_CONTEXT_INVALID, SNMPAPI_PDU_INVALID};

smiUINT32 findParts(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                    HSNMP_PDU pdu, const HandleCodes& codes, MessageParts& parts)
{
    parts.session = findRecord<SessionRecord>(session);
    if (parts.session == nullptr) return codes.session;
    if (source != 0 && findRecord<EntityRecord>(source) == nullptr) return SNMPAPI_ENTITY_INVALID;
    parts.destination = findRecord<EntityRecord>(destination);
    if (parts.destination == nullptr) return SNMPAPI_ENTITY_INVALID;
    parts.context = findRecord<ContextRecord>(context);
    if (parts.context == nullptr) return codes.context;
    parts.pdu = findRecord<PduRecord>(pdu);
    if (parts.pdu == nullptr) return codes.pdu;
    parts.vbl = findRecord<VblRecord>(parts.pdu->vbl);
    return parts.vbl == nullptr ? SNMPAPI_ALLOC_ERROR : SNMPAPI_SUCCESS;
}

// message ::= SEQUENCE { version INTEGER (0 or 1, the context's), community OCTET STRING, pdu }
// pdu     ::= [type] { request-id, error-status, error-index, vbl }
//           | [0xA4] { enterprise, agent-addr, generic, specific, time-stamp, vbl }
// Written back to front into `buffer`; out: the encoded octets inside it.
smiUINT32 encodeMessage(const ContextRecord& context, const PduRecord& pdu, const VblRecord& vbl, smiBYTE* buffer,
                        smiOCTETS& out)
{
    if (context.version == kSnmpVersion3 || !pduTypeValid(static_cast<smiUINT32>(pdu.type), context.version)) {
        return SNMPAPI_MESSAGE_INVALID;
    }

    BerEncoder encoder(buffer, SNMP_MAX_MESSAGE);
    bool ok = encoder.beginElement() && encodePdu(encoder, pdu, vbl);
    // The encoder only reads the community.
    const smiOCTETS community{context.length, const_cast<smiBYTE*>(context.community)};
    ok = ok && encoder.writeValue(octetsValue(SNMP_SYNTAX_OCTETS, community)) &&
         encoder.writeValue(numberValue(SNMP_SYNTAX_INT, context.version)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    if (!ok) return codecError(encoder.error());
    out = encoder.result();
    return SNMPAPI_SUCCESS;
}

// ---- Decoding ----------------------------------------------------------------------------

// A fixed OID into its room, which always holds it: a copy of known size, done inline.
template <std::size_t N>
void makeOid(const smiUINT32 (&arcs)[N], smiOID& to, LeafRoom& room)
{
    static_assert(N <= kLeafRoomArcs);
    std::copy_n(arcs, N, room.arcs);
    to = {static_cast<smiUINT32>(N), room.arcs};
}

// snmpTrapOID.0 of a v1 trap (RFC 2576, 3.1): enterprise.0.specific for an
// enterprise-specific trap, snmpTraps.(generic + 1) for a generic one.
smiUINT32 makeTrapOid(const PduRecord& trap, smiOID& to, LeafRoom& room)
{
    if (trap.genericTrap == kEnterpriseSpecific) {
        const smiUINT32 count = trap.enterprise.len + 2;
        to.ptr = static_cast<smiUINT32*>(leafStorage(count * sizeof(smiUINT32), &room));
        if (to.ptr == nullptr) return SNMPAPI_ALLOC_ERROR;
        if (trap.enterprise.len != 0) std::memcpy(to.ptr, trap.enterprise.ptr, trap.enterprise.len * sizeof(smiUINT32));
        to.ptr[count - 2] = 0;
        to.ptr[count - 1] = static_cast<smiUINT32>(trap.specificTrap);
        to.len = count;
        return SNMPAPI_SUCCESS;
    }
    makeOid(kSnmpTraps, to, room);
    if (trap.genericTrap >= 0 && trap.genericTrap <= kLastGenericTrap) {
        to.ptr[to.len - 1] = static_cast<smiUINT32>(trap.genericTrap + 1);
    }
    return SNMPAPI_SUCCESS;
}

// Completes a decoded v1 trap in the SNMPv2 form: sysUpTime.0, snmpTrapOID.0, the
// trap's own bindings, snmpTrapEnterprise.0. The own bindings were decoded into
// entries 2 onward, behind two empty ones, so nothing moves: the first two and the
// last entry are filled where they stand. A failure here fails the whole decode,
// which releases the list with whatever it holds.
smiUINT32 convertTrap(PduRecord& trap, VblRecord& list)
{
    if (list.count - kTrapLeadingBindings > kMaxTrapOwnBindings) return SNMPAPI_OUTPUT_TRUNCATED;

    VarBind& upTime = list.entries[0];
    VarBind& trapOid = list.entries[1];
    VarBind& enterprise = list.fresh(list.count++);
    if (makeTrapOid(trap, trapOid.value.value.oid, trapOid.valueRoom) != SNMPAPI_SUCCESS) return SNMPAPI_ALLOC_ERROR;
    makeOid(kSysUpTime, upTime.name, upTime.nameRoom);
    makeOid(kSnmpTrapOid, trapOid.name, trapOid.nameRoom);
    makeOid(kSnmpTrapEnterprise, enterprise.name, enterprise.nameRoom);
    // The values are filled field by field: the bindings are fresh (empty), and a whole
    // smiVALUE built aside and copied in stalls on its partly written parts.
    trapOid.value.syntax = SNMP_SYNTAX_OID;
    upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
    upTime.value.value.uNumber = trap.timeStamp;
    // The enterprise's arcs move from the PDU to the binding: copied when in the PDU's room.
    const smiOID enterpriseOid = std::exchange(trap.enterprise, smiOID{});
    enterprise.value.syntax = SNMP_SYNTAX_OID;
    enterprise.value.value.oid = {
        enterpriseOid.len, movedLeaf(enterpriseOid.ptr, enterpriseOid.len, trap.enterpriseRoom, enterprise.valueRoom)};

    releaseLeaf(std::exchange(trap.agentAddress, smiOCTETS{}).ptr, &trap.agentAddressRoom);
    trap.type = SNMP_PDU_TRAP;
    trap.requestId = kTrapRequestId;
    trap.errorStatus = 0;
    trap.errorIndex = 0;
    return SNMPAPI_SUCCESS;
}

bool isNotification(smiUINT32 type)
{
    return type == SNMP_PDU_TRAP || type == SNMP_PDU_INFORM;
}

template <std::size_t N>
bool named(const VarBind& binding, const smiUINT32 (&arcs)[N])
{
    return binding.name.len == N && std::equal(arcs, arcs + N, binding.name.ptr);
}

// An SNMPv2 notification's bindings begin with sysUpTime.0 and snmpTrapOID.0
// (RFC 3416, 4.2.6 and 4.2.7): what the receiver reads as the trap's time and OID.
bool notificationValid(const VblRecord& list)
{
    return list.count >= kTrapLeadingBindings && named(list.entries[0], kSysUpTime) &&
           list.entries[0].value.syntax == SNMP_SYNTAX_TIMETICKS && named(list.entries[1], kSnmpTrapOid) &&
           list.entries[1].value.syntax == SNMP_SYNTAX_OID;
}

// Fills the context, the PDU and the (empty) list from one message. After a
// failure the records hold what was decoded, for their owner to release.
// Marked hot: every received datagram comes through here, and the compiler's own
// guess, falling with each of the many checks on the way, would leave the trap's
// conversion at the end built for size (slow string instructions).
// SNMPv3 needs v3 for its security data; without it, version 3 is refused as malformed.
[[gnu::hot]] smiUINT32 decodeMessage(const smiOCTETS& message, ContextRecord& context, PduRecord& pdu, VblRecord& vbl,
                                     V3Received* v3)
{
    BerDecoder decoder(message.ptr, message.len);
    smiUINT32 version = 0;
    if (!(decoder.openElement(SNMP_SYNTAX_SEQUENCE) && decoder.readUnsignedElement(SNMP_SYNTAX_INT, &version))) {
        return codecError(decoder.error());
    }
    if (version == kSnmpVersion3) {
        return v3 == nullptr ? SNMPAPI_MESSAGE_INVALID : decodeV3Message(message, context, pdu, vbl, *v3);
    }
    if (version != kSnmpVersion1 && version != kSnmpVersion2c) return SNMPAPI_MESSAGE_INVALID;
    context.version = version;

    // Read straight into the record; only a community too long for it reaches the heap, to be refused.
    smiOCTETS community{};
    const bool communityRead =
        decoder.readOctetsElement(SNMP_SYNTAX_OCTETS, &community, context.community, kMaxCommunity);
    const std::unique_ptr<smiBYTE, FreeDeleter> tooLong(community.ptr == context.community ? nullptr : community.ptr);
    if (!communityRead) return codecError(decoder.error());
    if (community.len > kMaxCommunity) return SNMPAPI_OUTPUT_TRUNCATED;
    context.length = community.len;

    const smiUINT32 decoded = decodePdu(decoder, version, pdu, vbl);
    if (decoded != SNMPAPI_SUCCESS) return decoded;
    // Octets after the message are ignored.
    return decoder.closeElement() ? SNMPAPI_SUCCESS : codecError(decoder.error());
}

}  // namespace

// pdu ::= [type] { request-id, error-status, error-index, vbl }
//       | [0xA4] { enterprise, agent-addr, generic, specific, time-stamp, vbl }
// In: the decoder at the PDU. Out: past it, a v1 trap converted.
[[gnu::hot]] smiUINT32 decodePdu(BerDecoder& decoder, smiUINT32 version, PduRecord& pdu, VblRecord& vbl)
{
    smiUINT32 type = 0;
    if (!decoder.openElement(&type)) return codecError(decoder.error());
    if (!pduTypeValid(type, version)) return SNMPAPI_MESSAGE_INVALID;
    pdu.type = static_cast<smiINT>(type);
    bool ok = true;
    if (type == SNMP_PDU_V1TRAP) {
        // Descriptors go straight into the PDU, whose release frees them on failure.
        ok = decoder.readOidElement(&pdu.enterprise, pdu.enterpriseRoom.arcs, kLeafRoomArcs) &&
             decoder.readOctetsElement(SNMP_SYNTAX_IPADDR, &pdu.agentAddress, pdu.agentAddressRoom.octets,
                                       sizeof pdu.agentAddressRoom.octets) &&
             decoder.readSignedElement(&pdu.genericTrap) && decoder.readSignedElement(&pdu.specificTrap) &&
             decoder.readUnsignedElement(SNMP_SYNTAX_TIMETICKS, &pdu.timeStamp);
    } else {
        ok = decoder.readSignedElement(&pdu.requestId) && decoder.readSignedElement(&pdu.errorStatus) &&
             decoder.readSignedElement(&pdu.errorIndex);
    }
    if (!ok) return codecError(decoder.error());

    if (type == SNMP_PDU_V1TRAP) {
        // Room for the two bindings the conversion puts in front, so that nothing moves later.
        for (smiUINT32 i = 0; i < kTrapLeadingBindings; ++i) vbl.fresh(i);
        vbl.count = kTrapLeadingBindings;
    }
    if (!decoder.openElement(SNMP_SYNTAX_SEQUENCE)) return codecError(decoder.error());
    while (!decoder.atEnd()) {
        if (vbl.count == kMaxVarBinds) return SNMPAPI_OUTPUT_TRUNCATED;
        VarBind& binding = vbl.fresh(vbl.count);
        if (!(decoder.openElement(SNMP_SYNTAX_SEQUENCE) &&
              decoder.readOidElement(&binding.name, binding.nameRoom.arcs, kLeafRoomArcs) &&
              decoder.readValue(&binding.value, &binding.valueRoom) && decoder.closeElement())) {
            freeBinding(binding);
            return codecError(decoder.error());
        }
        ++vbl.count;
    }
    // The VBL and the PDU end together.
    if (!(decoder.closeElement() && decoder.closeElement())) return codecError(decoder.error());
    if (type == SNMP_PDU_V1TRAP) return convertTrap(pdu, vbl);
    if (version != kSnmpVersion1 && isNotification(type) && !notificationValid(vbl)) return SNMPAPI_MESSAGE_INVALID;
    return SNMPAPI_SUCCESS;
}

bool encodePdu(BerEncoder& encoder, const PduRecord& pdu, const VblRecord& vbl)
{
    bool ok = encoder.beginElement() && encoder.beginElement();
    for (smiUINT32 i = vbl.count; ok && i-- > 0;) {
        const VarBind& binding = vbl.entries[i];
        ok = encoder.beginElement() && encoder.writeValue(binding.value) &&
             encoder.writeValue(oidValue(binding.name)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    }
    ok = ok && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    if (pdu.type == SNMP_PDU_V1TRAP) {
        ok = ok && encoder.writeValue(numberValue(SNMP_SYNTAX_TIMETICKS, pdu.timeStamp)) &&
             encoder.writeValue(signedValue(pdu.specificTrap)) && encoder.writeValue(signedValue(pdu.genericTrap)) &&
             encoder.writeValue(octetsValue(SNMP_SYNTAX_IPADDR, pdu.agentAddress)) &&
             encoder.writeValue(oidValue(pdu.enterprise));
    } else {
        ok = ok && encoder.writeValue(signedValue(pdu.errorIndex)) &&
             encoder.writeValue(signedValue(pdu.errorStatus)) && encoder.writeValue(signedValue(pdu.requestId));
    }
    return ok && encoder.endElement(static_cast<smiUINT32>(pdu.type));
}

namespace {

smiUINT32 sendDatagram(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& encoded)
{
    const smiUINT32 sent = transport(destination.transport).send(session, destination, encoded);
    return sent == 0 ? SNMPAPI_TL_NOT_INITIALIZED : sent;
}

// Encodes the PDU with its context and list and sends it to the destination.
smiUINT32 sendMessage(SessionRecord& session, const EntityRecord& destination, const ContextRecord& context,
                      const PduRecord& pdu, const VblRecord& vbl)
{
    smiBYTE buffer[SNMP_MAX_MESSAGE];
    smiOCTETS encoded{};
    const smiUINT32 result = encodeMessage(context, pdu, vbl, buffer, encoded);
    if (result != SNMPAPI_SUCCESS) return result;
    return sendDatagram(session, destination, encoded);
}

// A refused SNMPv3 request is answered with a Report (engine discovery, time
// synchronisation); a Report lost is asked for again by its sender.
void answerWithReport(SessionRecord& session, const ReceivedRecord& received)
{
    smiBYTE buffer[SNMP_MAX_MESSAGE];
    smiOCTETS encoded{};
    if (encodeV3Report(received.v3, buffer, encoded) == SNMPAPI_SUCCESS)
        sendDatagram(session, received.sender, encoded);
}

// What is kept of an SNMPv3 notification (the last message's octets, which the
// log stores) is its plaintext as the equivalent SNMPv2c message, the security
// name standing for the community: never the ciphertext.
void keepAsV2c(ClientRecord& client, const ReceivedRecord& received)
{
    ContextRecord v2c;
    v2c.version = kSnmpVersion2c;
    v2c.length = received.context.length;
    std::memcpy(v2c.community, received.context.community, received.context.length);
    smiBYTE buffer[SNMP_MAX_MESSAGE];
    smiOCTETS encoded{};
    client.receivedLength = 0;
    if (encodeMessage(v2c, received.pdu, received.vbl, buffer, encoded) != SNMPAPI_SUCCESS) return;
    std::memcpy(client.receiveBuffer, encoded.ptr, encoded.len);
    client.receivedLength = encoded.len;
}

// Reads the session's next datagram into the client's buffer (message), in the
// order of kTransportOrder; sender and receiver are made anew with its addresses
// (a transport fills only the fields of its own kind).
smiUINT32 readDatagram(ClientRecord& client, SessionRecord& session, EntityRecord& sender, EntityRecord& receiver,
                       smiOCTETS& message)
{
    sender = EntityRecord{};
    receiver = EntityRecord{};
    sender.session = receiver.session = session.self;
    message = {SNMP_MAX_MESSAGE, client.receiveBuffer};
    smiUINT32 received = SNMPAPI_NOOP;
    for (TransportKind kind : kTransportOrder) {
        if (received == SNMPAPI_SUCCESS) break;
        if (openedFlag(session, kind)) received = transport(kind).receive(session, sender, receiver, message);
    }
    if (received != SNMPAPI_SUCCESS) return received == 0 ? SNMPAPI_NOOP : received;
    client.receivedLength = message.len;
    return SNMPAPI_SUCCESS;
}

// A decoded message the session takes. What it does not take is refused with the
// code of an undecodable message, so that it is counted the same way.
smiUINT32 receivable(const SessionRecord& session, const ContextRecord& context, const PduRecord& pdu)
{
    if (!session.acceptV2c && context.version == kSnmpVersion2c) return SNMPAPI_OUTPUT_TRUNCATED;
    // Request id 0 would read as a failed SnmpRecvMsg and strand its handles; no
    // request of ours carries it, so such a message is refused.
    return pdu.requestId == 0 ? SNMPAPI_OUTPUT_TRUNCATED : SNMPAPI_SUCCESS;
}

// The session's message received in place, or null (with the failure recorded).
ReceivedRecord* heldMessage(HSNMP_SESSION session)
{
    if (currentClient() == nullptr) return nullptr;
    SessionRecord* record = findRecord<SessionRecord>(session);
    if (record == nullptr) {
        fail(SNMPAPI_SESSION_INVALID);
        return nullptr;
    }
    if (!record->received || !record->received->held) {
        fail(SNMPAPI_NOOP, session);
        return nullptr;
    }
    return record->received.get();
}

}  // namespace

ReceivedRecord::~ReceivedRecord()
{
    clear();
}

void ReceivedRecord::clear()
{
    held = false;
    releaseBindings(vbl);
    releaseTrapLeaves(pdu);
}

}  // namespace snmp::detail

using namespace snmp::detail;

SNMPAPI_STATUS SnmpEncodeMsg(HSNMP_SESSION session, HSNMP_ENTITY, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                             HSNMP_PDU pdu, smiLPOCTETS message)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    MessageParts parts;
    const smiUINT32 found = findParts(session, 0, destination, context, pdu, kEncodeCodes, parts);
    if (found != SNMPAPI_SUCCESS) return fail(found, session);
    if (message == nullptr) return fail(SNMPAPI_OTHER_ERROR, session);
    smiBYTE buffer[SNMP_MAX_MESSAGE];
    smiOCTETS encoded{};
    const smiUINT32 result = encodeMessage(*parts.context, *parts.pdu, *parts.vbl, buffer, encoded);
    if (result != SNMPAPI_SUCCESS) return fail(result, session);
    smiOCTETS copy{};
    copy.ptr = static_cast<smiBYTE*>(std::malloc(encoded.len));
    if (copy.ptr == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    std::memcpy(copy.ptr, encoded.ptr, encoded.len);
    copy.len = encoded.len;
    *message = copy;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpDecodeMsg(HSNMP_SESSION session, LPHSNMP_ENTITY, LPHSNMP_ENTITY, LPHSNMP_CONTEXT context,
                             LPHSNMP_PDU pdu, smiLPCOCTETS message)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (context == nullptr) return fail(SNMPAPI_CONTEXT_INVALID, session);
    if (pdu == nullptr) return fail(SNMPAPI_PDU_INVALID, session);
    *context = 0;
    *pdu = 0;
    if (message == nullptr || (message->ptr == nullptr && message->len != 0)) {
        return fail(SNMPAPI_MESSAGE_INVALID, session);
    }

    PendingHandles pending;
    HSNMP_CONTEXT newContext = 0;
    HSNMP_PDU newPdu = 0;
    ContextRecord* const contextRecord = pending.create<ContextRecord>(session, newContext);
    PduRecord* const record = pending.create<PduRecord>(session, newPdu);
    VblRecord* const list = record == nullptr ? nullptr : pending.create<VblRecord>(session, record->vbl);
    if (contextRecord == nullptr || list == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    record->type = SNMP_PDU_RESPONSE;
    record->requestId = kTrapRequestId;

    const smiUINT32 decoded = decodeMessage(*message, *contextRecord, *record, *list, nullptr);
    if (decoded != SNMPAPI_SUCCESS) return fail(decoded, session);
    pending.keep();
    *context = newContext;
    *pdu = newPdu;
    return message->len;
}

SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                           HSNMP_PDU pdu)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    MessageParts parts;
    const smiUINT32 found = findParts(session, source, destination, context, pdu, kSendCodes, parts);
    if (found != SNMPAPI_SUCCESS) return fail(found, session);
    const smiUINT32 sent = sendMessage(*parts.session, *parts.destination, *parts.context, *parts.pdu, *parts.vbl);
    if (sent != SNMPAPI_SUCCESS) return fail(sent, session);
    return static_cast<SNMPAPI_STATUS>(parts.pdu->requestId);
}

SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY source, LPHSNMP_ENTITY destination,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU pdu)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    SessionRecord* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    if (source == nullptr) return fail(SNMPAPI_ENTITY_INVALID, session);
    if (context == nullptr) return fail(SNMPAPI_CONTEXT_INVALID, session);
    if (pdu == nullptr) return fail(SNMPAPI_PDU_INVALID, session);
    *source = 0;
    if (destination != nullptr) *destination = 0;
    *context = 0;
    *pdu = 0;

    // The datagram is read before any handle is made: a socket is notified again only
    // once it has been read, so a full handle table must not leave the datagram
    // waiting, or its socket would fall silent for good. Without handles it is lost.
    EntityRecord sender{};
    EntityRecord receiver{};
    smiOCTETS buffer{};
    const smiUINT32 received = readDatagram(*client, *record, sender, receiver, buffer);
    if (received != SNMPAPI_SUCCESS) return fail(received, session);

    PendingHandles pending;
    HSNMP_ENTITY from = 0;
    HSNMP_ENTITY to = 0;
    EntityRecord* const fromRecord = pending.create<EntityRecord>(session, from);
    EntityRecord* const toRecord = pending.create<EntityRecord>(session, to);
    if (fromRecord == nullptr || toRecord == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    *fromRecord = sender;
    *toRecord = receiver;

    HSNMP_CONTEXT newContext = 0;
    HSNMP_PDU newPdu = 0;
    // An empty datagram fails to decode with a result equal to its length, 0.
    const SNMPAPI_STATUS decodedLength = SnmpDecodeMsg(session, nullptr, nullptr, &newContext, &newPdu, &buffer);
    if (decodedLength == SNMPAPI_FAILURE || decodedLength != buffer.len) return fail(SNMPAPI_OUTPUT_TRUNCATED, session);
    pending.add(newContext);
    pending.add(newPdu);
    const PduRecord& decoded = *findRecord<PduRecord>(newPdu);
    pending.add(decoded.vbl);
    const smiUINT32 taken = receivable(*record, *findRecord<ContextRecord>(newContext), decoded);
    if (taken != SNMPAPI_SUCCESS) return fail(taken, session);

    pending.keep();
    *source = from;
    if (destination != nullptr) {
        *destination = to;
    } else {
        releaseHandle(to);
    }
    *context = newContext;
    *pdu = newPdu;
    return static_cast<SNMPAPI_STATUS>(decoded.requestId);
}

SNMPAPI_STATUS SnmpRecvMsgInPlace(HSNMP_SESSION session, SnmpReceivedMessage* message)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    SessionRecord* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    if (message == nullptr) return fail(SNMPAPI_OTHER_ERROR, session);
    *message = {};
    if (!record->received) {
        record->received.reset(new (std::nothrow) ReceivedRecord);
        if (!record->received) return fail(SNMPAPI_ALLOC_ERROR, session);
    }
    ReceivedRecord& received = *record->received;
    received.clear();
    EntityRecord receiver{};
    smiOCTETS buffer{};
    const smiUINT32 read = readDatagram(*client, *record, received.sender, receiver, buffer);
    if (read != SNMPAPI_SUCCESS) return fail(read, session);

    received.pdu.type = SNMP_PDU_RESPONSE;
    received.pdu.requestId = kTrapRequestId;
    const smiUINT32 decoded = decodeMessage(buffer, received.context, received.pdu, received.vbl, &received.v3);
    if (decoded == SNMPAPI_USM_REFUSED) {
        received.clear();
        if (received.v3.reportDue) answerWithReport(*record, received);
        return fail(SNMPAPI_USM_REFUSED, session);
    }
    if (decoded != SNMPAPI_SUCCESS || receivable(*record, received.context, received.pdu) != SNMPAPI_SUCCESS) {
        received.clear();
        return fail(SNMPAPI_OUTPUT_TRUNCATED, session);
    }
    if (received.context.version == kSnmpVersion3) keepAsV2c(*client, received);
    received.held = true;
    message->type = received.pdu.type;
    message->requestId = received.pdu.requestId;
    message->errorStatus = received.pdu.errorStatus;
    message->errorIndex = received.pdu.errorIndex;
    message->community = {received.context.length, received.context.community};
    message->bindingCount = received.vbl.count;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpPeekReceivedVb(HSNMP_SESSION session, smiUINT32 index, const smiOID** name, const smiVALUE** value)
{
    const ReceivedRecord* received = heldMessage(session);
    if (received == nullptr) return SNMPAPI_FAILURE;
    const smiUINT32 peeked = peekBinding(received->vbl, index, name, value);
    return peeked == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(peeked, session);
}

SNMPAPI_STATUS SnmpReceivedSenderToStr(HSNMP_SESSION session, smiUINT32 size, char* buffer)
{
    const ReceivedRecord* received = heldMessage(session);
    if (received == nullptr) return SNMPAPI_FAILURE;
    const smiUINT32 written = transport(received->sender.transport).addrToStr(received->sender, size, buffer);
    return written == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(written, session);
}

SNMPAPI_STATUS SnmpAnswerReceived(HSNMP_SESSION session)
{
    ReceivedRecord* received = heldMessage(session);
    if (received == nullptr) return SNMPAPI_FAILURE;
    PduRecord response;
    response.type = SNMP_PDU_RESPONSE;
    response.requestId = received->pdu.requestId;
    SessionRecord& record = *findRecord<SessionRecord>(session);
    smiUINT32 sent = SNMPAPI_SUCCESS;
    if (received->context.version == kSnmpVersion3) {
        smiBYTE buffer[SNMP_MAX_MESSAGE];
        smiOCTETS encoded{};
        sent = encodeV3Response(received->v3, response, received->vbl, buffer, encoded);
        if (sent == SNMPAPI_SUCCESS) sent = sendDatagram(record, received->sender, encoded);
    } else {
        sent = sendMessage(record, received->sender, received->context, response, received->vbl);
    }
    return sent == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(sent, session);
}

SNMPAPI_STATUS SnmpSetAcceptV2c(HSNMP_SESSION session, bool accept)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    SessionRecord* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    record->acceptV2c = accept;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetRecvBuffer(smiBYTE* buffer, smiUINT32* length)
{
    const ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (buffer == nullptr || length == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    std::memcpy(buffer, client->receiveBuffer, client->receivedLength);
    *length = client->receivedLength;
    return SNMPAPI_SUCCESS;
}
