// The engine's handle table and client records, start-up and clean-up, modes,
// sessions, entities, contexts, PDUs and trap registration.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "snmp/engine_internal.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

// Keeps the engine's process-wide state: a fixed table of handle slots, client records keyed by
// process id, and transport function tables looked up on first use. SnmpStartup has to come first,
// because the calls that create sessions, entities, contexts and PDUs fail when the current
// process has no client record. A session then owns the handles made under it, and closing it
// clears them too. Failures pass through fail(), which stores a code on the client and the session
// for SnmpGetLastError to report. SnmpCleanup closes the process's sessions before it shuts the
// transports down.
constexpr smiUINT32 kVersionMajor = 1;
constexpr smiUINT32 kVersionMinor = 1;
constexpr smiUINT32 kLevel = 1;
constexpr smiUINT32 kTranslateUntranslatedV1 = 1;
constexpr smiUINT32 kRetransmitOff = 0;
constexpr smiUINT32 kStoredUnits = 10000;  // timeouts and retries are kept × 10000
constexpr smiINT32 kFirstRequestId = 2;
constexpr int kTransportCount = 3;
constexpr smiINT kDefaultPduType = SNMP_PDU_GETNEXT;
constexpr smiUINT32 kListenOn = 1;

// gTransports is sized by kTransportCount, while closing and cleaning up walk kTransportOrder, so
// a transport added to one without the other stops the build here.
static_assert(std::size(kTransportOrder) == kTransportCount);

// Null until first needed in this process.
const TransportOps* gTransports[kTransportCount] = {};

// Runs in the child after a fork, where the cached id would still be the parent's and the child
// would pass for the owner of the parent's slots.
void forgetProcessId()
{
    gProcessId = 0;
}

}  // namespace

// Indexed directly by handle. Entry 0 stays unused because handle 0 means "none", hence the extra
// element.
Slot gSlots[kMaxHandles + 1];
ClientRecord gClients[kMaxClients];
pid_t gProcessId = 0;

pid_t askProcessId()
{
    // The static makes the registration happen once, on the first call. If it fails, the id is not
    // cached, since nothing would reset it in a forked child; gProcessId is then left as it was.
    static const bool registered = ::pthread_atfork(nullptr, nullptr, forgetProcessId) == 0;
    const pid_t self = ::getpid();
    if (registered) gProcessId = self;
    return self;
}

