#include "snmp/snmp_varbind.h"

#include <algorithm>
#include <array>
#include <utility>

#include "snmp/snmpapi.h"

namespace snmp {
namespace {

bool isOctetSyntax(smiUINT32 syntax)
{
    switch (syntax) {
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: return true;
    default: return false;
    }
}

// Printable in the C locale, or white space; decided here rather than by
// isprint(), whose answer for octets above 0x7F follows the process locale.
bool isPrintableOrSpace(smiBYTE octet)
{
    return (octet >= 0x20 && octet <= 0x7E) || (octet >= '\t' && octet <= '\r');
}

}  // namespace

// ---- SnmpOid -----------------------------------------------------------------

SnmpOid::SnmpOid(SnmpOid&& other) noexcept
    : oid_(std::exchange(other.oid_, smiOID{})), lastResult_(other.lastResult_)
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
        release();
        oid_ = std::exchange(other.oid_, smiOID{});
        lastResult_ = other.lastResult_;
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
    lastResult_ = SnmpStrToOid(text, &parsed);
    release();
    // A failed parse hands back nothing to keep.
    if (lastResult_ == SNMPAPI_FAILURE) {
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &parsed);
        return false;
    }
    oid_ = parsed;
    return true;
}

bool SnmpOid::assign(const smiOID& oid)
{
    // Copied before the old arcs go, so that assigning a part of itself is safe.
    smiOID copy{};
    lastResult_ = SnmpOidCopy(&oid, &copy);
    release();
    if (lastResult_ == SNMPAPI_FAILURE) {
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &copy);
        return false;
    }
    oid_ = copy;
    return true;
}

bool SnmpOid::equals(const smiOID& other) const
{
    return oid_.len == other.len && (oid_.len == 0 || std::equal(oid_.ptr, oid_.ptr + oid_.len, other.ptr));
}

bool SnmpOid::append(std::string_view text)
{
    std::string joined = toString();
    if (!joined.empty()) joined += '.';
    joined += text;
    return assign(joined.c_str());
}

bool SnmpOid::append(std::uint32_t number) { return append(std::to_string(number)); }

std::string SnmpOid::toString() const
{
    if (empty()) return {};
    std::array<char, kTextCapacity> text{};
    if (SnmpOidToStr(&oid_, static_cast<smiUINT32>(text.size()), text.data()) == SNMPAPI_FAILURE) return {};
    return text.data();
}

void SnmpOid::copyFrom(const SnmpOid& other)
{
    if (other.empty()) {
        release();
        lastResult_ = other.lastResult_;
        return;
    }
    assign(other.oid_);
}

void SnmpOid::release()
{
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid_);
    oid_ = {};
}

// ---- SnmpVarBind -------------------------------------------------------------

SnmpVarBind::SnmpVarBind(const SnmpVarBind& other)
    : name_(other.name_), oidValue_(other.oidValue_), octets_(other.octets_), value_(other.value_)
{
    repoint();
}

SnmpVarBind& SnmpVarBind::operator=(const SnmpVarBind& other)
{
    if (this != &other) {
        name_ = other.name_;
        oidValue_ = other.oidValue_;
        octets_ = other.octets_;
        value_ = other.value_;
        repoint();
    }
    return *this;
}

SnmpVarBind::SnmpVarBind(SnmpVarBind&& other) noexcept
    : name_(std::move(other.name_)),
      oidValue_(std::move(other.oidValue_)),
      octets_(std::move(other.octets_)),
      value_(other.value_)
{
    repoint();
    other.setNull();
}

SnmpVarBind& SnmpVarBind::operator=(SnmpVarBind&& other) noexcept
{
    if (this != &other) {
        name_ = std::move(other.name_);
        oidValue_ = std::move(other.oidValue_);
        octets_ = std::move(other.octets_);
        value_ = other.value_;
        repoint();
        other.setNull();
    }
    return *this;
}

void SnmpVarBind::setName(const SnmpOid& name)
{
    name_ = name;
    setNull();
}

bool SnmpVarBind::setName(const char* dotted)
{
    const bool parsed = name_.assign(dotted);
    setNull();
    return parsed;
}

void SnmpVarBind::setInteger(smiINT number)
{
    setNull();
    value_.syntax = SNMP_SYNTAX_INT;
    value_.value.sNumber = number;
}

void SnmpVarBind::setUnsigned(smiUINT32 number)
{
    setNull();
    value_.syntax = SNMP_SYNTAX_UINT32;
    value_.value.uNumber = number;
}

void SnmpVarBind::setCounter64(smiUINT32 high, smiUINT32 low)
{
    setNull();
    value_.syntax = SNMP_SYNTAX_CNTR64;
    value_.value.hNumber = {high, low};
}

