// Variable-binding lists, object identifiers and the descriptors the engine hands out.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "snmp/engine_internal.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

// Used by SnmpStrToOid both to build a component and in its overflow test; the two must use the
// same base.
constexpr smiUINT32 kDecimalBase = 10;

// `octets` is the number of bytes to copy, while `from.len` keeps the unit of the syntax, which is
// bits for a bit string. Keeping them apart lets one routine serve both kinds: storage is sized
// from `octets` and the length is carried over unchanged. With no bytes to copy, the result has a
// null pointer and still succeeds, even if the source pointer is null.
smiUINT32 copyOctets(const smiOCTETS& from, smiUINT32 octets, smiOCTETS& to, LeafRoom* room)
{
    to = {};
    if (octets == 0) {
        to.len = from.len;
        return SNMPAPI_SUCCESS;
    }
    if (from.ptr == nullptr) return SNMPAPI_OTHER_ERROR;
    to.ptr = static_cast<smiBYTE*>(leafStorage(octets, room));
    if (to.ptr == nullptr) return SNMPAPI_ALLOC_ERROR;
    std::memcpy(to.ptr, from.ptr, octets);
    to.len = from.len;
    return SNMPAPI_SUCCESS;
}

// Re-points a value's leaf after its descriptor moved from one binding to another.
void moveValueLeaf(smiVALUE& value, const LeafRoom& from, LeafRoom& to)
{
    // Only these three kinds keep a pointer; the other syntaxes store their value inside the
    // descriptor, which the plain copy has already moved.
    switch (valueHolds(value.syntax)) {
    case ValueHolds::Octets:
        value.value.string.ptr = movedLeaf(value.value.string.ptr, value.value.string.len, from, to);
        break;
    case ValueHolds::Bits:
        // The length counts bits here, so it is turned into octets before it can serve as a byte
        // count.
        value.value.string.ptr = movedLeaf(value.value.string.ptr, bitStringOctets(value.value.string.len), from, to);
        break;
    case ValueHolds::Oid: value.value.oid.ptr = movedLeaf(value.value.oid.ptr, value.value.oid.len, from, to); break;
    default: break;
    }
}

VblRecord* findVbl(HSNMP_VBL vbl)
{
    return findRecord<VblRecord>(vbl);
}

}  // namespace

// Picks where a leaf lives: in the binding's own room when one is given and the bytes fit,
// otherwise on the heap. A null result means malloc failed. Passing a null room forces a heap
// block, which is needed for data that must outlive or leave the binding.
void* leafStorage(std::size_t bytes, LeafRoom* room)
{
    return room != nullptr && bytes <= sizeof(LeafRoom) ? static_cast<void*>(room) : std::malloc(bytes);
}

// The pointer itself tells where the leaf lives. If it points at the old room, the arcs are copied
// to the new room and the new address is returned; otherwise it is a heap block (or null), whose
// ownership passes along with the unchanged pointer. `count` is in arcs, not bytes.
smiUINT32* movedLeaf(smiUINT32* arcs, smiUINT32 count, const LeafRoom& from, LeafRoom& to)
{
    if (arcs != from.arcs) return arcs;
    std::memcpy(to.arcs, from.arcs, count * sizeof(smiUINT32));
    return to.arcs;
}

// Same rule as the overload for arcs, but `count` is in bytes.
smiBYTE* movedLeaf(smiBYTE* octets, std::size_t count, const LeafRoom& from, LeafRoom& to)
{
    if (octets != from.octets) return octets;
    std::memcpy(to.octets, from.octets, count);
    return to.octets;
}

// The exchange takes both descriptors and leaves the source's empty, so a heap leaf has one owner.
// The rooms do not travel with the descriptors, so a leaf stored in the source's room must then be
// copied and re-pointed, or it would refer into the other object.
VarBind::VarBind(VarBind&& other) noexcept
    : name(std::exchange(other.name, smiOID{})), value(std::exchange(other.value, smiVALUE{}))
{
    name.ptr = movedLeaf(name.ptr, name.len, other.nameRoom, nameRoom);
    moveValueLeaf(value, other.valueRoom, valueRoom);
}

