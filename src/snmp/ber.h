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

#include "snmp/smi.h"

namespace snmp {

inline constexpr int kBerMaxDepth = 32;
inline constexpr smiUINT32 kLeafRoomArcs = 32;

// Room for one decoded leaf, an OID's sub-identifiers or a string's octets, kept
// beside its descriptor so that a typical leaf needs no heap block.
union LeafRoom {
    smiUINT32 arcs[kLeafRoomArcs];
    smiBYTE octets[kLeafRoomArcs * sizeof(smiUINT32)];
};

class BerDecoder {
public:
    BerDecoder(const smiBYTE* data, smiUINT32 length);

    smiUINT32 error() const { return error_; }
    const smiBYTE* cursor() const { return cursor_; }

    // Reads a tag and length and narrows the limit to the element; tag receives the tag.
    int openElement(smiUINT32* tag);
    // As openElement, failing with SNMPAPI_MESSAGE_INVALID when the tag is not the expected one.
    int openElement(smiUINT32 expectedTag);
    // Checks that the element ends here (or consumes 00 00 for an indefinite one) and pops it.
    int closeElement();
    // True when the innermost element has no further member: a definite one at its
    // limit, an indefinite one at its end-of-contents pair (or out of octets).
    bool atEnd() const;

    // Contents of the element just opened. Octets and sub-identifiers go into
    // `room` (roomSize of them) when they fit, else to the heap.
    int readSigned(smiINT32* value);
    int readUnsigned(smiUINT32* value);
    int readCounter64(smiCNTR64* value);
    int readOctets(smiOCTETS* value, smiBYTE* room = nullptr, smiUINT32 roomSize = 0);
    int readBits(smiOCTETS* value, smiBYTE* room = nullptr, smiUINT32 roomSize = 0);
    int readOid(smiOID* value, smiUINT32* room = nullptr, smiUINT32 roomSize = 0);

    // Opens an element, reads its content by its tag (syntax = tag) into `room`
    // when it fits, closes it.
    int readValue(smiVALUE* value, LeafRoom* room = nullptr);

private:
    enum class LengthMode { Definite = 1, Indefinite = 2 };

    struct Level {
        const smiBYTE* limit;
        LengthMode mode;
    };

    int fail(smiUINT32 code);
    int open(smiUINT32& tag);
    std::size_t remaining() const { return static_cast<std::size_t>(limit_ - cursor_); }
    std::size_t contentLength() const;
    int readLength(smiUINT32* length, bool* indefinite);
    int readNumber(std::size_t maxOctets, bool signExtend, std::uint64_t* value);
    int copyOctets(std::size_t count, smiOCTETS* value, smiBYTE* room, smiUINT32 roomSize);

    const smiBYTE* cursor_;
    const smiBYTE* limit_;
    LengthMode mode_ = LengthMode::Definite;
    int depth_ = 0;
    Level stack_[kBerMaxDepth];
    smiUINT32 error_ = 0;
};

class BerEncoder {
public:
    BerEncoder(smiBYTE* buffer, smiUINT32 capacity);

    smiUINT32 error() const { return error_; }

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
    std::size_t room() const { return static_cast<std::size_t>(write_ - start_); }
    int put(smiBYTE octet);
    int putOctets(const smiBYTE* octets, std::size_t count);
    int putLength(std::size_t length);
    int putUnsigned(std::uint64_t value);
    int putSubIdentifier(std::uint64_t value);

    // Only definite lengths are written, so a level needs no length mode.
    smiBYTE* start_;
    smiBYTE* end_;
    smiBYTE* write_;
    smiBYTE* contentEnd_;
    int depth_ = 0;
    smiBYTE* stack_[kBerMaxDepth];
    smiUINT32 error_ = 0;
};

}  // namespace snmp
