#include "snmp/ber.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace snmp {
namespace {

constexpr smiBYTE kHighTagNumber = 0x1F;     // low five bits all ones: the multi-octet tag form
constexpr smiBYTE kLongLength = 0x80;        // alone: indefinite; with a count: long form
constexpr smiBYTE kLengthCountMask = 0x7F;
constexpr smiBYTE kMoreGroups = 0x80;        // continuation bit of a base-128 sub-identifier group
constexpr smiBYTE kGroupMask = 0x7F;
constexpr smiUINT32 kLargestTag = 0xFF;
constexpr std::size_t kMaxLengthOctets = 4;  // lengths are 32-bit
constexpr std::size_t kMaxNumberOctets = 4;
constexpr std::size_t kMaxCounter64Octets = 8;
constexpr smiUINT32 kArcsPerFirstArc = 40;   // first group = 40 × first arc + second arc
constexpr smiUINT32 kMaxFirstArc = 2;
constexpr smiUINT32 kUint32Max = std::numeric_limits<smiUINT32>::max();

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Releases what a decoded value holds outside its room, so a read that fails after its
// copy leaves nothing behind.
void freeContent(smiVALUE* value, const LeafRoom* room) {
    void* storage = nullptr;
    switch (value->syntax) {
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
        storage = std::exchange(value->value.string, smiOCTETS{}).ptr;
        break;
    case SNMP_SYNTAX_OID:
        storage = std::exchange(value->value.oid, smiOID{}).ptr;
        break;
    default:
        break;
    }
    if (storage != room) std::free(storage);
}

smiBYTE* octetRoom(LeafRoom* room) { return room == nullptr ? nullptr : room->octets; }
smiUINT32* arcRoom(LeafRoom* room) { return room == nullptr ? nullptr : room->arcs; }

}  // namespace

// ---- BerDecoder ---------------------------------------------------------------------------

// The stack is left unset: only levels below depth_ are ever read.
BerDecoder::BerDecoder(const smiBYTE* data, smiUINT32 length)
    : cursor_(data), limit_(data + length) {}

int BerDecoder::fail(smiUINT32 code) {
    error_ = code;
    return 0;
}

