// Value descriptors, handle types and result codes of the SNMP engine.
//
// The names follow the WinSNMP standard so that code written against that
// interface reads the same here. Memory an engine call hands out inside a
// descriptor belongs to the caller and goes back through SnmpFreeDescriptor:
//
//   smiOID oid{};
//   if (SnmpStrToOid("1.3.6.1.2.1.1.3.0", &oid) != SNMPAPI_FAILURE) {
//       ...
//       SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
//   }
#pragma once

#include <cstdint>

using smiBYTE = std::uint8_t;
using smiINT = std::int32_t;
using smiINT32 = std::int32_t;
using smiUINT32 = std::uint32_t;
using smiTIMETICKS = std::uint32_t;

struct smiOCTETS {
    smiUINT32 len = 0;  // octets; for a BIT STRING the number of bits
    smiBYTE* ptr = nullptr;
};

struct smiOID {
    smiUINT32 len = 0;  // number of sub-identifiers
    smiUINT32* ptr = nullptr;
};

struct smiCNTR64 {
    smiUINT32 hipart = 0;
    smiUINT32 lopart = 0;
};

struct smiVALUE {
    smiUINT32 syntax = 0;  // the BER tag of the value
    union {
        smiINT sNumber;
        smiUINT32 uNumber;
        smiCNTR64 hNumber;
        smiOCTETS string;
        smiOID oid;
        smiBYTE empty;
    } value{};
};

using smiLPOID = smiOID*;
using smiLPCOID = const smiOID*;
using smiLPOCTETS = smiOCTETS*;
using smiLPCOCTETS = const smiOCTETS*;
using smiLPVALUE = smiVALUE*;
using smiLPCVALUE = const smiVALUE*;

// Syntaxes are the BER tags of the values.
inline constexpr smiUINT32 SNMP_SYNTAX_INT = 0x02;
inline constexpr smiUINT32 SNMP_SYNTAX_INT32 = SNMP_SYNTAX_INT;
inline constexpr smiUINT32 SNMP_SYNTAX_BITS = 0x03;
inline constexpr smiUINT32 SNMP_SYNTAX_OCTETS = 0x04;
inline constexpr smiUINT32 SNMP_SYNTAX_NULL = 0x05;
inline constexpr smiUINT32 SNMP_SYNTAX_OID = 0x06;
inline constexpr smiUINT32 SNMP_SYNTAX_SEQUENCE = 0x30;
inline constexpr smiUINT32 SNMP_SYNTAX_IPADDR = 0x40;
inline constexpr smiUINT32 SNMP_SYNTAX_CNTR32 = 0x41;
inline constexpr smiUINT32 SNMP_SYNTAX_GAUGE32 = 0x42;
inline constexpr smiUINT32 SNMP_SYNTAX_TIMETICKS = 0x43;
inline constexpr smiUINT32 SNMP_SYNTAX_OPAQUE = 0x44;
inline constexpr smiUINT32 SNMP_SYNTAX_NSAPADDR = 0x45;
inline constexpr smiUINT32 SNMP_SYNTAX_CNTR64 = 0x46;
inline constexpr smiUINT32 SNMP_SYNTAX_UINT32 = 0x47;
inline constexpr smiUINT32 SNMP_SYNTAX_NOSUCHOBJECT = 0x80;
inline constexpr smiUINT32 SNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
inline constexpr smiUINT32 SNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

// PDU types.
inline constexpr smiINT SNMP_PDU_GET = 0xA0;
inline constexpr smiINT SNMP_PDU_GETNEXT = 0xA1;
inline constexpr smiINT SNMP_PDU_RESPONSE = 0xA2;
inline constexpr smiINT SNMP_PDU_SET = 0xA3;
inline constexpr smiINT SNMP_PDU_V1TRAP = 0xA4;
inline constexpr smiINT SNMP_PDU_GETBULK = 0xA5;
inline constexpr smiINT SNMP_PDU_INFORM = 0xA6;
inline constexpr smiINT SNMP_PDU_TRAP = 0xA7;

// Results: an operation returns a handle, a count or 1, and 0 on failure.
using SNMPAPI_STATUS = smiUINT32;
inline constexpr SNMPAPI_STATUS SNMPAPI_FAILURE = 0;