namespace {

// A process that no longer exists cannot be signalled: ESRCH. EPERM means it runs
// under someone else.
bool processRuns(pid_t process)
{
    // kill() treats 0 and negative numbers as process groups, so they must not reach it. An owner
    // of 0 therefore counts as not running.
    if (process <= 0) return false;
    if (process == currentProcess()) return true;
    // Signal 0 delivers nothing and merely tests whether the process exists. errno is read just
    // when kill() has failed.
    return ::kill(process, 0) == 0 || errno != ESRCH;
}

int transportIndex(TransportKind kind)
{
    // The enumerator value is the array index, so TransportKind values must stay within 0 to
    // kTransportCount - 1.
    return static_cast<int>(kind);
}

const TransportOps& tableFor(TransportKind kind)
{
    switch (kind) {
    case TransportKind::Udp: return udpTransport();
    case TransportKind::Ipx: return ipxTransport();
    // Serial leaves the switch and shares the final return, so the function has a result on every
    // path.
    case TransportKind::Serial: break;
    }
    return serialTransport();
}

// Closes every transport a session has opened; returns the first failing code or 1.
smiUINT32 closeTransports(SessionRecord& session)
{
    smiUINT32 result = SNMPAPI_SUCCESS;
    for (TransportKind kind : kTransportOrder) {
        if (!openedFlag(session, kind)) continue;
        const smiUINT32 closed = transport(kind).close(session);
        // The flag is cleared even when close() reports a failure, so a later call on the same
        // session does not close the transport twice. SnmpClose relies on this, as its final
        // clearSlot comes back here.
        openedFlag(session, kind) = false;
        if (closed != SNMPAPI_SUCCESS && result == SNMPAPI_SUCCESS) result = closed;
    }
    return result;
}

// Releases what a slot's record holds. Sockets of a session are closed only by
// their owner: in a forked copy of the table they may name descriptors reused since.
void clearSlot(Slot& slot)
{
    // Ownership has to be read before the owner is zeroed below. A session of another process
    // matches none of the branches and is dropped with its descriptors left alone.
    const bool ours = slot.owner == currentProcess();
    if (auto* session = std::get_if<SessionRecord>(&slot.record); session != nullptr && ours) {
        closeTransports(*session);
    } else if (auto* pdu = std::get_if<PduRecord>(&slot.record)) {
        releaseTrapLeaves(*pdu);
    } else if (auto* vbl = std::get_if<VblRecord>(&slot.record)) {
        releaseBindings(*vbl);
    }
    // What the record refers to must be released before this line, which destroys the record. An
    // empty record together with owner 0 marks the slot as unused.
    slot.record.emplace<std::monostate>();
    slot.owner = 0;
}

// Gives a client record its starting values under the given process id. SnmpCleanup passes 0,
// which hands the record back for findOrCreateClient to reuse.
void resetClient(ClientRecord& client, pid_t process)
{
    client.process = process;
    client.lastError = SNMPAPI_SUCCESS;
    client.translateMode = kTranslateUntranslatedV1;
    client.retransmitMode = kRetransmitOff;
    client.timeout = 0;
    client.retry = 0;
    client.nextRequestId = kFirstRequestId;
    client.receivedLength = 0;
}

ClientRecord* findOrCreateClient()
{
    // A process that starts twice gets its existing record back, with its modes, last error and
    // request id counter unchanged.
    if (ClientRecord* client = currentClient()) return client;
    for (ClientRecord& client : gClients) {
        // A record left behind by a process that ended without cleaning up is taken over. Null
        // comes back when each record belongs to a running process.
        if (client.process == 0 || !processRuns(client.process)) {
            resetClient(client, currentProcess());
            return &client;
        }
    }
    return nullptr;
}

// Handles that name a session: every kind but the session itself.
HSNMP_SESSION owningSession(const Record& record)
{
    return std::visit(
        [](const auto& r) -> HSNMP_SESSION {
            using T = std::decay_t<decltype(r)>;
            // Must be a compile-time branch, because an empty record has no session member to
            // name. Giving 0 for a session record also keeps SnmpClose from clearing the session
            // in its loop over dependents.
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, SessionRecord>) {
                return 0;
            } else {
                return r.session;
            }
        },
        record);
}

smiINT32 takeRequestId(ClientRecord& client)
{
    // Hands out the current value and then advances it, so a fresh client's first PDU without an
    // id of its own gets 2 and the next gets 3.
    return client.nextRequestId++;
}

}  // namespace

// Tests the slot's owner and, if that process is gone, clears the slot as a side effect. True
// means the slot has just been emptied and can be claimed.
bool heldByEndedProcess(Slot& slot)
{
    if (processRuns(slot.owner)) return false;
    clearSlot(slot);
    return true;
}

// Takes the lowest free handle and returns 0 when the table is full. Just the owner is set here,
// so the caller still has to store a record. Released numbers come back quickly: with 1 to 3 in
// use, releasing 2 makes 2 the next handle given out.
smiUINT32 claimSlot()
{
    for (smiUINT32 handle = 1; handle <= kMaxHandles; ++handle) {
        Slot& slot = gSlots[handle];
        if (!slotFree(slot)) continue;
        slot.owner = currentProcess();
        return handle;
    }
    return 0;
}

// Accepts a handle that is no longer live and does nothing with it, which lets PendingHandles
// release its list without checking first.
void releaseHandle(smiUINT32 handle)
{
    if (liveRecord(handle) != nullptr) releaseLiveHandle(handle);
}

// Indexes the table without a check, so the caller must already know that the handle is live.
void releaseLiveHandle(smiUINT32 handle)
{
    clearSlot(gSlots[handle]);
}