VarBind& VarBind::operator=(VarBind&& other) noexcept
{
    // Without this test, self-assignment would free the very leaves it is about to take.
    if (this == &other) return *this;
    // Must come before the descriptors are overwritten, since they hold the only pointers to the
    // old heap leaves.
    freeBinding(*this);
    name = std::exchange(other.name, smiOID{});
    value = std::exchange(other.value, smiVALUE{});
    name.ptr = movedLeaf(name.ptr, name.len, other.nameRoom, nameRoom);
    moveValueLeaf(value, other.valueRoom, valueRoom);
    return *this;
}

// Whatever `to` held is overwritten without being freed, so the caller releases it first. An
// identifier of length 0 copies successfully as an empty one; a null pointer with a nonzero length
// is refused. The length is set last, so a failed copy leaves `to` empty.
smiUINT32 copyOid(const smiOID& from, smiOID& to, LeafRoom* room)
{
    to = {};
    if (from.len == 0) return SNMPAPI_SUCCESS;
    if (from.ptr == nullptr) return SNMPAPI_OID_INVALID;
    to.ptr = static_cast<smiUINT32*>(leafStorage(from.len * sizeof(smiUINT32), room));
    if (to.ptr == nullptr) return SNMPAPI_ALLOC_ERROR;
    std::memcpy(to.ptr, from.ptr, from.len * sizeof(smiUINT32));
    to.len = from.len;
    return SNMPAPI_SUCCESS;
}

smiUINT32 copyValue(const smiVALUE& from, smiVALUE& to, LeafRoom* room)
{
    to = {};
    smiUINT32 result = SNMPAPI_SUCCESS;
    switch (valueHolds(from.syntax)) {
    case ValueHolds::Number: to.value.uNumber = from.value.uNumber; break;
    case ValueHolds::Counter64: to.value.hNumber = from.value.hNumber; break;
    case ValueHolds::Octets:
        result = copyOctets(from.value.string, from.value.string.len, to.value.string, room);
        break;
    case ValueHolds::Bits:
        result = copyOctets(from.value.string, bitStringOctets(from.value.string.len), to.value.string, room);
        break;
    case ValueHolds::Oid:
        result = copyOid(from.value.oid, to.value.oid, room);
        // copyBinding reports a bad name as SNMPAPI_OID_INVALID; a bad identifier inside the value
        // gets another code so the two can be told apart.
        if (result == SNMPAPI_OID_INVALID) result = SNMPAPI_OTHER_ERROR;
        break;
    case ValueHolds::Empty: to.value.empty = 0; break;
    case ValueHolds::Unknown: return SNMPAPI_SYNTAX_INVALID;
    }
    // Written only after the leaf is in place, so a failed copy never carries a syntax that claims
    // a leaf.
    if (result == SNMPAPI_SUCCESS) to.syntax = from.syntax;
    return result;
}

// Both outputs are cleared before the arguments are checked, so they are well defined on every
// failure. As in copyOid, earlier contents are not freed here; the VarBind overload does that
// first.
smiUINT32 copyBinding(const smiOID* name, const smiVALUE* value, smiOID& toName, LeafRoom* nameRoom, smiVALUE& toValue,
                      LeafRoom* valueRoom)
{
    toName = {};
    toValue = {};
    if (name == nullptr) return SNMPAPI_OID_INVALID;
    if (value == nullptr) return SNMPAPI_OTHER_ERROR;
    const smiUINT32 named = copyOid(*name, toName, nameRoom);
    if (named != SNMPAPI_SUCCESS) return named;
    const smiUINT32 valued = copyValue(*value, toValue, valueRoom);
    // The name was copied before the value failed, so it is released here and the caller has
    // nothing to clean up.
    if (valued != SNMPAPI_SUCCESS) freeOid(toName, nameRoom);
    return valued;
}