// length ::= 0x80 | 0x00..0x7F | (0x80 + n) byte{n}    (n octets, most significant first)
// In: cursor at the length octet. Out: the length or the indefinite flag; cursor past it.
// A length wider than 32 bits fails with SNMPAPI_OUTPUT_TRUNCATED, as no message can hold it.
int BerDecoder::readLength(smiUINT32* length, bool* indefinite) {
    if (remaining() == 0) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE first = *cursor_++;
    *indefinite = first == kLongLength;
    if ((first & kLongLength) == 0 || *indefinite) {
        *length = first & kLengthCountMask;
        return 1;
    }
    const std::size_t count = first & kLengthCountMask;
    if (count > remaining()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE* const end = cursor_ + count;
    while (cursor_ != end && *cursor_ == 0) ++cursor_;
    if (static_cast<std::size_t>(end - cursor_) > kMaxLengthOctets) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    smiUINT32 value = 0;
    while (cursor_ != end) value = (value << 8) | *cursor_++;
    *length = value;
    return 1;
}

// element ::= tag length contents [00 00 when the length is indefinite]
// In: cursor at the tag. Out: the tag; the element pushed, the limit narrowed to its contents.
// Inlined into both openElement forms and readValue: the decoder opens some twenty
// elements per trap, and a call per open costs as much as the open itself.
inline int BerDecoder::open(smiUINT32& tag) {
    if (error_ != 0) return 0;
    if (remaining() == 0) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE octet = *cursor_++;
    if ((octet & kHighTagNumber) == kHighTagNumber) return fail(SNMPAPI_MESSAGE_INVALID);
    smiUINT32 length = 0;
    bool indefinite = false;
    // The short form, by far the most common, is read here without the general path.
    if (remaining() != 0 && (*cursor_ & kLongLength) == 0) {
        length = *cursor_++;
    } else if (!readLength(&length, &indefinite)) {
        return 0;
    }
    if (depth_ == kBerMaxDepth) return fail(SNMPAPI_OTHER_ERROR);
    // Compare against what is left rather than forming cursor + length, which could leave the buffer.
    if (!indefinite && length > remaining()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    stack_[depth_++] = {limit_, mode_};
    if (indefinite) {
        mode_ = LengthMode::Indefinite;
    } else {
        limit_ = cursor_ + length;
        mode_ = LengthMode::Definite;
    }
    tag = octet;
    return 1;
}

int BerDecoder::openElement(smiUINT32* tag) {
    return open(*tag);
}

// element ::= expectedTag length contents
// In: cursor at the tag. Out: as openElement; any other tag fails with SNMPAPI_MESSAGE_INVALID.
int BerDecoder::openElement(smiUINT32 expectedTag) {
    smiUINT32 tag = 0;
    if (!open(tag)) return 0;
    return tag == expectedTag ? 1 : fail(SNMPAPI_MESSAGE_INVALID);
}

// end ::= (nothing, at the limit) | 00 00
// In: cursor after the element's last member. Out: the element popped, cursor past its end.
int BerDecoder::closeElement() {
    if (error_ != 0) return 0;
    if (depth_ == 0) return fail(SNMPAPI_OTHER_ERROR);
    if (mode_ == LengthMode::Indefinite) {
        if (remaining() < 2) return fail(SNMPAPI_OUTPUT_TRUNCATED);
        if (cursor_[0] != 0 || cursor_[1] != 0) return fail(SNMPAPI_MESSAGE_INVALID);
        cursor_ += 2;
    } else if (cursor_ != limit_) {
        return fail(SNMPAPI_MESSAGE_INVALID);
    }
    const Level& outer = stack_[--depth_];
    limit_ = outer.limit;
    mode_ = outer.mode;
    return 1;
}

bool BerDecoder::atEnd() const {
    if (mode_ == LengthMode::Definite) return cursor_ == limit_;
    return remaining() < 2 || (cursor_[0] == 0 && cursor_[1] == 0);
}

// A primitive element's contents run to the limit, or in indefinite form to the first 00 00 pair.
std::size_t BerDecoder::contentLength() const {
    const std::size_t available = remaining();
    if (mode_ == LengthMode::Definite) return available;
    for (std::size_t i = 0; i + 1 < available; ++i) {
        if (cursor_[i] == 0 && cursor_[i + 1] == 0) return i;
    }
    return available;
}

// number ::= byte{1..maxOctets}, or 00 byte{maxOctets}    (big-endian)
// In: cursor at the contents. Out: the value, sign- or zero-extended from its first octet.
int BerDecoder::readNumber(std::size_t maxOctets, bool signExtend, std::uint64_t* value) {
    if (error_ != 0) return 0;
    const std::size_t count = contentLength();
    if (count == 0 || count > maxOctets + 1 || (count == maxOctets + 1 && cursor_[0] != 0)) {
        return fail(SNMPAPI_OUTPUT_TRUNCATED);
    }
    std::uint64_t result = cursor_[0];
    if (signExtend) result = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(cursor_[0])));
    for (std::size_t i = 1; i < count; ++i) result = (result << 8) | cursor_[i];
    cursor_ += count;
    *value = result;
    return 1;
}

// integer ::= 0x02 length byte{1..4} | 0x02 length 00 byte{4}    (two's complement)
// In: cursor at the contents. Out: the signed 32-bit value.
int BerDecoder::readSigned(smiINT32* value) {
    std::uint64_t number = 0;
    if (!readNumber(kMaxNumberOctets, true, &number)) return 0;
    *value = static_cast<smiINT32>(static_cast<smiUINT32>(number));
    return 1;
}

// unsigned ::= (0x41 | 0x42 | 0x43 | 0x47 | 0x02) length byte{1..4} | ... length 00 byte{4}
// In: cursor at the contents. Out: the unsigned 32-bit value.
int BerDecoder::readUnsigned(smiUINT32* value) {
    std::uint64_t number = 0;
    if (!readNumber(kMaxNumberOctets, false, &number)) return 0;
    *value = static_cast<smiUINT32>(number);
    return 1;
}

// counter64 ::= 0x46 length byte{1..8} | 0x46 length 00 byte{8}
// In: cursor at the contents. Out: the 64-bit value as {high, low}.
int BerDecoder::readCounter64(smiCNTR64* value) {
    std::uint64_t number = 0;
    if (!readNumber(kMaxCounter64Octets, false, &number)) return 0;
    value->hipart = static_cast<smiUINT32>(number >> 32);
    value->lopart = static_cast<smiUINT32>(number);
    return 1;
}

