// The subset of the Basic Encoding Rules (X.690) that SNMPv1 messages use.
//
// BerDecoder reads forward through a received buffer; BerEncoder writes
// backwards from the end of its buffer, so every element's length is known
// when its header is written (one pass, no length pre-computation):
//
//   BerEncoder enc(buffer, sizeof buffer);          // SEQUENCE { INTEGER 5, NULL }
//   enc.beginElement();                              // the SEQUENCE
//   enc.beginElement(); enc.endElement(SNMP_SYNTAX_NULL);   // last member first
//   enc.writeValue(intValue);
//   enc.endElement(SNMP_SYNTAX_SEQUENCE);
//   smiOCTETS out = enc.result();
//
//   BerDecoder dec(message.ptr, message.len);        // a SEQUENCE of values
//   dec.openElement(SNMP_SYNTAX_SEQUENCE);
//   while (!dec.atEnd()) dec.readValue(&value);      // ...and keep each value
//   dec.closeElement();
//
// Every operation returns 1 on success and 0 on failure, leaving the reason
// (a WinSNMP code: 2, 9, 11, 19 or 99) in error(). The first failure sticks:
// a codec refuses every later operation, since its stack no longer matches
// the data. Decoded octets and sub-identifiers go into the room the caller
// offers when they fit (a LeafRoom inside the structure that keeps them) and are
// heap copies (std::malloc) otherwise, or always without a room; the caller frees
// a heap copy (a pointer other than its room) with SnmpFreeDescriptor. A failed
// read leaves nothing allocated in the value it was filling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "snmp/smi.h"

namespace snmp {

inline constexpr int kBerMaxDepth = 32;
inline constexpr smiUINT32 kLeafRoomArcs = 32;

// Releases a std::malloc block: decoded leaves that went to the heap.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};

// Room for one decoded leaf, an OID's sub-identifiers or a string's octets, kept
// beside its descriptor so that a typical leaf needs no heap block.
union LeafRoom {
    smiUINT32 arcs[kLeafRoomArcs];
    smiBYTE octets[kLeafRoomArcs * sizeof(smiUINT32)];
};

// The octet forms of the encoding, shared by the decoder and the encoder.
namespace ber_form {
inline constexpr smiBYTE kHighTagNumber = 0x1F;  // low five bits all ones: the multi-octet tag form
inline constexpr smiBYTE kLongLength = 0x80;     // alone: indefinite; with a count: long form
inline constexpr smiBYTE kLengthCountMask = 0x7F;
inline constexpr smiBYTE kMoreGroups = 0x80;  // continuation bit of a base-128 sub-identifier group
inline constexpr smiBYTE kGroupMask = 0x7F;
inline constexpr smiUINT32 kLargestTag = 0xFF;
inline constexpr std::size_t kMaxLengthOctets = 4;  // lengths are 32-bit
inline constexpr std::size_t kMaxNumberOctets = 4;
inline constexpr std::size_t kMaxCounter64Octets = 8;
inline constexpr smiUINT32 kArcsPerFirstArc = 40;  // first group = 40 × first arc + second arc
inline constexpr smiUINT32 kMaxFirstArc = 2;
inline constexpr smiUINT32 kUint32Max = std::numeric_limits<smiUINT32>::max();
inline constexpr smiUINT32 kAnyTag = kUint32Max;  // an element read by whatever tag it has
}  // namespace ber_form

class BerDecoder {
public:
    BerDecoder(const smiBYTE* data, smiUINT32 length);

    smiUINT32 error() const { return m_error; }
    const smiBYTE* cursor() const { return m_cursor; }

    // Reads a tag and length and narrows the limit to the element; tag receives the tag.
    int openElement(smiUINT32* tag);
    // As openElement, failing with SNMPAPI_MESSAGE_INVALID when the tag is not the expected one.
    int openElement(smiUINT32 expectedTag);
    // Checks that the element ends here (or consumes 00 00 for an indefinite one) and pops it.
    int closeElement();
    // True when the innermost element has no further member: a definite one at its
    // limit, an indefinite one at its end-of-contents pair (or out of octets).
    bool atEnd() const;