smiUINT32 copyBinding(const smiOID* name, const smiVALUE* value, VarBind& to)
{
    freeBinding(to);
    return copyBinding(name, value, to.name, &to.nameRoom, to.value, &to.valueRoom);
}

}  // namespace snmp::detail

using namespace snmp::detail;

// ---- Variable-binding lists --------------------------------------------------------------

HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    PendingHandles pending;
    const HSNMP_VBL vbl = pending.add(createRecord<VblRecord>(session));
    if (vbl == 0) return fail(SNMPAPI_ALLOC_ERROR, session);
    // The first binding is added only when both name and value are given; otherwise the list
    // starts empty. SnmpSetVb has already called fail with its own code, so no second call is made
    // that would replace it.
    if (name != nullptr && value != nullptr && SnmpSetVb(vbl, 0, name, value) == SNMPAPI_FAILURE) {
        return SNMPAPI_FAILURE;
    }
    // Reached only on full success; each failure return after the creation leaves the handle with
    // `pending`.
    pending.keep();
    return vbl;
}

HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (findRecord<SessionRecord>(session) == nullptr) return fail(SNMPAPI_SESSION_INVALID);
    const VblRecord* source = findVbl(vbl);
    if (source == nullptr) return fail(SNMPAPI_VBL_INVALID, session);
    PendingHandles pending;
    const HSNMP_VBL copy = pending.add(createRecord<VblRecord>(session));
    if (copy == 0) return fail(SNMPAPI_ALLOC_ERROR, session);
    VblRecord& target = *findVbl(copy);
    for (smiUINT32 i = 0; i < source->count; ++i) {
        const smiUINT32 copied = copyBinding(&source->entries[i].name, &source->entries[i].value, target.fresh(i));
        if (copied != SNMPAPI_SUCCESS) return fail(copied, session);
        // Raised after each successful copy, so the count covers only complete bindings if a later
        // one fails.
        target.count = i + 1;
    }
    pending.keep();
    return copy;
}

SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl)
{
    return freeRecord<VblRecord>(vbl);
}

SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const VblRecord* record = findVbl(vbl);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    return record->count;
}

SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const VblRecord* record = findVbl(vbl);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    // Indexes start at 1, so index 1 is entries[0]. Zero is refused here; it has a meaning only in
    // SnmpSetVb.
    if (index == 0 || index > record->count) return fail(SNMPAPI_INDEX_INVALID, record->session);
    if (name == nullptr || value == nullptr) return fail(SNMPAPI_OTHER_ERROR, record->session);
    const VarBind& entry = record->entries[index - 1];
    // Heap copies: the caller frees them with SnmpFreeDescriptor.
    smiOID nameCopy{};
    smiVALUE valueCopy{};
    // The copies go into locals, and the caller's descriptors are written only after both name and
    // value succeed, so a failure leaves them as they were.
    const smiUINT32 copied = copyBinding(&entry.name, &entry.value, nameCopy, nullptr, valueCopy, nullptr);
    if (copied != SNMPAPI_SUCCESS) return fail(copied, record->session);
    *name = nameCopy;
    *value = valueCopy;
    return SNMPAPI_SUCCESS;
}

// Hands out pointers to const descriptors instead of the copies SnmpGetVb makes. peekBinding
// receives the index and both outputs and returns a code; this function passes a failing one to
// fail.
SNMPAPI_STATUS SnmpPeekVb(HSNMP_VBL vbl, smiUINT32 index, const smiOID** name, const smiVALUE** value)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const VblRecord* record = findVbl(vbl);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    const smiUINT32 peeked = peekBinding(*record, index, name, value);
    return peeked == SNMPAPI_SUCCESS ? SNMPAPI_SUCCESS : fail(peeked, record->session);
}