// Copies count octets from the cursor into the room when they fit, else to the heap;
// zero octets give {0, nullptr}.
int BerDecoder::copyOctets(std::size_t count, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize) {
    smiBYTE* copy = nullptr;
    if (count != 0) {
        copy = room != nullptr && count <= roomSize ? room : static_cast<smiBYTE*>(std::malloc(count));
        if (copy == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
        std::memcpy(copy, cursor_, count);
        cursor_ += count;
    }
    value->len = static_cast<smiUINT32>(count);
    value->ptr = copy;
    return 1;
}

// octets ::= (0x04 | 0x40 | 0x44 | 0x45) length byte*
// In: cursor at the contents. Out: a copy of the contents (in the room or the heap); cursor past them.
int BerDecoder::readOctets(smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize) {
    if (error_ != 0) return 0;
    return copyOctets(contentLength(), value, room, roomSize);
}

// bitstring ::= 0x03 length unusedBits(0..7) byte*
// In: cursor at the contents. Out: a copy of the bit octets (in the room or the heap), len = their number of bits.
// An unused-bit count above 7, or above 0 with no octets, would give a negative or
// wrapped bit count and is refused as malformed.
int BerDecoder::readBits(smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize) {
    if (error_ != 0) return 0;
    const std::size_t count = contentLength();
    if (count == 0) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE unused = cursor_[0];
    const std::size_t octets = count - 1;
    if (unused > 7 || (octets == 0 && unused != 0)) return fail(SNMPAPI_MESSAGE_INVALID);
    if (octets > kUint32Max / 8) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    ++cursor_;
    if (!copyOctets(octets, value, room, roomSize)) return 0;
    value->len = static_cast<smiUINT32>(octets * 8 - unused);
    return 1;
}

// oid ::= 0x06 length subid*    subid ::= (1xxxxxxx)* 0xxxxxxx    (base 128, most significant first)
// In: cursor at the contents. Out: the sub-identifiers (in the room, or a heap array when they
// do not fit), the first group split into two arcs. A sub-identifier beyond 32 bits fails with
// SNMPAPI_OUTPUT_TRUNCATED, like a too-long INTEGER.
int BerDecoder::readOid(smiOID* value, smiUINT32* room, smiUINT32 roomSize) {
    if (error_ != 0) return 0;
    const std::size_t length = contentLength();
    const smiBYTE* const end = cursor_ + length;
    // Every sub-identifier ends in an octet without the continuation bit and the
    // first gives two arcs: the room is taken when it holds that many arcs, else one
    // heap block of that size, so no arc needs a check of the space left. The ends
    // are counted only when the octets alone do not show that the room suffices.
    std::size_t mostArcs = length + 1;
    if (room != nullptr && mostArcs > roomSize) {
        mostArcs = 1;
        for (const smiBYTE* octet = cursor_; octet != end; ++octet) mostArcs += (*octet & kMoreGroups) == 0 ? 1 : 0;
    }
    std::unique_ptr<smiUINT32[], FreeDeleter> heap;
    smiUINT32* arcs = room;
    if (length != 0 && (room == nullptr || mostArcs > roomSize)) {
        heap.reset(static_cast<smiUINT32*>(std::malloc(mostArcs * sizeof(smiUINT32))));
        if (heap == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
        arcs = heap.get();
    }
    std::size_t count = 0;
    // A local cursor: the stores into the arcs would otherwise make the member's
    // every step a memory access.
    const smiBYTE* at = cursor_;
    while (at != end) {
        smiUINT32 subId = 0;
        smiBYTE octet = 0;
        do {
            if (at == end || subId > (kUint32Max >> 7)) {
                cursor_ = at;
                return fail(SNMPAPI_OUTPUT_TRUNCATED);
            }
            octet = *at++;
            subId = (subId << 7) | (octet & kGroupMask);
        } while ((octet & kMoreGroups) != 0);
        if (count == 0) {
            const smiUINT32 first = subId >= kMaxFirstArc * kArcsPerFirstArc ? kMaxFirstArc : subId / kArcsPerFirstArc;
            arcs[0] = first;
            arcs[1] = subId - first * kArcsPerFirstArc;
            count = 2;
        } else {
            arcs[count++] = subId;
        }
    }
    cursor_ = at;
    value->len = static_cast<smiUINT32>(count);
    value->ptr = count == 0 ? nullptr : arcs;
    (void)heap.release();
    return 1;
}

// value ::= tag length contents, read by its tag into an smiVALUE (syntax = tag)
// In: cursor at the tag. Out: the value (octets or sub-identifiers in the room when they fit, heap
// parts owned by the caller otherwise); cursor past the element.
int BerDecoder::readValue(smiVALUE* value, LeafRoom* room) {
    smiUINT32 tag = 0;
    if (!open(tag)) return 0;
    const smiUINT32 octetSpace = room == nullptr ? 0 : sizeof room->octets;
    const smiUINT32 arcSpace = room == nullptr ? 0 : kLeafRoomArcs;
    int read = 0;
    switch (tag) {
    case SNMP_SYNTAX_INT:
        read = readSigned(&value->value.sNumber);
        break;
    case SNMP_SYNTAX_BITS:
        read = readBits(&value->value.string, octetRoom(room), octetSpace);
        break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
        read = readOctets(&value->value.string, octetRoom(room), octetSpace);
        break;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        value->value.empty = 0;  // closeElement checks that the contents are empty
        read = 1;
        break;
    case SNMP_SYNTAX_OID:
        read = readOid(&value->value.oid, arcRoom(room), arcSpace);
        break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
        read = readUnsigned(&value->value.uNumber);
        break;
    case SNMP_SYNTAX_CNTR64:
        read = readCounter64(&value->value.hNumber);
        break;
    default:
        return fail(SNMPAPI_MESSAGE_INVALID);
    }
    if (!read) return 0;
    value->syntax = tag;
    if (!closeElement()) {
        freeContent(value, room);
        return 0;
    }
    return 1;
}

// ---- BerEncoder ---------------------------------------------------------------------------

BerEncoder::BerEncoder(smiBYTE* buffer, smiUINT32 capacity)
    : start_(buffer), end_(buffer + capacity), write_(end_), contentEnd_(end_), stack_{} {}

int BerEncoder::fail(smiUINT32 code) {
    error_ = code;
    return 0;
}

int BerEncoder::put(smiBYTE octet) {
    if (write_ == start_) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    *--write_ = octet;
    return 1;
}

int BerEncoder::putOctets(const smiBYTE* octets, std::size_t count) {
    if (count > room()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    if (count == 0) return 1;  // an empty string may carry a null pointer
    write_ -= count;
    std::memcpy(write_, octets, count);
    return 1;
}

// length ::= 0x00..0x7F | (0x80 + n) byte{n}    (n as small as possible)
// In: the length. Out: its octets in front of the write position.
int BerEncoder::putLength(std::size_t length) {
    if (length < kLongLength) return put(static_cast<smiBYTE>(length));
    smiBYTE count = 0;
    for (; length != 0; length >>= 8, ++count) {
        if (!put(static_cast<smiBYTE>(length))) return 0;
    }
    return put(static_cast<smiBYTE>(kLongLength | count));
}

// unsigned ::= [00] byte{1..8}    (minimal big-endian; 00 in front when the top bit is set)
// In: the value. Out: its octets in front of the write position.
int BerEncoder::putUnsigned(std::uint64_t value) {
    smiBYTE octet = 0;
    do {
        octet = static_cast<smiBYTE>(value);
        if (!put(octet)) return 0;
        value >>= 8;
    } while (value != 0);
    return (octet & 0x80) != 0 ? put(0) : 1;
}

// subid ::= (1xxxxxxx)* 0xxxxxxx    (base 128, most significant group first)
// In: the sub-identifier. Out: its groups in front of the write position.
int BerEncoder::putSubIdentifier(std::uint64_t value) {
    if (!put(static_cast<smiBYTE>(value & kGroupMask))) return 0;
    for (value >>= 7; value != 0; value >>= 7) {
        if (!put(static_cast<smiBYTE>((value & kGroupMask) | kMoreGroups))) return 0;
    }
    return 1;
}

// In: write position after the element's last member. Out: the element pushed, its content end marked.
int BerEncoder::beginElement() {
    if (error_ != 0) return 0;
    if (depth_ == kBerMaxDepth) return fail(SNMPAPI_OTHER_ERROR);
    stack_[depth_++] = contentEnd_;
    contentEnd_ = write_;
    return 1;
}

// element ::= tag length contents    (tag one octet, low five bits not all ones)
// In: write position at the element's first member. Out: header written, element popped.
int BerEncoder::endElement(smiUINT32 tag) {
    if (error_ != 0) return 0;
    if (depth_ == 0) return fail(SNMPAPI_OTHER_ERROR);
    if (tag > kLargestTag || (tag & kHighTagNumber) == kHighTagNumber) return fail(SNMPAPI_MESSAGE_INVALID);
    if (!putLength(static_cast<std::size_t>(contentEnd_ - write_)) || !put(static_cast<smiBYTE>(tag))) return 0;
    contentEnd_ = stack_[--depth_];
    return 1;
}

// integer ::= byte{1..4}    (minimal two's complement)
// In: the value. Out: its contents in front of the write position.
int BerEncoder::writeSigned(smiINT32 value) {
    if (error_ != 0) return 0;
    smiBYTE octet = 0;
    bool signDone = false;
    do {
        octet = static_cast<smiBYTE>(value);
        if (!put(octet)) return 0;
        value >>= 8;  // arithmetic: the rest keeps the sign
        const bool negative = (octet & 0x80) != 0;
        signDone = (value == 0 && !negative) || (value == -1 && negative);
    } while (!signDone);
    return 1;
}

// unsigned ::= [00] byte{1..4}
// In: the value. Out: its contents in front of the write position.
int BerEncoder::writeUnsigned(smiUINT32 value) {
    if (error_ != 0) return 0;
    return putUnsigned(value);
}

// counter64 ::= [00] byte{1..8}
// In: the value {high, low}. Out: its contents in front of the write position.
int BerEncoder::writeCounter64(const smiCNTR64& value) {
    if (error_ != 0) return 0;
    return putUnsigned((static_cast<std::uint64_t>(value.hipart) << 32) | value.lopart);
}

// octets ::= byte*
// In: the octets. Out: copied in front of the write position.
int BerEncoder::writeOctets(const smiOCTETS& value) {
    if (error_ != 0) return 0;
    return putOctets(value.ptr, value.len);
}

// bitstring ::= unusedBits byte{ceil(n / 8)}
// In: value.len = n bits at value.ptr. Out: the contents in front of the write position.
int BerEncoder::writeBits(const smiOCTETS& value) {
    if (error_ != 0) return 0;
    const std::size_t tail = value.len % 8;
    const std::size_t octets = value.len / 8 + (tail != 0 ? 1 : 0);
    return putOctets(value.ptr, octets) && put(static_cast<smiBYTE>((8 - tail) % 8));
}

// oid ::= subid(40 × arc1 + arc2) subid(arc3) ...
// In: at least two sub-identifiers (else SNMPAPI_OID_INVALID). Out: the contents, written last first.
int BerEncoder::writeOid(const smiOID& value) {
    if (error_ != 0) return 0;
    if (value.len < 2) return fail(SNMPAPI_OID_INVALID);
    for (smiUINT32 i = value.len - 1; i >= 2; --i) {
        if (!putSubIdentifier(value.ptr[i])) return 0;
    }
    // Computed in 64 bits: 40 × 2 + a large second arc does not fit in 32.
    return putSubIdentifier(std::uint64_t{value.ptr[0]} * kArcsPerFirstArc + value.ptr[1]);
}

// value ::= syntax length contents
// In: an smiVALUE of a known syntax (else SNMPAPI_MESSAGE_INVALID). Out: the whole element.
int BerEncoder::writeValue(const smiVALUE& value) {
    if (!beginElement()) return 0;
    int written = 0;
    switch (value.syntax) {
    case SNMP_SYNTAX_INT:
        written = writeSigned(value.value.sNumber);
        break;
    case SNMP_SYNTAX_BITS:
        written = writeBits(value.value.string);
        break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
        written = writeOctets(value.value.string);
        break;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        written = 1;
        break;
    case SNMP_SYNTAX_OID:
        written = writeOid(value.value.oid);
        break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
        written = writeUnsigned(value.value.uNumber);
        break;
    case SNMP_SYNTAX_CNTR64:
        written = writeCounter64(value.value.hNumber);
        break;
    default:
        return fail(SNMPAPI_MESSAGE_INVALID);
    }
    return written && endElement(value.syntax);
}

smiOCTETS BerEncoder::result() const {
    return {static_cast<smiUINT32>(end_ - write_), write_};
}

}  // namespace snmp
