// State shared by the engine's source files: the handle table, the client
// records, the transport tables and the helpers that keep the result
// convention. Internal to the engine; tests reach records through findRecord.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <utility>
#include <variant>

#include "snmp/engine_records.h"

namespace snmp::detail {

// The alternative's index is the record kind, so a free slot is RecordKind::Free.
using Record = std::variant<std::monostate, SessionRecord, EntityRecord, ContextRecord, PduRecord, VblRecord>;
static_assert(std::variant_size_v<Record> == static_cast<std::size_t>(RecordKind::Vbl) + 1);

struct ClientRecord {
    pid_t process = 0;  // 0: record unused
    smiUINT32 lastError = SNMPAPI_SUCCESS;
    smiUINT32 translateMode = 0;
    smiUINT32 retransmitMode = 0;
    smiUINT32 timeout = 0;  // in 1/10000
    smiUINT32 retry = 0;    // × 10000
    smiINT32 nextRequestId = 0;
    smiUINT32 receivedLength = 0;  // octets of the last message received
    smiBYTE receiveBuffer[SNMP_MAX_MESSAGE] = {};
};

// This process's id, asked of the kernel once per process: every handle lookup
// compares against it, and a system call per lookup would dominate decoding a
// message. A forked child asks again (gProcessId is reset in the child).
extern pid_t gProcessId;
pid_t askProcessId();
inline pid_t currentProcess()
{
    return gProcessId != 0 ? gProcessId : askProcessId();
}

inline constexpr int kMaxClients = 5;

struct Slot {
    pid_t owner = 0;
    Record record;
};

// The handle table (slot 0 is never a handle) and the client records, one per process.
extern Slot gSlots[kMaxHandles + 1];
extern ClientRecord gClients[kMaxClients];

// The calling process's client record, or null when it has none.
inline ClientRecord* currentClient()
{
    const pid_t self = currentProcess();
    for (ClientRecord& client : gClients) {
        if (client.process == self) return &client;
    }
    return nullptr;
}

// A slot held by another process: free when that process has ended (the slot is
// released on the way).
bool heldByEndedProcess(Slot& slot);

// Every handle look-up and claim checks slots: an empty slot or one of this process
// is answered inline, without asking after another process.
inline bool slotFree(Slot& slot)
{
    if (std::holds_alternative<std::monostate>(slot.record)) return true;
    return slot.owner != currentProcess() && heldByEndedProcess(slot);
}

// The record behind a live handle of the calling process's table, or null.
inline Record* liveRecord(smiUINT32 handle)
{
    if (handle == 0 || handle > kMaxHandles) return nullptr;
    Slot& slot = gSlots[handle];
    return slotFree(slot) ? nullptr : &slot.record;
}

template <typename T>
T* findRecord(smiUINT32 handle)
{
    Record* record = liveRecord(handle);
    return record == nullptr ? nullptr : std::get_if<T>(record);
}

// The lowest free slot, now owned by the calling process, or 0 when the table is
// full. The caller puts a record into it at once.
smiUINT32 claimSlot();
inline Record& slotRecord(smiUINT32 handle)
{
    return gSlots[handle].record;
}

// A new record built in its slot, its fields zero; the rooms and the community are
// left unset, as the lengths beside them say what they hold. Records are large (a
// VBL holds its bindings), and building one elsewhere and moving it in would copy
// it twice.
template <typename T>
T* createRecordIn(smiUINT32& handle)
{
    handle = claimSlot();
    return handle == 0 ? nullptr : &slotRecord(handle).template emplace<T>();
}

// A new record of the session; handle receives its handle (0 when the table is full).
template <typename T>
T* createRecord(HSNMP_SESSION session, smiUINT32& handle)
{
    T* record = createRecordIn<T>(handle);
    if (record != nullptr) record->session = session;
    return record;
}

template <typename T>
smiUINT32 createRecord(HSNMP_SESSION session)
{
    smiUINT32 handle = 0;
    createRecord<T>(session, handle);
    return handle;
}

// Frees a handle's record with everything it holds (a session's transports are
// closed, a VBL's bindings and a PDU's trap descriptors released).
void releaseHandle(smiUINT32 handle);
// As releaseHandle, for a handle just found live (no second look-up).
void releaseLiveHandle(smiUINT32 handle);

// Keeps handles made during one operation and releases them unless kept.
class PendingHandles {
public:
    PendingHandles() = default;
    PendingHandles(const PendingHandles&) = delete;
    PendingHandles& operator=(const PendingHandles&) = delete;
    ~PendingHandles();

    smiUINT32 add(smiUINT32 handle);
    // A new record of the session, tracked here; null (handle 0) when the table is full.
    template <typename T>
    T* create(HSNMP_SESSION session, smiUINT32& handle)
    {
        T* record = createRecord<T>(session, handle);
        add(handle);
        return record;
    }
    // Stops tracking a handle released (or handed on) by other means.
    void forget(smiUINT32 handle);
    void keep() { m_count = 0; }

private:
    static constexpr int kCapacity = 6;  // enough for the largest operation, a receive
    smiUINT32 m_handles[kCapacity] = {};
    int m_count = 0;
};

// Records a failure code for the client and, when it is live, the session;
// SNMPAPI_SUCCESS records nothing. Returns SNMPAPI_FAILURE.
SNMPAPI_STATUS fail(smiUINT32 code, HSNMP_SESSION session = 0);

// SnmpFreeEntity, SnmpFreeContext, SnmpFreePdu and SnmpFreeVbl: the handle must be a
// live record of kind T, else SNMPAPI_ENTITY_INVALID.
template <typename T>
SNMPAPI_STATUS freeRecord(smiUINT32 handle)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<T>(handle) == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    releaseLiveHandle(handle);
    return SNMPAPI_SUCCESS;
}

