/*
 * Keeps SNMP object identifiers and variable bindings whose memory belongs to the object, while
 * the engine sees its own plain descriptors. An SnmpOid parses, copies and frees its arcs through
 * the engine, and reuses its storage when a new OID fits. An SnmpVarBind holds a name, a store for
 * an OID value, a store for octets, and an smiVALUE whose pointer must lead into those stores. A
 * copy, a move or a setter that fills a store therefore ends by pointing the value at it again,
 * and getters check the syntax before they read.
 */
#include "snmp/snmp_varbind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "snmp/snmpapi.h"

namespace snmp {
namespace {

// Printable in the C locale, or white space; decided here rather than by
// isprint(), whose answer for octets above 0x7F follows the process locale.
bool isPrintableOrSpace(smiBYTE octet)
{
    // A tab or line break (0x09 to 0x0D) keeps a value readable, while a single 0x00, 0x7F or 0xE9
    // sends getOctetsText to hexadecimal.
    return (octet >= 0x20 && octet <= 0x7E) || (octet >= '\t' && octet <= '\r');
}

}  // namespace

// ---- SnmpOid -----------------------------------------------------------------

SnmpOid::SnmpOid(SnmpOid&& other) noexcept
    : m_oid(std::exchange(other.m_oid, smiOID{})), m_capacity(std::exchange(other.m_capacity, 0)),
      m_lastResult(other.m_lastResult)
{
}

SnmpOid& SnmpOid::operator=(const SnmpOid& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

SnmpOid& SnmpOid::operator=(SnmpOid&& other) noexcept
{
    if (this != &other) {
        // The arcs held here go first, since the next line overwrites the only pointer to them.
        // The source ends up empty with capacity 0, so its destructor has nothing of ours to free.
        release();
        m_oid = std::exchange(other.m_oid, smiOID{});
        m_capacity = std::exchange(other.m_capacity, 0);
        m_lastResult = other.m_lastResult;
    }
    return *this;
}

SnmpOid& SnmpOid::operator=(const char* text)
{
    assign(text);
    return *this;
}

bool SnmpOid::assign(const char* text)
{
    smiOID parsed{};
    m_lastResult = SnmpStrToOid(text, &parsed);
    // The old arcs go whether or not the parse succeeded, which is why a failed assign leaves an
    // empty OID. release() does not touch m_lastResult, so the result set above survives.
    release();
    // A failed parse hands back nothing to keep.
    if (m_lastResult == SNMPAPI_FAILURE) {
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &parsed);
        return false;
    }
    m_oid = parsed;
    m_capacity = parsed.len;
    return true;
}

bool SnmpOid::assign(const smiOID& oid)
{
    // Storage for 10 arcs takes an 8-arc OID here: the length becomes 8, the capacity stays 10,
    // and a later 10-arc OID still fits. An empty or null source goes on to the engine copy, whose
    // result then decides.
    if (oid.len != 0 && oid.ptr != nullptr && oid.len <= m_capacity) {
        // memmove: the arcs may be a part of this OID's own.
        std::memmove(m_oid.ptr, oid.ptr, oid.len * sizeof(smiUINT32));
        m_oid.len = oid.len;
        // The length is not 0 on this path, so the result cannot be mistaken for SNMPAPI_FAILURE.
        m_lastResult = static_cast<SNMPAPI_STATUS>(oid.len);
        return true;
    }
    // Copied before the old arcs go, so that assigning a part of itself is safe.
    smiOID copy{};
    m_lastResult = SnmpOidCopy(&oid, &copy);
    release();
    if (m_lastResult == SNMPAPI_FAILURE) {
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &copy);
        return false;
    }
    m_oid = copy;
    m_capacity = copy.len;
    return true;
}

bool SnmpOid::equals(const smiOID& other) const
{
    // Two empty OIDs are equal without a look at either pointer, which may be null or lead to
    // storage kept by clear().
    return m_oid.len == other.len && (m_oid.len == 0 || std::equal(m_oid.ptr, m_oid.ptr + m_oid.len, other.ptr));
}

// "1.3.6" with "1.4" becomes "1.3.6.1.4" and is parsed as a whole; on an empty OID the text is
// parsed alone, without a leading dot. If the result does not parse, the arcs held before are lost
// as well.
bool SnmpOid::append(std::string_view text)
{
    std::string joined = toString();
    if (!joined.empty()) joined += '.';
    joined += text;
    return assign(joined.c_str());
}

bool SnmpOid::append(std::uint32_t number)
{
    return append(std::to_string(number));
}