// Undoes a half-finished operation: handles still listed when the guard leaves scope are released,
// so an early return needs no clean-up of its own.
PendingHandles::~PendingHandles()
{
    for (int i = 0; i < m_count; ++i) releaseHandle(m_handles[i]);
}

smiUINT32 PendingHandles::add(smiUINT32 handle)
{
    // Handle 0 stands for a failed creation. It is not listed but is still returned, so the caller
    // can test the result directly.
    if (handle != 0 && m_count < kCapacity) m_handles[m_count++] = handle;
    return handle;
}

void PendingHandles::forget(smiUINT32 handle)
{
    for (int i = 0; i < m_count; ++i) {
        // Fills the gap with the last entry instead of shifting the rest, so order is not kept:
        // forgetting 5 in {5, 7, 9} leaves {9, 7}.
        if (m_handles[i] == handle) m_handles[i] = m_handles[--m_count];
    }
}

// Returns SNMPAPI_FAILURE whatever the code, so callers can write "return fail(...)" even where
// the result is a handle. A code of SNMPAPI_SUCCESS is not stored, which leaves the earlier error
// readable.
SNMPAPI_STATUS fail(smiUINT32 code, HSNMP_SESSION session)
{
    if (code == SNMPAPI_SUCCESS) return SNMPAPI_FAILURE;
    if (ClientRecord* client = currentClient()) client->lastError = code;
    if (auto* record = findRecord<SessionRecord>(session)) record->lastError = code;
    return SNMPAPI_FAILURE;
}

// Looks the table up on first use and remembers it. The call has a lasting effect: from then on
// transportInitialised() is true for this kind, which steers chooseListener, and SnmpCleanup will
// run the transport's cleanup.
const TransportOps& transport(TransportKind kind)
{
    const TransportOps*& table = gTransports[transportIndex(kind)];
    if (table == nullptr) table = &tableFor(kind);
    return *table;
}

bool transportInitialised(TransportKind kind)
{
    return gTransports[transportIndex(kind)] != nullptr;
}

// Returns a reference so that closeTransports can clear the flag through it as well as read it.
bool& openedFlag(SessionRecord& session, TransportKind kind)
{
    switch (kind) {
    case TransportKind::Udp: return session.udpOpen;
    case TransportKind::Ipx: return session.ipxOpen;
    case TransportKind::Serial: break;
    }
    return session.serialOpen;
}

}  // namespace snmp::detail

using namespace snmp::detail;

// ---- Engine and modes --------------------------------------------------------------------

SNMPAPI_STATUS SnmpStartup(smiUINT32* majorVersion, smiUINT32* minorVersion, smiUINT32* level, smiUINT32* translateMode,
                           smiUINT32* retransmitMode)
{
    ClientRecord* client = findOrCreateClient();
    // No code can be stored here, because there is no client record to hold it. The output
    // pointers below are optional.
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (majorVersion != nullptr) *majorVersion = kVersionMajor;
    if (minorVersion != nullptr) *minorVersion = kVersionMinor;
    if (level != nullptr) *level = kLevel;
    if (translateMode != nullptr) *translateMode = client->translateMode;
    if (retransmitMode != nullptr) *retransmitMode = client->retransmitMode;

    // A fresh start: whatever the table still holds is released, not merely forgotten.
    for (smiUINT32 handle = 1; handle <= kMaxHandles; ++handle) {
        if (!std::holds_alternative<std::monostate>(gSlots[handle].record)) clearSlot(gSlots[handle]);
    }
    // Has to follow the loop above: clearing a session closes its transports through transport(),
    // which would fill these entries again.
    for (const TransportOps*& table : gTransports) table = nullptr;
    for (ClientRecord& other : gClients) {
        if (&other != client) other.process = 0;
    }
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpCleanup()
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    const pid_t self = currentProcess();
    for (smiUINT32 handle = 1; handle <= kMaxHandles; ++handle) {
        Slot& slot = gSlots[handle];
        // Sessions go first, through SnmpClose, which needs both the client record and the
        // transports still in place. Handles belonging to a closed session are cleared with it, so
        // the second loop deals with what remains.
        if (slot.owner == self && std::holds_alternative<SessionRecord>(slot.record)) SnmpClose(handle);
    }
    for (smiUINT32 handle = 1; handle <= kMaxHandles; ++handle) {
        Slot& slot = gSlots[handle];
        if (slot.owner == self)
            clearSlot(slot);
        else
            slotFree(slot);
    }
    resetClient(*client, 0);
    for (TransportKind kind : kTransportOrder) {
        const TransportOps*& table = gTransports[transportIndex(kind)];
        // Transports that were not used have a null entry and are skipped. Resetting the entry
        // makes the next transport() call look the table up again.
        if (table != nullptr) table->cleanup();
        table = nullptr;
    }
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetTranslateMode(smiUINT32* mode)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (mode == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    *mode = client->translateMode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 mode)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (mode != kTranslateUntranslatedV1) return fail(SNMPAPI_MODE_INVALID);
    client->translateMode = mode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetRetransmitMode(smiUINT32* mode)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (mode == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    *mode = client->retransmitMode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 mode)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (mode != kRetransmitOff) return fail(SNMPAPI_MODE_INVALID);
    client->retransmitMode = mode;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiTIMETICKS* timeout, smiTIMETICKS* realTime)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<EntityRecord>(entity);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    // The value is kept per client, not per entity; the entity handle is merely checked. Division
    // undoes the scaling, so a stored 50000 reads as 5.
    if (timeout != nullptr) *timeout = client->timeout / kStoredUnits;
    if (realTime != nullptr) *realTime = 0;
    return SNMPAPI_SUCCESS;
}

