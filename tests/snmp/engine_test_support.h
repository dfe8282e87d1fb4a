// Helpers for the engine's tests: an engine started per test with one session,
// owned descriptors, readable dumps of VBLs and a small BER builder for
// hand-made messages that does not share code with the codec under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "snmp/snmpapi.h"

namespace snmp::test {

using Bytes = std::vector<std::uint8_t>;

// The fixture hands this number to SnmpOpen together with a null target.
inline constexpr smiUINT32 kSessionMessage = 0xA01;

// The engine started afresh with one session (handle 1), ended after the test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleaning up first drops whatever an earlier test left in the engine. The assertion that
        // the new session has handle 1 rests on this fresh start.
        SnmpCleanup();
        ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
        m_session = SnmpOpen(nullptr, kSessionMessage);
        ASSERT_EQ(m_session, 1u);
    }
    void TearDown() override { SnmpCleanup(); }

    HSNMP_SESSION m_session = 0;
};

// An OID whose arcs live in the object.
class Oid {
public:
    Oid(std::initializer_list<smiUINT32> arcs) : m_arcs(arcs) {}
    explicit Oid(std::vector<smiUINT32> arcs) : m_arcs(std::move(arcs)) {}
    const smiOID* get()
    {
        // The descriptor is rebuilt on each call, so a copied or moved Oid points at its own arcs
        // and not at those of its source. The result points into this object and is valid no
        // longer than the object lives.
        m_oid = {static_cast<smiUINT32>(m_arcs.size()), m_arcs.data()};
        return &m_oid;
    }

private:
    std::vector<smiUINT32> m_arcs;
    smiOID m_oid{};
};

inline std::string oidText(const smiOID& oid)
{
    std::string text;
    for (smiUINT32 i = 0; i < oid.len; ++i) text += (i == 0 ? "" : ".") + std::to_string(oid.ptr[i]);
    return text;
}

// Octets 0A FF become "0A FF". With a count of 0 the loop never reads the pointer, so a null
// pointer then gives an empty string.
inline std::string hexText(const smiBYTE* octets, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ' ';
        text += kDigits[octets[i] >> 4];
        text += kDigits[octets[i] & 0x0F];
    }
    return text;
}

inline std::string hexText(const Bytes& bytes)
{
    return hexText(bytes.data(), bytes.size());
}

