#include "snmp/ber.h"

#include <cstring>

namespace snmp {

using namespace ber_form;

// ---- BerDecoder: the rare forms; the common ones are inline in ber.h ----------------------

// The stack is left unset: only levels below m_depth are ever read.
BerDecoder::BerDecoder(const smiBYTE* data, smiUINT32 length) : m_cursor(data), m_limit(data + length) {}

// length ::= 0x80 | 0x00..0x7F | (0x80 + n) byte{n}    (n octets, most significant first)
// In: cursor at the length octet. Out: the length or the indefinite flag; cursor past it.
// A length wider than 32 bits fails with SNMPAPI_OUTPUT_TRUNCATED, as no message can hold it.
int BerDecoder::readLength(smiUINT32* length, bool* indefinite)
{
    if (remaining() == 0) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE first = *m_cursor++;
    *indefinite = first == kLongLength;
    if ((first & kLongLength) == 0 || *indefinite) {
        *length = first & kLengthCountMask;
        return 1;
    }
    const std::size_t count = first & kLengthCountMask;
    if (count > remaining()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE* const end = m_cursor + count;
    while (m_cursor != end && *m_cursor == 0) ++m_cursor;
    if (static_cast<std::size_t>(end - m_cursor) > kMaxLengthOctets) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    smiUINT32 value = 0;
    while (m_cursor != end) value = (value << 8) | *m_cursor++;
    *length = value;
    return 1;
}

// header ::= tag length    (tag one octet, low five bits not all ones)
// In: cursor at the tag. Out: the tag and the length or the indefinite flag; cursor at the contents.
BerDecoder::Header BerDecoder::readAnyHeader()
{
    Header header{};
    if (m_error != 0) return header;
    if (remaining() == 0) {
        fail(SNMPAPI_OUTPUT_TRUNCATED);
        return header;
    }
    header.tag = *m_cursor++;
    if ((header.tag & kHighTagNumber) == kHighTagNumber) {
        fail(SNMPAPI_MESSAGE_INVALID);
        return header;
    }
    header.read = readLength(&header.length, &header.indefinite) != 0;
    return header;
}

// An indefinite primitive's contents run to the first 00 00 pair before the limit, or to the limit.
const smiBYTE* BerDecoder::endOfContentsPair() const
{
    const std::size_t available = remaining();
    for (std::size_t i = 0; i + 1 < available; ++i) {
        if (m_cursor[i] == 0 && m_cursor[i + 1] == 0) return m_cursor + i;
    }
    return m_limit;
}

// counter64 ::= byte{1..8} | 00 byte{8}; the value as {high, low}.
int BerDecoder::readCounter64To(const smiBYTE* end, smiCNTR64* value)
{
    std::uint64_t number = 0;
    if (!readNumber(end, kMaxCounter64Octets, false, &number)) return 0;
    value->hipart = static_cast<smiUINT32>(number >> 32);
    value->lopart = static_cast<smiUINT32>(number);
    return 1;
}

// bitstring ::= unusedBits byte*
// Out: a copy of the bit octets (in the room or the heap), len = their number of bits.
// An unused-bit count above 7, or above 0 with no octets, would give a negative or
// wrapped bit count and is refused as malformed.
int BerDecoder::readBitsTo(const smiBYTE* end, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize)
{
    const std::size_t count = static_cast<std::size_t>(end - m_cursor);
    if (count == 0) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    const smiBYTE unused = m_cursor[0];
    const std::size_t octets = count - 1;
    if (unused > 7 || (octets == 0 && unused != 0)) return fail(SNMPAPI_MESSAGE_INVALID);
    if (octets > kUint32Max / 8) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    ++m_cursor;
    if (!copyOctets(octets, value, room, roomSize)) return 0;
    value->len = static_cast<smiUINT32>(octets * 8 - unused);
    return 1;
}

// ---- BerEncoder ---------------------------------------------------------------------------

BerEncoder::BerEncoder(smiBYTE* buffer, smiUINT32 capacity)
    : m_start(buffer), m_end(buffer + capacity), m_write(m_end), m_contentEnd(m_end), m_stack{}
{
}

int BerEncoder::fail(smiUINT32 code)
{
    m_error = code;
    return 0;
}

int BerEncoder::put(smiBYTE octet)
{
    if (m_write == m_start) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    *--m_write = octet;
    return 1;
}

int BerEncoder::putOctets(const smiBYTE* octets, std::size_t count)
{
    if (count > room()) return fail(SNMPAPI_OUTPUT_TRUNCATED);
    if (count == 0) return 1;  // an empty string may carry a null pointer
    m_write -= count;
    std::memcpy(m_write, octets, count);
    return 1;
}

// length ::= 0x00..0x7F | (0x80 + n) byte{n}    (n as small as possible)
// In: the length. Out: its octets in front of the write position.
int BerEncoder::putLength(std::size_t length)
{
    if (length < kLongLength) return put(static_cast<smiBYTE>(length));
    smiBYTE count = 0;
    for (; length != 0; length >>= 8, ++count) {
        if (!put(static_cast<smiBYTE>(length))) return 0;
    }
    return put(static_cast<smiBYTE>(kLongLength | count));
}

// unsigned ::= [00] byte{1..8}    (minimal big-endian; 00 in front when the top bit is set)
// In: the value. Out: its octets in front of the write position.
int BerEncoder::putUnsigned(std::uint64_t value)
{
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
int BerEncoder::putSubIdentifier(std::uint64_t value)
{
    if (!put(static_cast<smiBYTE>(value & kGroupMask))) return 0;
    for (value >>= 7; value != 0; value >>= 7) {
        if (!put(static_cast<smiBYTE>((value & kGroupMask) | kMoreGroups))) return 0;
    }
    return 1;
}

// In: write position after the element's last member. Out: the element pushed, its content end marked.
int BerEncoder::beginElement()
{
    if (m_error != 0) return 0;
    if (m_depth == kBerMaxDepth) return fail(SNMPAPI_OTHER_ERROR);
    m_stack[m_depth++] = m_contentEnd;
    m_contentEnd = m_write;
    return 1;
}

// element ::= tag length contents    (tag one octet, low five bits not all ones)
// In: write position at the element's first member. Out: header written, element popped.
int BerEncoder::endElement(smiUINT32 tag)
{
    if (m_error != 0) return 0;
    if (m_depth == 0) return fail(SNMPAPI_OTHER_ERROR);
    if (tag > kLargestTag || (tag & kHighTagNumber) == kHighTagNumber) return fail(SNMPAPI_MESSAGE_INVALID);
    if (!putLength(static_cast<std::size_t>(m_contentEnd - m_write)) || !put(static_cast<smiBYTE>(tag))) return 0;
    m_contentEnd = m_stack[--m_depth];
    return 1;
}

// integer ::= byte{1..4}    (minimal two's complement)
// In: the value. Out: its contents in front of the write position.
int BerEncoder::writeSigned(smiINT32 value)
{
    if (m_error != 0) return 0;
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
int BerEncoder::writeUnsigned(smiUINT32 value)
{
    if (m_error != 0) return 0;
    return putUnsigned(value);
}

// counter64 ::= [00] byte{1..8}
// In: the value {high, low}. Out: its contents in front of the write position.
int BerEncoder::writeCounter64(const smiCNTR64& value)
{
    if (m_error != 0) return 0;
    return putUnsigned((static_cast<std::uint64_t>(value.hipart) << 32) | value.lopart);
}

// octets ::= byte*
// In: the octets. Out: copied in front of the write position.
int BerEncoder::writeOctets(const smiOCTETS& value)
{
    if (m_error != 0) return 0;
    return putOctets(value.ptr, value.len);
}

// bitstring ::= unusedBits byte{ceil(n / 8)}
// In: value.len = n bits at value.ptr. Out: the contents in front of the write position.
int BerEncoder::writeBits(const smiOCTETS& value)
{
    if (m_error != 0) return 0;
    const std::size_t tail = value.len % 8;
    return putOctets(value.ptr, bitStringOctets(value.len)) && put(static_cast<smiBYTE>((8 - tail) % 8));
}

// oid ::= subid(40 × arc1 + arc2) subid(arc3) ...
// In: at least two sub-identifiers (else SNMPAPI_OID_INVALID). Out: the contents, written last first.
int BerEncoder::writeOid(const smiOID& value)
{
    if (m_error != 0) return 0;
    if (value.len < 2) return fail(SNMPAPI_OID_INVALID);
    for (smiUINT32 i = value.len - 1; i >= 2; --i) {
        if (!putSubIdentifier(value.ptr[i])) return 0;
    }
    // Computed in 64 bits: 40 × 2 + a large second arc does not fit in 32.
    return putSubIdentifier(std::uint64_t{value.ptr[0]} * kArcsPerFirstArc + value.ptr[1]);
}

// value ::= syntax length contents
// In: an smiVALUE of a known syntax (else SNMPAPI_MESSAGE_INVALID). Out: the whole element.
int BerEncoder::writeValue(const smiVALUE& value)
{
    if (!beginElement()) return 0;
    int written = 0;
    switch (valueHolds(value.syntax)) {
    case ValueHolds::Number:
        written =
            value.syntax == SNMP_SYNTAX_INT ? writeSigned(value.value.sNumber) : writeUnsigned(value.value.uNumber);
        break;
    case ValueHolds::Counter64: written = writeCounter64(value.value.hNumber); break;
    case ValueHolds::Bits: written = writeBits(value.value.string); break;
    case ValueHolds::Octets: written = writeOctets(value.value.string); break;
    case ValueHolds::Oid: written = writeOid(value.value.oid); break;
    case ValueHolds::Empty: written = 1; break;
    case ValueHolds::Unknown: return fail(SNMPAPI_MESSAGE_INVALID);
    }
    return written && endElement(value.syntax);
}

smiOCTETS BerEncoder::result() const
{
    return {static_cast<smiUINT32>(m_end - m_write), m_write};
}

}  // namespace snmp