// The engine never retransmits, so a time-out has nothing to govern here; the
// session layer keeps its own.
SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<EntityRecord>(entity) == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY entity, smiUINT32* policy, smiUINT32* actual)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<EntityRecord>(entity);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (policy != nullptr) *policy = client->retry / kStoredUnits;
    if (actual != nullptr) *actual = client->retry / kStoredUnits;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY entity, smiUINT32 policy)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<EntityRecord>(entity);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    // Applies to the whole client, whichever entity is named. A policy of 3 is stored as 30000,
    // and SnmpGetRetry divides it back to 3 for both of its results.
    client->retry = policy * kStoredUnits;
    return SNMPAPI_SUCCESS;
}

// Returns the stored code itself, not a success flag, and does not clear it. Session 0 asks for
// the client's last error; an unknown session gives 0.
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session)
{
    if (session != 0) {
        const auto* record = findRecord<SessionRecord>(session);
        return record == nullptr ? 0 : record->lastError;
    }
    const ClientRecord* client = currentClient();
    return client == nullptr ? SNMPAPI_NOT_INITIALIZED : client->lastError;
}

// ---- Sessions ----------------------------------------------------------------------------

HSNMP_SESSION SnmpOpen(HWND window, smiUINT32 message)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    HSNMP_SESSION session = 0;
    SessionRecord* record = createRecordIn<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
    // The record carries its own handle because the transport functions receive the record alone.
    record->self = session;
    record->window = window;
    record->message = message;
    record->owner = currentProcess();
    client->lastError = SNMPAPI_SUCCESS;
    return session;
}

SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    // Closed here explicitly to keep the result, which clearSlot would discard. The session is
    // removed even if a transport fails to close.
    const smiUINT32 closed = closeTransports(*record);
    for (smiUINT32 handle = 1; handle <= kMaxHandles; ++handle) {
        const Record* other = liveRecord(handle);
        // Dependents must go along with the session. Handle numbers are reused, so a leftover
        // entity or PDU would otherwise appear to belong to the next session given this number.
        if (other != nullptr && owningSession(*other) == session) clearSlot(gSlots[handle]);
    }
    clearSlot(gSlots[session]);
    // The code goes to the client alone, since the session's record no longer exists.
    return closed == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(closed);
}

// ---- Entities ----------------------------------------------------------------------------