// A value as "syntax:text": numbers in decimal, octets in hex, OIDs dotted.
inline std::string valueText(const smiVALUE& value)
{
    // The syntax number comes first so that equal contents of different syntaxes compare unequal:
    // INTEGER -5 reads "2:-5", while a Gauge32 or TimeTicks of the same digits has another prefix.
    std::string text = std::to_string(value.syntax) + ":";
    switch (value.syntax) {
    case SNMP_SYNTAX_INT: return text + std::to_string(value.value.sNumber);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: return text + std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_CNTR64:
        // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by
        // 32 is undefined. A hipart of 1 with a lopart of 0 gives 4294967296.
        return text + std::to_string((std::uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart);
    // The length is taken as a number of bits here, so it is rounded up to whole octets: 12 bits
    // give (12 + 7) / 8 = 2 octets, printed after "12b".
    case SNMP_SYNTAX_BITS:
        return text + std::to_string(value.value.string.len) + "b " +
               hexText(value.value.string.ptr, (value.value.string.len + 7) / 8);
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: return text + hexText(value.value.string.ptr, value.value.string.len);
    case SNMP_SYNTAX_OID: return text + oidText(value.value.oid);
    default: return text;
    }
}

// Every binding of a VBL as "name = syntax:value", read through SnmpGetVb.
inline std::vector<std::string> vblText(HSNMP_VBL vbl)
{
    std::vector<std::string> lines;
    const smiUINT32 count = SnmpCountVbl(vbl);
    // Binding indexes start at 1 and include the count itself.
    for (smiUINT32 i = 1; i <= count; ++i) {
        smiOID name{};
        smiVALUE value{};
        // An EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. After a failed read the loop goes on and still adds a line.
        EXPECT_EQ(SnmpGetVb(vbl, i, &name, &value), SNMPAPI_SUCCESS);
        lines.push_back(oidText(name) + " = " + valueText(value));
        // The text is built before this point because the descriptors that SnmpGetVb filled are
        // given back here, once per binding.
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        SnmpFreeDescriptor(value.syntax, &value.value.string);
    }
    return lines;
}

// Reads pairs of hex digits with optional spaces between the pairs: "30 0a" gives 30 0A. The loop
// needs two characters, so a single digit left at the end is ignored, and std::stoi throws on a
// pair that does not start with a number.
inline Bytes fromHex(const std::string& text)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// ---- BER builder: definite lengths only -------------------------------------------------

inline Bytes tlv(std::uint8_t tag, const Bytes& content)
{
    Bytes out{tag};
    const std::size_t length = content.size();
    // Picks the shortest length form: 5 octets give 05, 200 give 81 C8 and 300 give 82 01 2C. Two
    // length octets are the largest form, so the content must stay below 65536 octets.
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else if (length < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(length)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Encodes in the fewest two's complement octets. 1234 gives 04 D2; 128 gives 00 80, since 80 alone
// would read as -128; -5 gives FB. The body runs before the test so that 0 still yields one octet.
inline Bytes integer(std::int64_t value, std::uint8_t tag = SNMP_SYNTAX_INT)
{
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
        value >>= 8;
    } while (!((value == 0 && (content.front() & 0x80) == 0) || (value == -1 && (content.front() & 0x80) != 0)));
    return tlv(tag, content);
}

inline Bytes octets(const std::string& text, std::uint8_t tag = SNMP_SYNTAX_OCTETS)
{
    return tlv(tag, Bytes(text.begin(), text.end()));
}

// Takes at least two arcs, because the first two share one number: 1.3 becomes 1 * 40 + 3 = 43, or
// 2B.
inline Bytes objectId(const std::vector<smiUINT32>& arcs)
{
    Bytes content;
    auto put = [&content](smiUINT32 arc) {
        // The last group of seven bits has its top bit clear and is written even for arc 0; the
        // groups put before it have the top bit set. Arc 32473 becomes 81 FD 59.
        Bytes groups{static_cast<std::uint8_t>(arc & 0x7F)};
        for (arc >>= 7; arc != 0; arc >>= 7) {
            groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (arc & 0x7F)));
        }
        content.insert(content.end(), groups.begin(), groups.end());
    };
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return tlv(SNMP_SYNTAX_OID, content);
}

// The value must already be a complete TLV, as integer() or octets() return it.
inline Bytes binding(const std::vector<smiUINT32>& name, const Bytes& value)
{
    return tlv(SNMP_SYNTAX_SEQUENCE, concat({objectId(name), value}));
}

inline Bytes bindings(const std::vector<Bytes>& list)
{
    Bytes content;
    for (const Bytes& one : list) content.insert(content.end(), one.begin(), one.end());
    return tlv(SNMP_SYNTAX_SEQUENCE, content);
}

inline Bytes message(const Bytes& pdu, std::int64_t version = 0, const std::string& community = "public")
{
    return tlv(SNMP_SYNTAX_SEQUENCE, concat({integer(version), octets(community), pdu}));
}

// The two error fields can be set by the caller because a GetBulk request carries its
// non-repeaters and max-repetitions in the same places.
inline Bytes requestPdu(std::uint8_t type, std::int64_t requestId, const Bytes& vbl, std::int64_t errorStatus = 0,
                        std::int64_t errorIndex = 0)
{
    return tlv(type, concat({integer(requestId), integer(errorStatus), integer(errorIndex), vbl}));
}

inline const std::vector<smiUINT32> kEnterprise{1, 3, 6, 1, 4, 1, 32473};

inline Bytes v1TrapPdu(std::int64_t generic, std::int64_t specific, const Bytes& vbl,
                       const std::vector<smiUINT32>& enterprise = kEnterprise)
{
    return tlv(SNMP_PDU_V1TRAP, concat({objectId(enterprise), tlv(SNMP_SYNTAX_IPADDR, {192, 0, 2, 1}), integer(generic),
                                        integer(specific), integer(1234, SNMP_SYNTAX_TIMETICKS), vbl}));
}

// n bindings 1.3.6.1.4.1.32473.1.i = INTEGER i.
inline Bytes numberedBindings(int n)
{
    std::vector<Bytes> list;
    for (int i = 1; i <= n; ++i) {
        list.push_back(binding({1, 3, 6, 1, 4, 1, 32473, 1, static_cast<smiUINT32>(i)}, integer(i)));
    }
    return bindings(list);
}

}  // namespace snmp::test