// Index 0 appends; 1 up to the count replaces. With three bindings, 0 creates the fourth, 2
// replaces entries[1], and 4 is refused, so the list never gets gaps.
SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPCOID name, smiLPCVALUE value)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    VblRecord* record = findVbl(vbl);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (index > record->count) return fail(SNMPAPI_INDEX_INVALID, record->session);
    // The limit matters only when appending, because a replacement does not lengthen the list.
    if (index == 0 && record->count == kMaxVarBinds) return fail(SNMPAPI_OUTPUT_TRUNCATED, record->session);
    // The copy is finished before the list is touched. A failure therefore leaves the list
    // unchanged, and `name` and `value` may even point into the entry being replaced.
    OwnedBinding copy;
    const smiUINT32 copied = copyBinding(name, value, copy.get());
    if (copied != SNMPAPI_SUCCESS) return fail(copied, record->session);
    if (index == 0) {
        // The old count is the position of the new slot, so the count goes up only after the slot
        // is filled.
        record->fresh(record->count) = copy.release();
        ++record->count;
    } else {
        // Assigning releases the replaced entry's name too, not only its value: both were ours.
        record->entries[index - 1] = copy.release();
    }
    return SNMPAPI_SUCCESS;
}

// Later bindings move down by one: deleting index 2 of 4 moves entries[2] to entries[1] and
// entries[3] to entries[2], so old index 3 is now 2. A caller deleting in a loop must allow for
// that.
SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    VblRecord* record = findVbl(vbl);
    if (record == nullptr) return fail(SNMPAPI_ENTITY_INVALID);
    if (index == 0 || index > record->count) return fail(SNMPAPI_INDEX_INVALID, record->session);
    // Needed when the last binding is deleted, since the loop below then does not run and nothing
    // else would release it.
    freeBinding(record->entries[index - 1]);
    // Each move empties its source, so the last entry is left empty.
    for (smiUINT32 i = index; i < record->count; ++i) record->entries[i - 1] = std::move(record->entries[i]);
    --record->count;
    return SNMPAPI_SUCCESS;
}

// ---- Object identifiers ------------------------------------------------------------------

// Components are decimal numbers between dots; an empty one reads as 0, so "1.3."
// is 1.3.0. A component beyond 32 bits is refused rather than wrapped.
SNMPAPI_STATUS SnmpStrToOid(const char* text, smiLPOID oid)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (oid == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    *oid = {};
    if (text == nullptr) return fail(SNMPAPI_OID_INVALID);
    // One more than the number of dots, which gives the exact array size before any component is
    // parsed.
    smiUINT32 count = 1;
    for (const char* p = text; *p != '\0'; ++p) count += *p == '.' ? 1 : 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Refuses an empty text or a lone non-digit, which the rule for empty components would
    // otherwise have to judge. A single "." has two components and reads as 0.0.
    if (count == 1 && !isDigit(text[0])) return fail(SNMPAPI_OID_INVALID);

    smiOID parsed{};
    parsed.ptr = static_cast<smiUINT32*>(std::malloc(count * sizeof(smiUINT32)));
    if (parsed.ptr == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
    const char* p = text;
    for (smiUINT32 i = 0; i < count; ++i) {
        // Every earlier component ended at a dot, and there are exactly count - 1 dots, so this
        // step cannot pass the terminator.
        if (i != 0) ++p;  // the dot
        smiUINT32 component = 0;
        for (; isDigit(*p); ++p) {
            const auto digit = static_cast<smiUINT32>(*p - '0');
            // Tests before multiplying, as unsigned arithmetic would wrap silently. At 429496729 a
            // next digit of 5 gives a bound of 429496729 and is accepted as 4294967295; a 6 gives
            // 429496728 and is refused.
            if (component > (std::numeric_limits<smiUINT32>::max() - digit) / kDecimalBase) {
                freeOid(parsed);
                return fail(SNMPAPI_OID_INVALID);
            }
            component = component * kDecimalBase + digit;
        }
        if (*p != '.' && *p != '\0') {
            freeOid(parsed);
            return fail(SNMPAPI_OID_INVALID);
        }
        parsed.ptr[i] = component;
    }
    // The output stays empty until every component is parsed. On success the heap array passes to
    // the caller, and the return value is the component count.
    parsed.len = count;
    *oid = parsed;
    return count;
}

// Returns the characters written including the terminator, so "1.3.6" returns 6 and needs a size
// of at least 6. If the buffer is null or too small, nothing is written, not even a shortened
// text.
SNMPAPI_STATUS SnmpOidToStr(smiLPCOID oid, smiUINT32 size, char* buffer)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    if (oid == nullptr || oid->len == 0 || oid->ptr == nullptr) return fail(SNMPAPI_OID_INVALID);
    std::string text;
    for (smiUINT32 i = 0; i < oid->len; ++i) {
        if (i != 0) text += '.';
        text += std::to_string(oid->ptr[i]);
    }
    const std::size_t needed = text.size() + 1;
    if (buffer == nullptr || needed > size) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    std::memcpy(buffer, text.c_str(), needed);
    return static_cast<SNMPAPI_STATUS>(needed);
}