    // Opens an element, reads its content by its tag (syntax = tag) into `room`
    // when it fits, closes it.
    int readValue(smiVALUE* value, LeafRoom* room = nullptr);

    // Whole primitive elements: open one of the expected tag, read its contents, close
    // it. Octets and sub-identifiers go into `room` (roomSize of them) when they fit,
    // else to the heap. A failure after the contents were read frees what went to the
    // heap and leaves the descriptor empty.
    int readSignedElement(smiINT32* value);
    int readUnsignedElement(smiUINT32 expectedTag, smiUINT32* value);
    int readOctetsElement(smiUINT32 expectedTag, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize);
    int readOidElement(smiOID* value, smiUINT32* room, smiUINT32 roomSize);

private:
    enum class LengthMode { Definite = 1, Indefinite = 2 };

    struct Level {
        const smiBYTE* limit;
        LengthMode mode;
    };

    // A tag and length read; `read` is false when reading failed.
    struct Header {
        smiUINT32 tag;
        smiUINT32 length;
        bool indefinite;
        bool read;
    };

    // Keeps the first code and leaves no octets to read, so that every later read
    // fails on its own bounds check and the inline paths need no look at m_error.
    int fail(smiUINT32 code)
    {
        if (m_error == 0) m_error = code;
        m_limit = m_cursor;
        return 0;
    }
    std::size_t remaining() const { return static_cast<std::size_t>(m_limit - m_cursor); }
    const smiBYTE* endOfContentsPair() const;
    int readLength(smiUINT32* length, bool* indefinite);
    Header readAnyHeader();
    Header readHeader();
    int admit(const Header& header);
    void push(const Header& header);
    int open(smiUINT32& tag);
    template <typename Contents, typename Discard>
    int readElement(smiUINT32 expectedTag, Contents contents, Discard discard);

    // Contents running from the cursor to `end`.
    int readNumber(const smiBYTE* end, std::size_t maxOctets, bool signExtend, std::uint64_t* value);
    int readSignedTo(const smiBYTE* end, smiINT32* value);
    int readUnsignedTo(const smiBYTE* end, smiUINT32* value);
    int readCounter64To(const smiBYTE* end, smiCNTR64* value);
    int copyOctets(std::size_t count, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize);
    int readOctetsTo(const smiBYTE* end, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize);
    int readBitsTo(const smiBYTE* end, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize);
    int readOidTo(const smiBYTE* end, smiOID* value, smiUINT32* room, smiUINT32 roomSize);
    int readContents(smiUINT32 tag, const smiBYTE* end, smiVALUE* value, LeafRoom* room);

    const smiBYTE* m_cursor;
    const smiBYTE* m_limit;
    LengthMode m_mode = LengthMode::Definite;
    int m_depth = 0;
    Level m_stack[kBerMaxDepth];
    smiUINT32 m_error = 0;
};

class BerEncoder {
public:
    BerEncoder(smiBYTE* buffer, smiUINT32 capacity);

    smiUINT32 error() const { return m_error; }

    // Marks the content end of a new element at the current write position.
    int beginElement();
    // Writes the element's length and tag in front of its content and pops it.
    int endElement(smiUINT32 tag);

    // Contents only; the caller frames them with beginElement/endElement.
    int writeSigned(smiINT32 value);
    int writeUnsigned(smiUINT32 value);
    int writeCounter64(const smiCNTR64& value);
    int writeOctets(const smiOCTETS& value);
    int writeBits(const smiOCTETS& value);
    int writeOid(const smiOID& value);

    // A whole element: begin, content by the value's syntax, end with the syntax as tag.
    int writeValue(const smiVALUE& value);

    // The encoded octets: from the write position to the end of the buffer.
    smiOCTETS result() const;

private:
    int fail(smiUINT32 code);
    std::size_t room() const { return static_cast<std::size_t>(m_write - m_start); }
    int put(smiBYTE octet);
    int putOctets(const smiBYTE* octets, std::size_t count);
    int putLength(std::size_t length);
    int putUnsigned(std::uint64_t value);
    int putSubIdentifier(std::uint64_t value);