std::string SnmpOid::toString() const
{
    if (empty()) return {};
    std::array<char, kTextCapacity> text{};
    if (SnmpOidToStr(&m_oid, static_cast<smiUINT32>(text.size()), text.data()) == SNMPAPI_FAILURE) return {};
    return text.data();
}

void SnmpOid::copyFrom(const SnmpOid& other)
{
    if (other.empty()) {
        release();
        m_lastResult = other.m_lastResult;
        return;
    }
    assign(other.m_oid);
}

void SnmpOid::release()
{
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &m_oid);
    m_oid = {};
    m_capacity = 0;
}

// ---- SnmpVarBind -------------------------------------------------------------

SnmpVarBind::SnmpVarBind(const SnmpVarBind& other)
    : m_name(other.m_name), m_oidValue(other.m_oidValue), m_octets(other.m_octets), m_value(other.m_value)
{
    // The copied m_value still points into the other binding's storage and would dangle once that
    // binding changed or was destroyed.
    repoint();
}

SnmpVarBind& SnmpVarBind::operator=(const SnmpVarBind& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_oidValue = other.m_oidValue;
        m_octets = other.m_octets;
        m_value = other.m_value;
        repoint();
    }
    return *this;
}

SnmpVarBind::SnmpVarBind(SnmpVarBind&& other) noexcept
    : m_name(std::move(other.m_name)), m_oidValue(std::move(other.m_oidValue)), m_octets(std::move(other.m_octets)),
      m_value(other.m_value)
{
    repoint();
    // The source's m_value still refers to storage that has moved here, so it is reset to NULL.
    // Its name has moved too and is empty.
    other.setNull();
}

SnmpVarBind& SnmpVarBind::operator=(SnmpVarBind&& other) noexcept
{
    if (this != &other) {
        m_name = std::move(other.m_name);
        m_oidValue = std::move(other.m_oidValue);
        m_octets = std::move(other.m_octets);
        m_value = other.m_value;
        repoint();
        other.setNull();
    }
    return *this;
}

void SnmpVarBind::setName(const SnmpOid& name)
{
    m_name = name;
    setNull();
}

bool SnmpVarBind::setName(const char* dotted)
{
    const bool parsed = m_name.assign(dotted);
    // The value is reset even when the parse fails and the name is left empty.
    setNull();
    return parsed;
}

void SnmpVarBind::setInteger(smiINT number)
{
    // Has to come first: setNull() overwrites the whole smiVALUE, syntax included.
    setNull();
    m_value.syntax = SNMP_SYNTAX_INT;
    m_value.value.sNumber = number;
}

void SnmpVarBind::setUnsigned(smiUINT32 number)
{
    setNull();
    m_value.syntax = SNMP_SYNTAX_UINT32;
    m_value.value.uNumber = number;
}

void SnmpVarBind::setCounter64(smiUINT32 high, smiUINT32 low)
{
    setNull();
    m_value.syntax = SNMP_SYNTAX_CNTR64;
    m_value.value.hNumber = {high, low};
}

void SnmpVarBind::setOid(const SnmpOid& oid)
{
    setOid(oid.get());
}

void SnmpVarBind::setOid(const smiOID& oid)
{
    // Into the storage of earlier OID values; assign copes with the binding's own.
    if (oid.len == 0) {
        m_oidValue = SnmpOid();
    } else {
        m_oidValue.assign(oid);
    }
    m_octets.clear();
    m_value = smiVALUE{SNMP_SYNTAX_OID, {}};
    // If the arcs could not be copied, m_oidValue is empty by now: the syntax is still OID, but
    // getOid answers kSnmpValueInvalid.
    repoint();
}

void SnmpVarBind::setOctets(const smiBYTE* octets, std::size_t count)
{
    setOctetValue(SNMP_SYNTAX_OCTETS, octets, count);
}

void SnmpVarBind::setOctets(const smiOCTETS& octets)
{
    setOctetValue(SNMP_SYNTAX_OCTETS, octets.ptr, octets.len);
}

void SnmpVarBind::setOctets(const char* text)
{
    // A string_view must not be built from a null char pointer. The default view carries a null
    // pointer, which setOctetValue stores as an empty value.
    const std::string_view view = text == nullptr ? std::string_view() : std::string_view(text);
    setOctetValue(SNMP_SYNTAX_OCTETS, reinterpret_cast<const smiBYTE*>(view.data()), view.size());
}

void SnmpVarBind::setIpAddress(const smiBYTE* octets, std::size_t count)
{
    setOctetValue(SNMP_SYNTAX_IPADDR, octets, count);
}

void SnmpVarBind::setNull()
{
    // The storage stays for the next value: a receiver's bindings are refilled for every trap.
    m_oidValue.clear();
    m_octets.clear();
    m_value = smiVALUE{SNMP_SYNTAX_NULL, {}};
}