void SnmpVarBind::setOid(const SnmpOid& oid)
{
    // Copied first: the argument may be this binding's own OID value.
    SnmpOid copy(oid);
    setNull();
    oidValue_ = std::move(copy);
    value_.syntax = SNMP_SYNTAX_OID;
    repoint();
}

void SnmpVarBind::setOctets(const smiBYTE* octets, std::size_t count)
{
    setOctetValue(SNMP_SYNTAX_OCTETS, octets, count);
}

void SnmpVarBind::setOctets(const smiOCTETS& octets) { setOctetValue(SNMP_SYNTAX_OCTETS, octets.ptr, octets.len); }

void SnmpVarBind::setOctets(const char* text)
{
    const std::string_view view = text == nullptr ? std::string_view() : std::string_view(text);
    setOctetValue(SNMP_SYNTAX_OCTETS, reinterpret_cast<const smiBYTE*>(view.data()), view.size());
}

void SnmpVarBind::setIpAddress(const smiBYTE* octets, std::size_t count)
{
    setOctetValue(SNMP_SYNTAX_IPADDR, octets, count);
}

void SnmpVarBind::setNull()
{
    oidValue_ = SnmpOid();
    octets_.clear();
    value_ = smiVALUE{SNMP_SYNTAX_NULL, {}};
}

void SnmpVarBind::setOctetValue(smiUINT32 syntax, const smiBYTE* octets, std::size_t count)
{
    // Copied first: the octets may be this binding's own.
    std::vector<smiBYTE> copy;
    if (octets != nullptr) copy.assign(octets, octets + count);
    setNull();
    octets_ = std::move(copy);
    value_.syntax = syntax;
    repoint();
}

void SnmpVarBind::repoint()
{
    if (isOctetSyntax(value_.syntax)) {
        value_.value.string = {static_cast<smiUINT32>(octets_.size()), octets_.empty() ? nullptr : octets_.data()};
    } else if (value_.syntax == SNMP_SYNTAX_OID) {
        value_.value.oid = oidValue_.get();
    }
}

int SnmpVarBind::getInteger(smiINT& number) const
{
    if (value_.syntax != SNMP_SYNTAX_INT) return kSnmpSyntaxMismatch;
    number = value_.value.sNumber;
    return kSnmpOk;
}

int SnmpVarBind::getUnsigned(smiUINT32& number) const
{
    switch (value_.syntax) {
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: number = value_.value.uNumber; return kSnmpOk;
    default: return kSnmpSyntaxMismatch;
    }
}

int SnmpVarBind::getCounter64(smiCNTR64& number) const
{
    if (value_.syntax != SNMP_SYNTAX_CNTR64) return kSnmpSyntaxMismatch;
    number = value_.value.hNumber;
    return kSnmpOk;
}

int SnmpVarBind::getOid(SnmpOid& oid) const
{
    if (value_.syntax != SNMP_SYNTAX_OID) return kSnmpSyntaxMismatch;
    if (oidValue_.empty()) return kSnmpValueInvalid;
    oid = oidValue_;
    return kSnmpOk;
}

int SnmpVarBind::getOctets(smiOCTETS& buffer) const { return getOctetValue(SNMP_SYNTAX_OCTETS, buffer); }

int SnmpVarBind::getIpAddress(smiOCTETS& buffer) const { return getOctetValue(SNMP_SYNTAX_IPADDR, buffer); }

int SnmpVarBind::getOctetValue(smiUINT32 syntax, smiOCTETS& buffer) const
{
    if (value_.syntax != syntax) return kSnmpSyntaxMismatch;
    const std::size_t room = buffer.len;
    buffer.len = static_cast<smiUINT32>(octets_.size());
    if ((buffer.ptr == nullptr && !octets_.empty()) || room < octets_.size()) return kSnmpValueInvalid;
    std::copy(octets_.begin(), octets_.end(), buffer.ptr);
    return kSnmpOk;
}

int SnmpVarBind::getOctetsText(std::string& text) const
{
    if (value_.syntax != SNMP_SYNTAX_OCTETS) return kSnmpSyntaxMismatch;
    if (std::all_of(octets_.begin(), octets_.end(), isPrintableOrSpace)) {
        // The caller's buffer keeps its terminator: a longer value is cut.
        const std::size_t kept = std::min(octets_.size(), kOctetsTextCapacity - 1);
        text.assign(reinterpret_cast<const char*>(octets_.data()), kept);
        return kSnmpOk;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text.clear();
    const std::size_t shown = std::min(octets_.size(), kHexOctetLimit);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i != 0) text += ' ';
        text += kDigits[octets_[i] >> 4];
        text += kDigits[octets_[i] & 0x0F];
    }
    return kSnmpOk;
}

}  // namespace snmp