namespace {

// A dotted text is an IPv4 address or host name; "COM..." a serial port (its name
// may end in a colon); a text with two colons or more an IPv6 address; anything
// else an IPX address, whose two parts may be split by one colon.
TransportKind transportOfAddress(const char* address)
{
    if (std::strchr(address, '.') != nullptr) return TransportKind::Udp;
    if (std::strncmp(address, "COM", 3) == 0) return TransportKind::Serial;
    // An IPv6 text has at least two colons ("::1"); an IPX one at most one ("NETWORK:NODE").
    const char* colon = std::strchr(address, ':');
    // Looks for a second colon after the first. "fe80::1" has one and is Udp; "NETWORK:NODE" does
    // not and falls through to Ipx, as does a text with neither dot nor colon.
    if (colon != nullptr && std::strchr(colon + 1, ':') != nullptr) return TransportKind::Udp;
    return TransportKind::Ipx;
}

}  // namespace

HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, const char* address)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    if (address == nullptr) return fail(SNMPAPI_ENTITY_UNKNOWN, session);
    // The entity needs its slot before the address is parsed into it. If parsing fails, this guard
    // gives the slot back; keep() at the end lets the entity outlive the call.
    PendingHandles pending;
    HSNMP_ENTITY entity = 0;
    EntityRecord* record = pending.create<EntityRecord>(session, entity);
    if (record == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    record->transport = transportOfAddress(address);
    if (transport(record->transport).strToAddr(address, *record) != SNMPAPI_SUCCESS) {
        return fail(SNMPAPI_ENTITY_UNKNOWN, session);
    }
    pending.keep();
    return entity;
}

SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, char* buffer)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const auto* record = findRecord<EntityRecord>(entity);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    const smiUINT32 written = transport(record->transport).addrToStr(*record, size, buffer);
    return written == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(written, record->session);
}

SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity)
{
    return freeRecord<EntityRecord>(entity);
}

// ---- Contexts ----------------------------------------------------------------------------

HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS community)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (community == nullptr || community->len == 0 || community->ptr == nullptr) {
        return fail(SNMPAPI_CONTEXT_INVALID, session);
    }
    // Checked before a slot is claimed and before the copy below, so an overlong community neither
    // uses up a handle nor overruns the record.
    if (community->len > kMaxCommunity) return fail(SNMPAPI_OUTPUT_TRUNCATED, session);
    HSNMP_CONTEXT context = 0;
    ContextRecord* record = createRecord<ContextRecord>(session, context);
    if (record == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    record->length = community->len;
    // Copies by length, so the community may contain zero octets, and the caller's buffer is not
    // needed afterwards.
    std::memcpy(record->community, community->ptr, community->len);
    return context;
}

SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiLPOCTETS community)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const auto* record = findRecord<ContextRecord>(context);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (community == nullptr) return fail(SNMPAPI_OTHER_ERROR, record->session);
    // Built in a local first, so the caller's structure stays untouched if the allocation fails.
    // An empty community yields a null pointer with length 0.
    smiOCTETS copy{};
    if (record->length != 0) {
        // The caller takes ownership of this malloc'd block. It holds exactly len octets with no
        // terminating zero.
        copy.ptr = static_cast<smiBYTE*>(std::malloc(record->length));
        if (copy.ptr == nullptr) return fail(SNMPAPI_ALLOC_ERROR, record->session);
        std::memcpy(copy.ptr, record->community, record->length);
        copy.len = record->length;
    }
    *community = copy;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context)
{
    return freeRecord<ContextRecord>(context);
}

// ---- PDUs --------------------------------------------------------------------------------

HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT type, smiINT32 requestId, smiINT errorStatus, smiINT errorIndex,
                        HSNMP_VBL vbl)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    HSNMP_PDU pdu = 0;
    PduRecord* record = createRecord<PduRecord>(session, pdu);
    if (record == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    // Zero asks for a default: the type becomes GETNEXT and the request id is drawn from the
    // client's counter. The id is taken after the record exists, so a failed creation does not use
    // one up.
    record->type = type == 0 ? kDefaultPduType : type;
    record->requestId = requestId == 0 ? takeRequestId(*client) : requestId;
    record->errorStatus = errorStatus;
    record->errorIndex = errorIndex;
    // Stores the handle as given, so the PDU refers to the caller's list and not to a copy of it.
    record->vbl = vbl;
    return pdu;
}

SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiINT* type, smiINT32* requestId, smiINT* errorStatus, smiINT* errorIndex,
                              HSNMP_VBL* vbl)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const auto* record = findRecord<PduRecord>(pdu);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (type != nullptr) *type = record->type;
    if (requestId != nullptr) *requestId = record->requestId;
    if (errorStatus != nullptr) *errorStatus = record->errorStatus;
    if (errorIndex != nullptr) *errorIndex = record->errorIndex;
    if (vbl != nullptr) *vbl = record->vbl;
    return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT* type, const smiINT32* requestId, const smiINT*,
                              const smiINT*, const HSNMP_VBL* vbl)
{
    ClientRecord* client = currentClient();
    if (client == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<PduRecord>(pdu);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    // A null pointer leaves the field as it is, while a pointer to zero asks for the same default
    // as in SnmpCreatePdu.
    if (type != nullptr) record->type = *type == 0 ? kDefaultPduType : *type;
    if (requestId != nullptr) record->requestId = *requestId == 0 ? takeRequestId(*client) : *requestId;
    if (vbl != nullptr) record->vbl = *vbl;
    return SNMPAPI_SUCCESS;
}

HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    const auto* source = findRecord<PduRecord>(pdu);
    if (source == nullptr) return fail(SNMPAPI_PDU_INVALID, session);
    // The fields are read out before createRecord changes the table that source points into. The
    // new PDU keeps the request id and names the same variable binding list.
    const smiINT type = source->type;
    const smiINT32 requestId = source->requestId;
    const HSNMP_VBL vbl = source->vbl;
    HSNMP_PDU copy = 0;
    PduRecord* record = createRecord<PduRecord>(session, copy);
    if (record == nullptr) return fail(SNMPAPI_ALLOC_ERROR, session);
    record->type = type;
    record->requestId = requestId;
    record->vbl = vbl;
    return copy;
}

SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu)
{
    return freeRecord<PduRecord>(pdu);
}

// ---- Trap registration -------------------------------------------------------------------

namespace {

// Which transport listens: the source entity's; else one the session already
// uses; else one already initialised in this process; else UDP.
smiUINT32 chooseListener(SessionRecord& session, HSNMP_ENTITY source, TransportKind& kind)
{
    // A named source decides alone, with no fallback: an unknown handle or a serial entity is an
    // error, and kind is then left unset by this function.
    if (source != 0) {
        const auto* entity = findRecord<EntityRecord>(source);
        if (entity == nullptr) return SNMPAPI_ENTITY_INVALID;
        if (entity->transport == TransportKind::Serial) return SNMPAPI_TL_NOT_SUPPORTED;
        kind = entity->transport;
    } else if (session.udpOpen || session.ipxOpen) {
        kind = session.udpOpen ? TransportKind::Udp : TransportKind::Ipx;
    } else if (!transportInitialised(TransportKind::Udp) && transportInitialised(TransportKind::Ipx)) {
        kind = TransportKind::Ipx;
    } else {
        kind = TransportKind::Udp;
    }
    return SNMPAPI_SUCCESS;
}

}  // namespace

SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY, HSNMP_CONTEXT, smiLPCOID,
                            smiUINT32 state)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    auto* record = findRecord<SessionRecord>(session);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    TransportKind kind = TransportKind::Udp;
    // The choice must be made before transport() is called, since that call marks its kind as
    // initialised and would influence the result.
    const smiUINT32 chosen = chooseListener(*record, source, kind);
    if (chosen != SNMPAPI_SUCCESS) return fail(chosen, session);
    // A state other than 1 is passed on as 0, so 2 switches listening off just as 0 does.
    const smiUINT32 listening = transport(kind).listen(*record, state == kListenOn ? kListenOn : 0);
    // A failed listener is a failure like any other: 0, with its code kept.
    if (listening != SNMPAPI_SUCCESS) return fail(listening == 0 ? SNMPAPI_TL_NOT_AVAILABLE : listening, session);
    return SNMPAPI_SUCCESS;
}