    // Only definite lengths are written, so a level needs no length mode.
    smiBYTE* m_start;
    smiBYTE* m_end;
    smiBYTE* m_write;
    smiBYTE* m_contentEnd;
    int m_depth = 0;
    smiBYTE* m_stack[kBerMaxDepth];
    smiUINT32 m_error = 0;
};

// ---- The decoder's inline paths ------------------------------------------------------------
// A received trap is some twenty elements and a few dozen sub-identifiers, decoded for
// every datagram: the common forms are read here, forced inline into the message layer
// (a call per element cost as much as the element), and only the rare ones (long
// lengths, indefinite forms, bit strings, Counter64) take calls.

namespace ber_detail {

// Frees a decoded leaf unless it sits in its room, and empties the descriptor, so a
// read that fails after its copy leaves nothing behind.
template <typename Descriptor>
void discardLeaf(Descriptor* value, const void* room)
{
    if (value->ptr != room) std::free(value->ptr);
    *value = {};
}

inline void freeContent(smiVALUE* value, const LeafRoom* room)
{
    switch (valueHolds(value->syntax)) {
    case ValueHolds::Octets:
    case ValueHolds::Bits: discardLeaf(&value->value.string, room); break;
    case ValueHolds::Oid: discardLeaf(&value->value.oid, room); break;
    default: break;
    }
}

// subid ::= (1xxxxxxx)* 0xxxxxxx    (base 128, most significant group first)
// In: `at` on the first group. Out: the value, `at` past its last group; false when the
// octets end inside it or it would not fit in 32 bits.
inline bool readSubIdentifier(const smiBYTE*& at, const smiBYTE* end, smiUINT32& subId)
{
    subId = 0;
    smiBYTE octet = 0;
    do {
        if (at == end || subId > (ber_form::kUint32Max >> 7)) return false;
        octet = *at++;
        subId = (subId << 7) | (octet & ber_form::kGroupMask);
    } while ((octet & ber_form::kMoreGroups) != 0);
    return true;
}

inline smiBYTE* octetRoom(LeafRoom* room)
{
    return room == nullptr ? nullptr : room->octets;
}
inline smiUINT32* arcRoom(LeafRoom* room)
{
    return room == nullptr ? nullptr : room->arcs;
}

}  // namespace ber_detail

// As readAnyHeader; the common forms, a low tag with a short length or one length
// octet, take one bounds check.
[[gnu::always_inline]] inline BerDecoder::Header BerDecoder::readHeader()
{
    const smiBYTE* const at = m_cursor;
    if (m_limit - at >= 3 && (at[0] & ber_form::kHighTagNumber) != ber_form::kHighTagNumber) {
        if ((at[1] & ber_form::kLongLength) == 0) {
            m_cursor = at + 2;
            return {at[0], at[1], false, true};
        }
        // 0x81 n: the long form of a message or PDU of 128 to 255 octets.
        if (at[1] == (ber_form::kLongLength | 1)) {
            m_cursor = at + 3;
            return {at[0], at[2], false, true};
        }
    }
    return readAnyHeader();
}

// Whether one more element may open here: the nesting depth, and a definite length
// within what is left (compared against the rest rather than forming cursor + length,
// which could leave the buffer).
[[gnu::always_inline]] inline int BerDecoder::admit(const Header& header)
{
    if (!header.read) return 0;
    if (m_depth == kBerMaxDepth) return fail(SNMPAPI_OTHER_ERROR);
    if (!header.indefinite && header.length > remaining()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    return 1;
}

[[gnu::always_inline]] inline void BerDecoder::push(const Header& header)
{
    m_stack[m_depth++] = {m_limit, m_mode};
    if (header.indefinite) {
        m_mode = LengthMode::Indefinite;
    } else {
        m_limit = m_cursor + header.length;
        m_mode = LengthMode::Definite;
    }
}

// element ::= tag length contents [00 00 when the length is indefinite]
// In: cursor at the tag. Out: the tag; the element pushed, the limit narrowed to its contents.
[[gnu::always_inline]] inline int BerDecoder::open(smiUINT32& tag)
{
    const Header header = readHeader();
    if (!admit(header)) return 0;
    push(header);
    tag = header.tag;
    return 1;
}

[[gnu::always_inline]] inline int BerDecoder::openElement(smiUINT32* tag)
{
    return open(*tag);
}

// element ::= expectedTag length contents
// In: cursor at the tag. Out: as openElement; any other tag fails with SNMPAPI_MESSAGE_INVALID.
[[gnu::always_inline]] inline int BerDecoder::openElement(smiUINT32 expectedTag)
{
    smiUINT32 tag = 0;
    if (!open(tag)) return 0;
    return tag == expectedTag ? 1 : fail(SNMPAPI_MESSAGE_INVALID);
}

// end ::= (nothing, at the limit) | 00 00
// In: cursor after the element's last member. Out: the element popped, cursor past its end.
[[gnu::always_inline]] inline int BerDecoder::closeElement()
{
    if (m_error != 0) return 0;
    if (m_depth == 0) return fail(SNMPAPI_OTHER_ERROR);
    if (m_mode == LengthMode::Indefinite) {
        if (remaining() < 2) return fail(SNMPAPI_OUTPUT_TRUNCATED);
        if (m_cursor[0] != 0 || m_cursor[1] != 0) return fail(SNMPAPI_MESSAGE_INVALID);
        m_cursor += 2;
    } else if (m_cursor != m_limit) {
        return fail(SNMPAPI_MESSAGE_INVALID);
    }
    const Level& outer = m_stack[--m_depth];
    m_limit = outer.limit;
    m_mode = outer.mode;
    return 1;
}

[[gnu::always_inline]] inline bool BerDecoder::atEnd() const
{
    if (m_mode == LengthMode::Definite) return m_cursor == m_limit;
    return remaining() < 2 || (m_cursor[0] == 0 && m_cursor[1] == 0);
}

// primitive ::= expectedTag length contents    (any tag for kAnyTag)
// In: cursor at the tag. Out: the contents read by `contents(tag, end)`, the end checked as
// closeElement checks it; on a failed end check, `discard()` frees what the contents took.
// A definite element is read up to its end without a stack entry; an indefinite one is
// pushed, as its end is found in the octets.
template <typename Contents, typename Discard>
[[gnu::always_inline]] inline int BerDecoder::readElement(smiUINT32 expectedTag, Contents contents, Discard discard)
{
    const Header header = readHeader();
    if (!admit(header)) return 0;
    if (header.indefinite) push(header);
    if (expectedTag != ber_form::kAnyTag && header.tag != expectedTag) return fail(SNMPAPI_MESSAGE_INVALID);
    const smiBYTE* const end = header.indefinite ? endOfContentsPair() : m_cursor + header.length;
    if (!contents(header.tag, end)) return 0;
    if (header.indefinite ? closeElement() != 0 : m_cursor == end) return 1;
    if (!header.indefinite) fail(SNMPAPI_MESSAGE_INVALID);
    discard();
    return 0;
}

// number ::= byte{1..maxOctets}, or 00 byte{maxOctets}    (big-endian)
// In: cursor at the contents, which run to end. Out: the value, sign- or zero-extended from its first octet.
[[gnu::always_inline]] inline int BerDecoder::readNumber(const smiBYTE* end, std::size_t maxOctets, bool signExtend,
                                                         std::uint64_t* value)
{
    const std::size_t count = static_cast<std::size_t>(end - m_cursor);
    if (count == 0 || count > maxOctets + 1 || (count == maxOctets + 1 && m_cursor[0] != 0)) {
        return fail(SNMPAPI_OUTPUT_TRUNCATED);
    }
    std::uint64_t result = m_cursor[0];
    if (signExtend) {
        result = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(m_cursor[0])));
    }
    for (const smiBYTE* at = m_cursor + 1; at != end; ++at) result = (result << 8) | *at;
    m_cursor = end;
    *value = result;
    return 1;
}