// Codes kept as the last error.
inline constexpr smiUINT32 SNMPAPI_SUCCESS = 1;
inline constexpr smiUINT32 SNMPAPI_ALLOC_ERROR = 2;
inline constexpr smiUINT32 SNMPAPI_CONTEXT_INVALID = 3;
inline constexpr smiUINT32 SNMPAPI_CONTEXT_UNKNOWN = 4;
inline constexpr smiUINT32 SNMPAPI_ENTITY_INVALID = 5;
inline constexpr smiUINT32 SNMPAPI_ENTITY_UNKNOWN = 6;
inline constexpr smiUINT32 SNMPAPI_INDEX_INVALID = 7;
inline constexpr smiUINT32 SNMPAPI_NOOP = 8;
inline constexpr smiUINT32 SNMPAPI_OID_INVALID = 9;
inline constexpr smiUINT32 SNMPAPI_OPERATION_INVALID = 10;
inline constexpr smiUINT32 SNMPAPI_OUTPUT_TRUNCATED = 11;
inline constexpr smiUINT32 SNMPAPI_PDU_INVALID = 12;
inline constexpr smiUINT32 SNMPAPI_SESSION_INVALID = 13;
inline constexpr smiUINT32 SNMPAPI_SYNTAX_INVALID = 14;
inline constexpr smiUINT32 SNMPAPI_VBL_INVALID = 15;
inline constexpr smiUINT32 SNMPAPI_MODE_INVALID = 16;
inline constexpr smiUINT32 SNMPAPI_SIZE_INVALID = 17;
inline constexpr smiUINT32 SNMPAPI_NOT_INITIALIZED = 18;
inline constexpr smiUINT32 SNMPAPI_MESSAGE_INVALID = 19;
inline constexpr smiUINT32 SNMPAPI_HWND_INVALID = 20;
inline constexpr smiUINT32 SNMPAPI_OTHER_ERROR = 99;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_INITIALIZED = 100;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_SUPPORTED = 101;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_AVAILABLE = 102;
inline constexpr smiUINT32 SNMPAPI_TL_RESOURCE_ERROR = 103;
inline constexpr smiUINT32 SNMPAPI_TL_UNDELIVERABLE = 104;
inline constexpr smiUINT32 SNMPAPI_TL_SRC_INVALID = 105;
inline constexpr smiUINT32 SNMPAPI_TL_INVALID_PARAM = 106;
inline constexpr smiUINT32 SNMPAPI_TL_IN_USE = 107;
inline constexpr smiUINT32 SNMPAPI_TL_TIMEOUT = 108;
inline constexpr smiUINT32 SNMPAPI_TL_PDU_TOO_BIG = 109;
inline constexpr smiUINT32 SNMPAPI_TL_OTHER = 199;

// Handles are slot numbers 1 to 63 of the engine's handle table; 0 is never one.
using HSNMP_SESSION = smiUINT32;
using HSNMP_ENTITY = smiUINT32;
using HSNMP_CONTEXT = smiUINT32;
using HSNMP_PDU = smiUINT32;
using HSNMP_VBL = smiUINT32;
using LPHSNMP_ENTITY = HSNMP_ENTITY*;
using LPHSNMP_CONTEXT = HSNMP_CONTEXT*;
using LPHSNMP_PDU = HSNMP_PDU*;
using LPHSNMP_VBL = HSNMP_VBL*;

// Largest SNMP message the engine sends or receives.
inline constexpr smiUINT32 SNMP_MAX_MESSAGE = 1408;

namespace snmp {

// What a value holds by its syntax. Octets, Bits and Oid point at a leaf of
// their own (a heap block, or a room beside a held descriptor); every copy,
// move and release of a value asks here which syntaxes those are.
enum class ValueHolds { Number, Counter64, Octets, Bits, Oid, Empty, Unknown };

constexpr ValueHolds valueHolds(smiUINT32 syntax)
{
    switch (syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: return ValueHolds::Number;
    case SNMP_SYNTAX_CNTR64: return ValueHolds::Counter64;
    case SNMP_SYNTAX_BITS: return ValueHolds::Bits;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: return ValueHolds::Octets;
    case SNMP_SYNTAX_OID: return ValueHolds::Oid;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW: return ValueHolds::Empty;
    default: return ValueHolds::Unknown;
    }
}

// Whether a value of the syntax points at a leaf of its own.
constexpr bool holdsLeaf(smiUINT32 syntax)
{
    const ValueHolds holds = valueHolds(syntax);
    return holds == ValueHolds::Octets || holds == ValueHolds::Bits || holds == ValueHolds::Oid;
}

// The octets that carry a BIT STRING of this many bits (its smiOCTETS length).
constexpr smiUINT32 bitStringOctets(smiUINT32 bits)
{
    return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

}  // namespace snmp
