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
// Every operation returns 1 on success and 0 on failure, leaving the reason
// (a WinSNMP code: 2, 9, 11, 19 or 99) in error(); the first failure sticks.
// Decoded octets and sub-identifiers are heap copies (std::malloc) owned by
// the caller, who frees them with SnmpFreeDescriptor.
#pragma once

#include <cstdint>

#include "snmp/smi.h"

namespace snmp {

inline constexpr int kBerMaxDepth = 32;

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

    // Contents of the element just opened.
    int readSigned(smiINT32* value);
    int readUnsigned(smiUINT32* value);
    int readCounter64(smiCNTR64* value);
    int readOctets(smiOCTETS* value);
    int readBits(smiOCTETS* value);
    int readOid(smiOID* value);

    // Opens an element, reads its content by its tag (syntax = tag), closes it.
    int readValue(smiVALUE* value);

private:
    int fail(smiUINT32 code);
    smiUINT32 contentLength() const;

    struct Level {
        const smiBYTE* limit;
        int mode;
    };

    const smiBYTE* start_;
    const smiBYTE* cursor_;
    const smiBYTE* limit_;
    int mode_ = kDefinite;
    int depth_ = 0;
    Level stack_[kBerMaxDepth];
    smiUINT32 error_ = 0;

    static constexpr int kDefinite = 1;
    static constexpr int kIndefinite = 2;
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
    int put(smiBYTE octet);

    struct Level {
        smiBYTE* contentEnd;
        int mode;
    };

    smiBYTE* start_;
    smiBYTE* end_;
    smiBYTE* write_;
    smiBYTE* contentEnd_;
    int mode_ = 1;
    int depth_ = 0;
    Level stack_[kBerMaxDepth];
    smiUINT32 error_ = 0;
};

}  // namespace snmp