// integer ::= byte{1..4} | 00 byte{4}    (two's complement)
[[gnu::always_inline]] inline int BerDecoder::readSignedTo(const smiBYTE* end, smiINT32* value)
{
    std::uint64_t number = 0;
    if (!readNumber(end, ber_form::kMaxNumberOctets, true, &number)) return 0;
    *value = static_cast<smiINT32>(static_cast<smiUINT32>(number));
    return 1;
}

// unsigned ::= byte{1..4} | 00 byte{4}    (Counter32, Gauge32, TimeTicks, UInteger32, the version)
[[gnu::always_inline]] inline int BerDecoder::readUnsignedTo(const smiBYTE* end, smiUINT32* value)
{
    std::uint64_t number = 0;
    if (!readNumber(end, ber_form::kMaxNumberOctets, false, &number)) return 0;
    *value = static_cast<smiUINT32>(number);
    return 1;
}

// Copies count octets from the cursor into the room when they fit, else to the heap;
// zero octets give {0, nullptr}.
[[gnu::always_inline]] inline int BerDecoder::copyOctets(std::size_t count, smiOCTETS* value, smiBYTE* room,
                                                         smiUINT32 roomSize)
{
    smiBYTE* copy = nullptr;
    if (count != 0) {
        copy = room != nullptr && count <= roomSize ? room : static_cast<smiBYTE*>(std::malloc(count));
        if (copy == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
        std::memcpy(copy, m_cursor, count);
        m_cursor += count;
    }
    value->len = static_cast<smiUINT32>(count);
    value->ptr = copy;
    return 1;
}

// octets ::= byte*    (OCTET STRING, IpAddress, Opaque, NsapAddress)
// Out: a copy of the contents (in the room or the heap); cursor past them.
[[gnu::always_inline]] inline int BerDecoder::readOctetsTo(const smiBYTE* end, smiOCTETS* value, smiBYTE* room,
                                                           smiUINT32 roomSize)
{
    return copyOctets(static_cast<std::size_t>(end - m_cursor), value, room, roomSize);
}

// oid ::= subid*    subid ::= (1xxxxxxx)* 0xxxxxxx    (base 128, most significant first)
// Out: the sub-identifiers (in the room, or a heap array when they do not fit), the first
// group split into two arcs. A sub-identifier beyond 32 bits fails with
// SNMPAPI_OUTPUT_TRUNCATED, like a too-long INTEGER.
[[gnu::always_inline]] inline int BerDecoder::readOidTo(const smiBYTE* end, smiOID* value, smiUINT32* room,
                                                        smiUINT32 roomSize)
{
    using namespace ber_form;
    const std::size_t length = static_cast<std::size_t>(end - m_cursor);
    if (length == 0) {
        *value = {};
        return 1;
    }
    // Every sub-identifier ends in an octet without the continuation bit and the
    // first gives two arcs: the room is taken when it holds that many arcs, else one
    // heap block of that size, so no arc needs a check of the space left. The ends
    // are counted only when the octets alone do not show that the room suffices.
    std::unique_ptr<smiUINT32[], FreeDeleter> heap;
    smiUINT32* arcs = room;
    if (room == nullptr || length + 1 > roomSize) {
        std::size_t mostArcs = length + 1;
        if (room != nullptr) {
            mostArcs = 1;
            for (const smiBYTE* octet = m_cursor; octet != end; ++octet) {
                mostArcs += (*octet & kMoreGroups) == 0 ? 1 : 0;
            }
        }
        if (room == nullptr || mostArcs > roomSize) {
            heap.reset(static_cast<smiUINT32*>(std::malloc(mostArcs * sizeof(smiUINT32))));
            if (heap == nullptr) return fail(SNMPAPI_ALLOC_ERROR);
            arcs = heap.get();
        }
    }
    // Local cursors: the stores into the arcs would otherwise make the member's every
    // step a memory access. Most sub-identifiers are below 128, one octet each, and
    // are taken as they stand.
    const smiBYTE* at = m_cursor;
    smiUINT32 subId = *at;
    if ((subId & kMoreGroups) == 0) {
        ++at;
    } else if (!ber_detail::readSubIdentifier(at, end, subId)) {
        m_cursor = at;
        return fail(SNMPAPI_OUTPUT_TRUNCATED);
    }
    const smiUINT32 first = subId < kArcsPerFirstArc ? 0 : subId < kMaxFirstArc * kArcsPerFirstArc ? 1 : kMaxFirstArc;
    arcs[0] = first;
    arcs[1] = subId - first * kArcsPerFirstArc;
    smiUINT32* next = arcs + 2;
    while (at != end) {
        subId = *at;
        if ((subId & kMoreGroups) == 0) {
            ++at;
        } else if (!ber_detail::readSubIdentifier(at, end, subId)) {
            m_cursor = at;
            return fail(SNMPAPI_OUTPUT_TRUNCATED);
        }
        *next++ = subId;
    }
    m_cursor = at;
    value->len = static_cast<smiUINT32>(next - arcs);
    value->ptr = arcs;
    (void)heap.release();
    return 1;
}

// In: the element's tag, cursor at its contents, which run to end. Out: the value read by
// that tag (octets or sub-identifiers in the room when they fit, heap parts owned by the
// caller otherwise).
[[gnu::always_inline]] inline int BerDecoder::readContents(smiUINT32 tag, const smiBYTE* end, smiVALUE* value,
                                                           LeafRoom* room)
{
    const smiUINT32 octetSpace = room == nullptr ? 0 : sizeof room->octets;
    const smiUINT32 arcSpace = room == nullptr ? 0 : kLeafRoomArcs;
    int read = 0;
    switch (tag) {
    case SNMP_SYNTAX_INT: read = readSignedTo(end, &value->value.sNumber); break;
    case SNMP_SYNTAX_BITS: read = readBitsTo(end, &value->value.string, ber_detail::octetRoom(room), octetSpace); break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
        read = readOctetsTo(end, &value->value.string, ber_detail::octetRoom(room), octetSpace);
        break;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
        value->value.empty = 0;  // the end check refuses contents
        read = 1;
        break;
    case SNMP_SYNTAX_OID: read = readOidTo(end, &value->value.oid, ber_detail::arcRoom(room), arcSpace); break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: read = readUnsignedTo(end, &value->value.uNumber); break;
    case SNMP_SYNTAX_CNTR64: read = readCounter64To(end, &value->value.hNumber); break;
    default: return fail(SNMPAPI_MESSAGE_INVALID);
    }
    if (read) value->syntax = tag;
    return read;
}

// The whole-element reads hand their contents readers to readElement as lambdas, inlined
// like the rest (the GNU spelling: the standard attribute would name the lambda's type).

// value ::= tag length contents, read by its tag into an smiVALUE (syntax = tag)
[[gnu::always_inline]] inline int BerDecoder::readValue(smiVALUE* value, LeafRoom* room)
{
    return readElement(
        ber_form::kAnyTag,
        [&](smiUINT32 tag, const smiBYTE* end)
            __attribute__((always_inline)) { return readContents(tag, end, value, room); },
        [&] { ber_detail::freeContent(value, room); });
}

[[gnu::always_inline]] inline int BerDecoder::readSignedElement(smiINT32* value)
{
    return readElement(
        SNMP_SYNTAX_INT,
        [&](smiUINT32, const smiBYTE* end) __attribute__((always_inline)) { return readSignedTo(end, value); }, [] {});
}

[[gnu::always_inline]] inline int BerDecoder::readUnsignedElement(smiUINT32 expectedTag, smiUINT32* value)
{
    return readElement(
        expectedTag,
        [&](smiUINT32, const smiBYTE* end) __attribute__((always_inline)) { return readUnsignedTo(end, value); },
        [] {});
}

[[gnu::always_inline]] inline int BerDecoder::readOctetsElement(smiUINT32 expectedTag, smiOCTETS* value, smiBYTE* room,
                                                                smiUINT32 roomSize)
{
    return readElement(
        expectedTag,
        [&](smiUINT32, const smiBYTE* end)
            __attribute__((always_inline)) { return readOctetsTo(end, value, room, roomSize); },
        [&] { ber_detail::discardLeaf(value, room); });
}

[[gnu::always_inline]] inline int BerDecoder::readOidElement(smiOID* value, smiUINT32* room, smiUINT32 roomSize)
{
    return readElement(
        SNMP_SYNTAX_OID,
        [&](smiUINT32, const smiBYTE* end)
            __attribute__((always_inline)) { return readOidTo(end, value, room, roomSize); },
        [&] { ber_detail::discardLeaf(value, room); });
}

}  // namespace snmp
