// The program's object identifiers and variable bindings over the engine's
// descriptors.
//
//   SnmpVarBind binding;
//   binding.setName(SnmpOid("1.3.6.1.2.1.1.1.0"));
//   ...a get fills it...
//   std::string text;
//   if (binding.getOctetsText(text) == kSnmpOk) show(text);
//
// A binding's value is an smiVALUE laid out as the engine's, its pointers into
// storage the binding owns, so it goes to SnmpCreateVbl and SnmpSetVb as it is.
// Getters check the syntax (kSnmpSyntaxMismatch) and the data
// (kSnmpValueInvalid) and return kSnmpOk otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/smi.h"
#include "snmp/snmp_results.h"

namespace snmp {

// An smiOID whose sub-identifiers belong to the object (the engine allocates
// them; SnmpFreeDescriptor releases them). Parsing and copying need the engine
// started (SnmpStartup).
class SnmpOid {
public:
    // Room for the dotted text, terminator included.
    static constexpr std::size_t kTextCapacity = 1408;

    SnmpOid() = default;
    explicit SnmpOid(const char* text) { assign(text); }
    explicit SnmpOid(const smiOID& oid) { assign(oid); }
    SnmpOid(const SnmpOid& other) { copyFrom(other); }
    SnmpOid(SnmpOid&& other) noexcept;
    SnmpOid& operator=(const SnmpOid& other);
    SnmpOid& operator=(SnmpOid&& other) noexcept;
    SnmpOid& operator=(const char* text);
    ~SnmpOid() { release(); }

    // Each returns whether the engine call succeeded; on failure the OID is empty.
    bool assign(const char* text);
    // Into the arcs already held when there are enough of them: a receiver that
    // assigns OIDs of one length over and over allocates once.
    bool assign(const smiOID& oid);
    // Empty, keeping the arcs' storage for the next assign.
    void clear() { m_oid.len = 0; }
    // Appends "." and the text (or the decimal number) and parses the result again.
    bool append(std::string_view text);
    bool append(std::uint32_t number);

    // The dotted text; empty for an empty OID.
    std::string toString() const;
    bool empty() const { return m_oid.len == 0; }
    // The same sub-identifiers as another OID.
    bool equals(const smiOID& other) const;
    const smiOID& get() const { return m_oid; }
    // The engine's result of the last call that changed this OID.
    SNMPAPI_STATUS lastResult() const { return m_lastResult; }

private:
    // An empty OID copies as empty, without an engine call that would fail.
    void copyFrom(const SnmpOid& other);
    void release();

    smiOID m_oid{};
    smiUINT32 m_capacity = 0;  // arcs of storage at m_oid.ptr
    SNMPAPI_STATUS m_lastResult = SNMPAPI_SUCCESS;
};

class SnmpVarBind {
public:
    // Room of the caller's buffer of getOctetsText, terminator included.
    static constexpr std::size_t kOctetsTextCapacity = 1024;
    // Unprintable octets are shown as hexadecimal, this many at most.
    static constexpr std::size_t kHexOctetLimit = 85;

    SnmpVarBind() = default;
    SnmpVarBind(const SnmpVarBind& other);
    SnmpVarBind& operator=(const SnmpVarBind& other);
    SnmpVarBind(SnmpVarBind&& other) noexcept;
    SnmpVarBind& operator=(SnmpVarBind&& other) noexcept;
    ~SnmpVarBind() = default;

    // Setting the name resets the value to NULL.
    void setName(const SnmpOid& name);
    bool setName(const char* dotted);
    const SnmpOid& name() const { return m_name; }

    void setInteger(smiINT number);
    void setUnsigned(smiUINT32 number);  // syntax 0x47
    void setCounter64(smiUINT32 high, smiUINT32 low);
    void setOid(const SnmpOid& oid);
    void setOid(const smiOID& oid);
    void setOctets(const smiBYTE* octets, std::size_t count);
    void setOctets(const smiOCTETS& octets);
    void setOctets(const char* text);  // without the terminator
    void setIpAddress(const smiBYTE* octets, std::size_t count);
    void setNull();
    // The syntax alone, to restore the exact syntax after a copy (0x41 after setUnsigned).
    void setSyntax(smiUINT32 syntax) { m_value.syntax = syntax; }

    int getInteger(smiINT& number) const;
    int getUnsigned(smiUINT32& number) const;  // 0x41, 0x42, 0x43, 0x47
    int getCounter64(smiCNTR64& number) const;
    int getOid(SnmpOid& oid) const;
    // Into the caller's {room, pointer}; its length becomes the value's length,
    // also when the room is too small.
    int getOctets(smiOCTETS& buffer) const;     // syntax 0x04
    int getIpAddress(smiOCTETS& buffer) const;  // syntax 0x40
    // Printable octets as they are, others as hexadecimal "41 00 42" (syntax 0x04).
    int getOctetsText(std::string& text) const;

    smiUINT32 syntax() const { return m_value.syntax; }
    // For SnmpCreateVbl and SnmpSetVb.
    const smiVALUE& value() const { return m_value; }

private:
    void setOctetValue(smiUINT32 syntax, const smiBYTE* octets, std::size_t count);
    int getOctetValue(smiUINT32 syntax, smiOCTETS& buffer) const;
    // Points the value at this object's own storage after a copy or move.
    void repoint();

    SnmpOid m_name;
    SnmpOid m_oidValue;
    std::vector<smiBYTE> m_octets;
    smiVALUE m_value{SNMP_SYNTAX_NULL, {}};
};

}  // namespace snmp