SNMPAPI_STATUS SnmpOidCopy(smiLPCOID source, smiLPOID destination)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    // copyOid would accept a zero length as success, so it is refused here; the length returned on
    // success is thus at least 1.
    if (source == nullptr || source->len == 0 || source->ptr == nullptr) return fail(SNMPAPI_OID_INVALID);
    if (destination == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    const smiUINT32 copied = copyOid(*source, *destination);
    return copied == SNMPAPI_SUCCESS ? destination->len : fail(copied);
}

// Orders by the first differing component, looking at no more than `maxLength` of them, where 0
// means no limit.
SNMPAPI_STATUS SnmpOidCompare(smiLPCOID a, smiLPCOID b, smiUINT32 maxLength, smiINT* result)
{
    if (currentClient() == nullptr) return SNMPAPI_FAILURE;
    const auto empty = [](smiLPCOID oid) { return oid == nullptr || oid->len == 0 || oid->ptr == nullptr; };
    if (empty(a) || empty(b)) return fail(SNMPAPI_OID_INVALID);
    if (result == nullptr) return fail(SNMPAPI_OTHER_ERROR);
    smiUINT32 compared = a->len < b->len ? a->len : b->len;
    if (maxLength != 0 && maxLength < compared) compared = maxLength;
    for (smiUINT32 i = 0; i < compared; ++i) {
        if (a->ptr[i] != b->ptr[i]) {
            *result = a->ptr[i] < b->ptr[i] ? -1 : 1;
            return SNMPAPI_SUCCESS;
        }
    }
    if ((maxLength != 0 && compared == maxLength) || a->len == b->len) {
        *result = 0;
    } else {
        *result = a->len < b->len ? -1 : 1;
    }
    return SNMPAPI_SUCCESS;
}

// Needs no client record: memory handed out before SnmpCleanup must still go back.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOCTETS descriptor)
{
    // A syntax without a leaf, or a null descriptor, is ignored and still reported as success.
    // Clearing the descriptor afterwards makes a second call harmless, since freeing a null
    // pointer does nothing.
    if (descriptor != nullptr && snmp::holdsLeaf(syntax)) {
        std::free(descriptor->ptr);
        *descriptor = {};
    }
    return SNMPAPI_SUCCESS;
}

// Identifier form of the call above, with the same rule for null and for syntaxes without a leaf.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOID descriptor)
{
    if (descriptor != nullptr && snmp::holdsLeaf(syntax)) freeOid(*descriptor);
    return SNMPAPI_SUCCESS;
}