void SnmpVarBind::setOctetValue(smiUINT32 syntax, const smiBYTE* octets, std::size_t count)
{
    // With 8 octets held, a source at data() + 2 with a count of 4 is the binding's own. The new
    // vector is then filled before the old storage is freed.
    const bool own = octets != nullptr && !m_octets.empty() && octets >= m_octets.data() &&
                     octets < m_octets.data() + m_octets.size();
    if (own) {
        // A range of the vector itself cannot be assigned to it.
        m_octets = std::vector<smiBYTE>(octets, octets + count);
    } else if (octets != nullptr) {
        m_octets.assign(octets, octets + count);
    } else {
        m_octets.clear();
    }
    m_oidValue.clear();
    m_value = smiVALUE{syntax, {}};
    repoint();
}

// Must follow every change of m_octets or m_oidValue that the value refers to, since either may
// have moved its storage. Empty octets get a null pointer and length 0; numbers lie in the
// smiVALUE itself and need nothing.
void SnmpVarBind::repoint()
{
    switch (valueHolds(m_value.syntax)) {
    case ValueHolds::Octets:
    case ValueHolds::Bits:
        m_value.value.string = {static_cast<smiUINT32>(m_octets.size()), m_octets.empty() ? nullptr : m_octets.data()};
        break;
    case ValueHolds::Oid: m_value.value.oid = m_oidValue.get(); break;
    default: break;
    }
}

int SnmpVarBind::getInteger(smiINT& number) const
{
    if (m_value.syntax != SNMP_SYNTAX_INT) return kSnmpSyntaxMismatch;
    number = m_value.value.sNumber;
    return kSnmpOk;
}

int SnmpVarBind::getUnsigned(smiUINT32& number) const
{
    switch (m_value.syntax) {
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: number = m_value.value.uNumber; return kSnmpOk;
    default: return kSnmpSyntaxMismatch;
    }
}

int SnmpVarBind::getCounter64(smiCNTR64& number) const
{
    if (m_value.syntax != SNMP_SYNTAX_CNTR64) return kSnmpSyntaxMismatch;
    number = m_value.value.hNumber;
    return kSnmpOk;
}

int SnmpVarBind::getOid(SnmpOid& oid) const
{
    if (m_value.syntax != SNMP_SYNTAX_OID) return kSnmpSyntaxMismatch;
    if (m_oidValue.empty()) return kSnmpValueInvalid;
    oid = m_oidValue;
    return kSnmpOk;
}

int SnmpVarBind::getOctets(smiOCTETS& buffer) const
{
    return getOctetValue(SNMP_SYNTAX_OCTETS, buffer);
}

int SnmpVarBind::getIpAddress(smiOCTETS& buffer) const
{
    return getOctetValue(SNMP_SYNTAX_IPADDR, buffer);
}

int SnmpVarBind::getOctetValue(smiUINT32 syntax, smiOCTETS& buffer) const
{
    if (m_value.syntax != syntax) return kSnmpSyntaxMismatch;
    // Read before the next line replaces it with the value's length. A room of 4 for a 10-octet
    // value gives kSnmpValueInvalid with the length set to 10 and nothing copied, so the caller
    // learns what to provide.
    const std::size_t room = buffer.len;
    buffer.len = static_cast<smiUINT32>(m_octets.size());
    if ((buffer.ptr == nullptr && !m_octets.empty()) || room < m_octets.size()) return kSnmpValueInvalid;
    std::copy(m_octets.begin(), m_octets.end(), buffer.ptr);
    return kSnmpOk;
}

int SnmpVarBind::getOctetsText(std::string& text) const
{
    if (m_value.syntax != SNMP_SYNTAX_OCTETS) return kSnmpSyntaxMismatch;
    if (std::all_of(m_octets.begin(), m_octets.end(), isPrintableOrSpace)) {
        // The caller's buffer keeps its terminator: a longer value is cut.
        const std::size_t kept = std::min(m_octets.size(), kOctetsTextCapacity - 1);
        text.assign(reinterpret_cast<const char*>(m_octets.data()), kept);
        return kSnmpOk;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text.clear();
    // The limit of 85 octets gives at most 85 * 2 digits and 84 spaces, 254 characters. An octet
    // 0x4F becomes "4" from its high half and "F" from its low half.
    const std::size_t shown = std::min(m_octets.size(), kHexOctetLimit);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) text += ' ';
        text += kDigits[m_octets[i] >> 4];
        text += kDigits[m_octets[i] & 0x0F];
    }
    return kSnmpOk;
}

}  // namespace snmp