// The transport's table, marking it initialised in this process.
const TransportOps& transport(TransportKind kind);
bool transportInitialised(TransportKind kind);
// The order in which a session's transports are received from and closed.
inline constexpr TransportKind kTransportOrder[] = {TransportKind::Udp, TransportKind::Ipx, TransportKind::Serial};
// The session's flag telling whether it has opened the transport.
bool& openedFlag(SessionRecord& session, TransportKind kind);

// Deep copies and releases of the engine's descriptors. A leaf held in a record may
// sit in its holder's LeafRoom; `room` names it (null: the leaf is on the heap, as
// everything handed to callers is). Heap parts are std::malloc blocks.

// Storage for a leaf of `bytes` octets: the room when it fits, else a heap block
// (null when that fails).
void* leafStorage(std::size_t bytes, LeafRoom* room);

// Inline: a decoded list of bindings is released binding by binding for every message.

// Frees a leaf unless it lives in the room: the one release of leaves held in records.
inline void releaseLeaf(const void* storage, const LeafRoom* room)
{
    if (storage != room) std::free(const_cast<void*>(storage));
}

// The leaf a value points at, or null for the syntaxes that hold none.
inline const void* valueLeaf(const smiVALUE& value)
{
    switch (valueHolds(value.syntax)) {
    case ValueHolds::Octets:
    case ValueHolds::Bits: return value.value.string.ptr;
    case ValueHolds::Oid: return value.value.oid.ptr;
    default: return nullptr;
    }
}

inline void freeOid(smiOID& oid, const LeafRoom* room = nullptr)
{
    releaseLeaf(oid.ptr, room);
    oid = {};
}

inline void freeValue(smiVALUE& value, const LeafRoom* room = nullptr)
{
    if (const void* leaf = valueLeaf(value)) releaseLeaf(leaf, room);
    value = {};
}

// Frees what a binding holds on the heap and leaves its descriptors as they are: for
// bindings whose record goes away.
inline void releaseBindingLeaves(const VarBind& binding)
{
    releaseLeaf(binding.name.ptr, &binding.nameRoom);
    if (const void* leaf = valueLeaf(binding.value)) releaseLeaf(leaf, &binding.valueRoom);
}

// Frees the heap leaves of a list's bindings and empties it.
inline void releaseBindings(VblRecord& list)
{
    for (smiUINT32 i = 0; i < list.count; ++i) releaseBindingLeaves(list.entries[i]);
    list.count = 0;
}

// Frees the v1 trap descriptors a PDU holds while it is converted (left after a failed decode).
inline void releaseTrapLeaves(PduRecord& pdu)
{
    freeOid(pdu.enterprise, &pdu.enterpriseRoom);
    releaseLeaf(std::exchange(pdu.agentAddress, smiOCTETS{}).ptr, &pdu.agentAddressRoom);
}

inline void freeBinding(VarBind& binding)
{
    releaseBindingLeaves(binding);
    binding.name = {};
    binding.value = {};
}

// Each returns SNMPAPI_SUCCESS or a failure code and leaves `to` empty on failure.
smiUINT32 copyOid(const smiOID& from, smiOID& to, LeafRoom* room = nullptr);
smiUINT32 copyValue(const smiVALUE& from, smiVALUE& to, LeafRoom* room = nullptr);
// Missing name: SNMPAPI_OID_INVALID; missing value: SNMPAPI_OTHER_ERROR. The copy's
// leaves go into the rooms given (null: the heap); on failure both are left empty.
smiUINT32 copyBinding(const smiOID* name, const smiVALUE* value, smiOID& toName, LeafRoom* nameRoom, smiVALUE& toValue,
                      LeafRoom* valueRoom);
// Into the binding's own rooms.
smiUINT32 copyBinding(const smiOID* name, const smiVALUE* value, VarBind& to);
// A leaf's new place when its descriptor moves from the holder of `from` to that of
// `to`: a heap block changes hands, a leaf in the old room is copied to the new.
smiUINT32* movedLeaf(smiUINT32* arcs, smiUINT32 count, const LeafRoom& from, LeafRoom& to);
smiBYTE* movedLeaf(smiBYTE* octets, std::size_t count, const LeafRoom& from, LeafRoom& to);

// Where the list holds its binding at a 1-based index: SNMPAPI_INDEX_INVALID
// beyond it, SNMPAPI_OTHER_ERROR without a place for either pointer.
inline smiUINT32 peekBinding(const VblRecord& list, smiUINT32 index, const smiOID** name, const smiVALUE** value)
{
    if (index == 0 || index > list.count) return SNMPAPI_INDEX_INVALID;
    if (name == nullptr || value == nullptr) return SNMPAPI_OTHER_ERROR;
    const VarBind& entry = list.entries[index - 1];
    *name = &entry.name;
    *value = &entry.value;
    return SNMPAPI_SUCCESS;
}

// Owns a binding's leaves until they are handed over to a VBL or a caller.
class OwnedBinding {
public:
    OwnedBinding() = default;
    OwnedBinding(const OwnedBinding&) = delete;
    OwnedBinding& operator=(const OwnedBinding&) = delete;
    ~OwnedBinding() { freeBinding(m_binding); }

    VarBind& get() { return m_binding; }
    VarBind release() { return std::exchange(m_binding, VarBind{}); }

private:
    VarBind m_binding{};
};

}  // namespace snmp::detail
