/*
 * Turns the next message of an SNMP session into one tab-separated text line. receiveMessageLine()
 * collects the handles of the receive in a Received object, whose destructor frees them on every
 * way out, then appends the sender, the community and the bindings in order. describeValue()
 * chooses the text by the value's syntax and leaves octets, object identifiers and plain numbers
 * to the helpers above it. The caller's string is filled only after the last binding has been
 * read.
 */
#include "app/trap_line.h"

#include <cinttypes>
#include <cstdio>

#include "snmp/snmp_session.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

constexpr smiUINT32 kMaxAddressText = 34;

// The length is passed apart from octets.len because a BITS value counts bits there, not octets.
std::string hexOctets(const smiOCTETS& octets, smiUINT32 length)
{
    std::string text;
    for (smiUINT32 i = 0; i < length; ++i) {
        // Room for the space, two hex digits and the terminating zero.
        char octet[4];
        std::snprintf(octet, sizeof octet, i == 0 ? "%02X" : " %02X", octets.ptr[i]);
        text += octet;
    }
    return text;
}

std::string quotedOrHex(const smiOCTETS& octets)
{
    std::string text = "\"";
    for (smiUINT32 i = 0; i < octets.len; ++i) {
        const smiBYTE octet = octets.ptr[i];
        // A single octet outside this range drops the quoted text built so far and shows the whole
        // string as hex, never a mixture of both.
        if (octet < 0x20 || octet > 0x7E) return hexOctets(octets, octets.len);
        // A backslash goes before these two, so that a quote inside the text cannot be taken for
        // the closing one.
        if (octet == '"' || octet == '\\') text += '\\';
        text += static_cast<char>(octet);
    }
    return text + '"';
}

// Written here rather than by SnmpOidToStr, which needs a started engine.
std::string oidText(const smiOID& oid)
{
    if (oid.len == 0) return "(empty)";
    std::string text;
    for (smiUINT32 i = 0; i < oid.len; ++i) {
        if (i != 0) text += '.';
        text += std::to_string(oid.ptr[i]);
    }
    return text;
}

std::string number(const char* syntax, std::uint64_t value)
{
    return std::string(syntax) + ": " + std::to_string(value);
}

// The parts of one received message; released whatever way the caller leaves.
struct Received {
    // Zero marks a handle not yet obtained, which the destructor skips; a receive that fails early
    // therefore frees only what it was given.
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    HSNMP_VBL vbl = 0;

    Received() = default;
    // A copy would hold the same handles and free them a second time.
    Received(const Received&) = delete;
    Received& operator=(const Received&) = delete;
    ~Received()
    {
        // A PDU's VBL is not freed with it.
        if (vbl != 0) SnmpFreeVbl(vbl);
        if (pdu != 0) SnmpFreePdu(pdu);
        if (context != 0) SnmpFreeContext(context);
        if (destination != 0) SnmpFreeEntity(destination);
        if (source != 0) SnmpFreeEntity(source);
    }
};

// Every failure is recorded as the client's last error; not every one names a session.
smiUINT32 lastError() { return SnmpGetLastError(0); }

}  // namespace

std::string describeValue(const smiVALUE& value)
{
    switch (value.syntax) {
    case SNMP_SYNTAX_INT: return "INTEGER: " + std::to_string(value.value.sNumber);
    case SNMP_SYNTAX_OCTETS: return "OCTET STRING: " + quotedOrHex(value.value.string);
    // The length counts bits here and is rounded up to whole octets: 10 bits give (10 + 7) / 8 = 2
    // octets.
    case SNMP_SYNTAX_BITS: return "BITS: " + hexOctets(value.value.string, (value.value.string.len + 7) / 8);
    case SNMP_SYNTAX_NULL: return "NULL";
    case SNMP_SYNTAX_OID: return "OBJECT IDENTIFIER: " + oidText(value.value.oid);
    case SNMP_SYNTAX_IPADDR:
        // The dotted form reads exactly four octets, so a value of another length is shown as hex
        // instead.
        if (value.value.string.len == 4) {
            const smiBYTE* a = value.value.string.ptr;
            return "IpAddress: " + std::to_string(a[0]) + '.' + std::to_string(a[1]) + '.' + std::to_string(a[2]) +
                   '.' + std::to_string(a[3]);
        }
        return "IpAddress: " + hexOctets(value.value.string, value.value.string.len);
    case SNMP_SYNTAX_CNTR32: return number("Counter32", value.value.uNumber);
    case SNMP_SYNTAX_GAUGE32: return number("Gauge32", value.value.uNumber);
    case SNMP_SYNTAX_TIMETICKS: return number("TimeTicks", value.value.uNumber);
    case SNMP_SYNTAX_UINT32: return number("UInteger32", value.value.uNumber);
    case SNMP_SYNTAX_OPAQUE: return "Opaque: " + hexOctets(value.value.string, value.value.string.len);
    case SNMP_SYNTAX_NSAPADDR: return "NsapAddress: " + hexOctets(value.value.string, value.value.string.len);
    case SNMP_SYNTAX_CNTR64:
        // The high part is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. With hipart 1 and lopart 5 the result is 4294967296 + 5 = 4294967301.
        return number("Counter64",
                      (std::uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart);
    case SNMP_SYNTAX_NOSUCHOBJECT: return "noSuchObject";
    case SNMP_SYNTAX_NOSUCHINSTANCE: return "noSuchInstance";
    case SNMP_SYNTAX_ENDOFMIBVIEW: return "endOfMibView";
    default: {
        char text[32];
        // An unknown syntax still yields a text with its number, so one odd binding does not cost
        // the rest of the line.
        std::snprintf(text, sizeof text, "syntax 0x%02" PRIX32, value.syntax);
        return text;
    }
    }
}

smiUINT32 receiveMessageLine(HSNMP_SESSION session, std::string& line)
{
    // Cleared first, so that every early return below leaves the line empty.
    line.clear();
    Received received;
    if (SnmpRecvMsg(session, &received.source, &received.destination, &received.context, &received.pdu) ==
        SNMPAPI_FAILURE) {
        // The code is fetched before the destructor of received runs, so the calls that free the
        // handles cannot change what is returned.
        return lastError();
    }
    if (SnmpGetPduData(received.pdu, nullptr, nullptr, nullptr, nullptr, &received.vbl) == SNMPAPI_FAILURE) {
        return lastError();
    }

    char sender[kMaxAddressText] = {};
    if (SnmpEntityToStr(received.source, sizeof sender, sender) == SNMPAPI_FAILURE) return lastError();
    smiOCTETS community{};
    if (SnmpContextToStr(received.context, &community) == SNMPAPI_FAILURE) return lastError();
    std::string text = std::string(sender) + '\t' + quotedOrHex(community);
    // The community text is not one of the handles Received frees, so it is released here, once
    // quotedOrHex() has copied its octets into the line.
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);

    const smiUINT32 count = SnmpCountVbl(received.vbl);
    // Bindings are numbered from 1, so the last index is the count itself.
    for (smiUINT32 index = 1; index <= count; ++index) {
        snmp::ReceivedBinding binding;
        if (SnmpGetVb(received.vbl, index, &binding.name, &binding.value) == SNMPAPI_FAILURE) {
            return lastError();
        }
        text += '\t' + oidText(binding.name) + " = " + describeValue(binding.value);
    }
    line = std::move(text);
    return SNMPAPI_SUCCESS;
}

}  // namespace vexmon
