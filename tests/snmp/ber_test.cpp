/*
 * Checks the BER encoder and decoder against octets written out as hex text. One table of values
 * and encodings drives the tests in both directions, and further tables list malformed or unusual
 * input with the error code it must give. Decoded values are compared as text lines, and a small
 * owner type frees the memory they hold. The rest covers nesting depth, the rule that the first
 * error stays, OID storage and long lengths. The encoder works from the last octet to the first,
 * so its tests write the last member of an element first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/ber.h"

namespace snmp {
namespace {

using Bytes = std::vector<smiBYTE>;

// Spaces are dropped first and the digits are then taken in pairs, so the grouping in the tables
// is only for reading. Empty text gives no octets, which the missing-tag case relies on.
Bytes fromHex(std::string_view hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    // Written as i + 1 < size because size - 1 would wrap round for empty text.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<smiBYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Gives the same form as the hex text in the tables, upper case with single spaces, so the two can
// be compared as strings.
std::string toHex(const smiBYTE* data, std::size_t size)
{
    std::ostringstream out;
    out << std::uppercase << std::hex << std::setfill('0');
    // The width applies to one output only, so it is set again right before each number. The octet
    // is widened to unsigned because it would otherwise print as a character.
    for (std::size_t i = 0; i < size; ++i) out << (i ? " " : "") << std::setw(2) << unsigned{data[i]};
    return out.str();
}

// The memory a value holds by its syntax (a number's union bytes are not a pointer).
void* heldMemory(const smiVALUE& value)
{
    // The syntax decides which union member is valid. Reading a pointer out of a number would hand
    // a made-up address to free().
    switch (valueHolds(value.syntax)) {
    case ValueHolds::Oid: return value.value.oid.ptr;
    case ValueHolds::Octets:
    case ValueHolds::Bits: return value.value.string.ptr;
    default: return nullptr;
    }
}

// A decoded value that frees its heap parts, as SnmpFreeDescriptor would.
struct OwnedValue {
    // Starts zeroed, so the destructor has nothing to free if a read fails before it stores
    // anything.
    smiVALUE value{};
    OwnedValue() = default;
    // A copy would hold the same pointer, and the block would be freed twice.
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue() { std::free(heldMemory(value)); }
};

// One line per value, so a table can state what a decode must give. An empty string
// must come back with a null pointer, which the text marks.
std::string describe(const smiVALUE& v)
{
    // The syntax comes first in hex, then a colon and the value in decimal, or in hex for octets.
    // The OID 2.0 gives 6:2.0 and the string 68 69 gives 4:68 69. A syntax without a value ends at
    // the colon.
    std::ostringstream out;
    out << std::hex << std::uppercase << v.syntax << std::dec << ':';
    switch (v.syntax) {
    case SNMP_SYNTAX_INT: out << v.value.sNumber; break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: out << v.value.uNumber; break;
    // The high half is widened before the shift, since shifting a 32-bit number by 32 is
    // undefined. A high half of 0x100 with a low half of 0 gives 2^40.
    case SNMP_SYNTAX_CNTR64: out << ((std::uint64_t{v.value.hNumber.hipart} << 32) | v.value.hNumber.lopart); break;
    case SNMP_SYNTAX_BITS:
        // For a bit string the length counts bits. Ten bits take (10 + 7) / 8 = 2 octets.
        out << v.value.string.len << " bits ";
        out << (v.value.string.ptr ? toHex(v.value.string.ptr, (v.value.string.len + 7) / 8) : "null");
        break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
        out << (v.value.string.ptr ? toHex(v.value.string.ptr, v.value.string.len) : "null");
        break;
    case SNMP_SYNTAX_OID:
        if (v.value.oid.ptr == nullptr) out << "null";
        for (smiUINT32 i = 0; i < v.value.oid.len; ++i) out << (i ? "." : "") << v.value.oid.ptr[i];
        break;
    default: break;
    }
    return out.str();
}

// Storage the table values point into.
smiBYTE kAbc[] = {'a', 'b', 'c'};
smiBYTE kAddress[] = {192, 0, 2, 1};
// With a length of 10 bits the low six bits of the second octet are unused. They are zero here, so
// the value comes back unchanged.
smiBYTE kBits[] = {0xA5, 0xC0};
smiUINT32 kEnterprise[] = {1, 3, 6, 1, 4, 1, 32473};
smiUINT32 kZeroZero[] = {0, 0};
// The first two arcs share one sub-identifier: 2 * 40 + 999 = 1079, encoded as 88 37. The last arc
// is the 32-bit maximum and needs five octets.
smiUINT32 kLargeArcs[] = {2, 999, 0xFFFFFFFF};

smiVALUE number(smiUINT32 syntax, smiUINT32 n)
{
    smiVALUE v;
    v.syntax = syntax;
    v.value.uNumber = n;
    return v;
}
smiVALUE integer(smiINT32 n)
{
    smiVALUE v;
    v.syntax = SNMP_SYNTAX_INT;
    v.value.sNumber = n;
    return v;
}
smiVALUE counter64(smiUINT32 high, smiUINT32 low)
{
    smiVALUE v;
    v.syntax = SNMP_SYNTAX_CNTR64;
    v.value.hNumber = {high, low};
    return v;
}
// The value only points at the data, which must outlive it. For SNMP_SYNTAX_BITS the length is in
// bits, for the other syntaxes in octets.
smiVALUE octets(smiUINT32 syntax, smiBYTE* data, smiUINT32 len)
{
    smiVALUE v;
    v.syntax = syntax;
    v.value.string = {len, data};
    return v;
}
// Takes the arc count from the array type, so it cannot disagree with the data. The value points
// into the array and owns nothing.
template <std::size_t N>
smiVALUE oid(smiUINT32 (&arcs)[N])
{
    smiVALUE v;
    v.syntax = SNMP_SYNTAX_OID;
    v.value.oid = {static_cast<smiUINT32>(N), arcs};
    return v;
}
smiVALUE empty(smiUINT32 syntax)
{
    smiVALUE v;
    v.syntax = syntax;
    return v;
}

struct EncodingCase {
    const char* name;
    smiVALUE value;
    const char* hex;
};

// Every syntax: the encoding of a value, and the same octets decode back to it.
const std::vector<EncodingCase>& encodingCases()
{
    // Built once and shared by the tests. The values point at the arrays above, so they must not
    // be put in an OwnedValue, which would free them.
    static const std::vector<EncodingCase> cases = {
        {"integer 0", integer(0), "02 01 00"},
        {"integer 127", integer(127), "02 01 7F"},
        {"integer 128 needs a sign octet", integer(128), "02 02 00 80"},
        {"integer -1", integer(-1), "02 01 FF"},
        {"integer -128", integer(-128), "02 01 80"},
        {"integer -129", integer(-129), "02 02 FF 7F"},
        {"integer max", integer(2147483647), "02 04 7F FF FF FF"},
        {"integer min", integer(-2147483647 - 1), "02 04 80 00 00 00"},
        {"counter32 0", number(SNMP_SYNTAX_CNTR32, 0), "41 01 00"},
        {"gauge32 255", number(SNMP_SYNTAX_GAUGE32, 255), "42 02 00 FF"},
        {"timeticks max", number(SNMP_SYNTAX_TIMETICKS, 0xFFFFFFFF), "43 05 00 FF FF FF FF"},
        {"uinteger32 65536", number(SNMP_SYNTAX_UINT32, 65536), "47 03 01 00 00"},
        {"counter64 0", counter64(0, 0), "46 01 00"},
        {"counter64 2^40", counter64(0x100, 0), "46 06 01 00 00 00 00 00"},
        {"counter64 max", counter64(0xFFFFFFFF, 0xFFFFFFFF), "46 09 00 FF FF FF FF FF FF FF FF"},
        {"octet string", octets(SNMP_SYNTAX_OCTETS, kAbc, 3), "04 03 61 62 63"},
        {"empty octet string", octets(SNMP_SYNTAX_OCTETS, nullptr, 0), "04 00"},
        {"ip address", octets(SNMP_SYNTAX_IPADDR, kAddress, 4), "40 04 C0 00 02 01"},
        {"opaque", octets(SNMP_SYNTAX_OPAQUE, kAbc, 2), "44 02 61 62"},
        {"nsap address", octets(SNMP_SYNTAX_NSAPADDR, kAbc, 1), "45 01 61"},
        {"bit string of 10 bits", octets(SNMP_SYNTAX_BITS, kBits, 10), "03 03 06 A5 C0"},
        {"bit string of 16 bits", octets(SNMP_SYNTAX_BITS, kBits, 16), "03 03 00 A5 C0"},
        {"empty bit string", octets(SNMP_SYNTAX_BITS, nullptr, 0), "03 01 00"},
        {"null", empty(SNMP_SYNTAX_NULL), "05 00"},
        {"noSuchObject", empty(SNMP_SYNTAX_NOSUCHOBJECT), "80 00"},
        {"noSuchInstance", empty(SNMP_SYNTAX_NOSUCHINSTANCE), "81 00"},
        {"endOfMibView", empty(SNMP_SYNTAX_ENDOFMIBVIEW), "82 00"},
        {"documentation enterprise", oid(kEnterprise), "06 08 2B 06 01 04 01 81 FD 59"},
        {"oid 0.0", oid(kZeroZero), "06 01 00"},
        {"oid with large arcs", oid(kLargeArcs), "06 07 88 37 8F FF FF FF 7F"},
    };
    return cases;
}

TEST(BerEncoder, EncodesEachSyntax)
{
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        smiBYTE buffer[64];
        BerEncoder enc(buffer, sizeof buffer);
        ASSERT_EQ(enc.writeValue(c.value), 1) << enc.error();
        // The encoding lies at the end of the buffer, so its start has to come from result() and
        // not from the buffer's address.
        const smiOCTETS out = enc.result();
        EXPECT_EQ(toHex(out.ptr, out.len), c.hex);
    }
}

TEST(BerDecoder, DecodesEachSyntaxBackToItsValue)
{
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        const Bytes in = fromHex(c.hex);
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        OwnedValue got;
        ASSERT_EQ(dec.readValue(&got.value), 1) << dec.error();
        // Compared as text because the two values hold different pointers to equal contents.
        EXPECT_EQ(describe(got.value), describe(c.value));
        // The decoder must have used up exactly the octets of this one value.
        EXPECT_EQ(dec.cursor(), in.data() + in.size());
    }
}

// Exact-size heap buffers, so a write in front of the buffer start shows under AddressSanitizer.
TEST(BerEncoder, BufferOneOctetShortFailsTruncated)
{
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        // The shortest encoding in the table has two octets, so the smaller buffer still has at
        // least one.
        const std::size_t needed = fromHex(c.hex).size();
        std::vector<smiBYTE> exact(needed);
        BerEncoder fits(exact.data(), static_cast<smiUINT32>(needed));
        EXPECT_EQ(fits.writeValue(c.value), 1);
        std::vector<smiBYTE> shorter(needed - 1);
        BerEncoder tooSmall(shorter.data(), static_cast<smiUINT32>(shorter.size()));
        EXPECT_EQ(tooSmall.writeValue(c.value), 0);
        // The lack of room must be reported and not just leave a shorter result.
        EXPECT_EQ(tooSmall.error(), SNMPAPI_OUTPUT_TRUNCATED);
    }
}

struct DecodingCase {
    const char* name;
    const char* hex;
    smiUINT32 error;    // 0: the read succeeds
    const char* value;  // describe() of the result when it succeeds
};

// The OID rows pin how the first sub-identifier splits: 0x27 is 39 and gives 0.39, 0x28 is 40 and
// gives 1.0, 0x50 is 80 and gives 2.0. The group 81 00 is 128 and gives 2.48, as everything from
// 80 up belongs to arc 2. The groups 90 80 80 80 00 make 2^32, one more than an arc can hold. In
// the indefinite string a single 00 is content, and only two in a row end it.
constexpr DecodingCase kDecodingCases[] = {
    {"five-octet integer led by 00", "02 05 00 00 00 00 01", 0, "2:1"},
    {"five-octet integer led by FF", "02 05 FF FF FF FF FF", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"six-octet integer", "02 06 00 00 00 00 00 01", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"empty integer", "02 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"five-octet counter32 led by 01", "41 05 01 00 00 00 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"nine-octet counter64 led by 01", "46 09 01 00 00 00 00 00 00 00 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"first oid octet 0x50", "06 01 50", 0, "6:2.0"},
    {"first oid octet 0x28", "06 01 28", 0, "6:1.0"},
    {"first oid octet 0x27", "06 01 27", 0, "6:0.39"},
    {"first group beyond 80", "06 02 81 00", 0, "6:2.48"},
    {"empty oid", "06 00", 0, "6:null"},
    {"oid ending inside a group", "06 02 2B 81", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"sub-identifier beyond 32 bits", "06 06 2B 90 80 80 80 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"length 81 05", "04 81 05 68 65 6C 6C 6F", 0, "4:68 65 6C 6C 6F"},
    {"length with leading zero octets", "04 86 00 00 00 00 00 02 68 69", 0, "4:68 69"},
    {"length wider than 32 bits", "04 85 01 00 00 00 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"length past the message", "04 05 61 62", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"huge length past the message", "04 84 FF FF FF FF 61", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"length octets missing", "04 82 01", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"length missing", "04", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"tag missing", "", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"high-tag-number form", "1F 01 00", SNMPAPI_MESSAGE_INVALID, ""},
    {"indefinite string runs to the first 00 00", "04 80 61 00 62 00 00 63", 0, "4:61 00 62"},
    {"indefinite string without its end", "04 80 61 62", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"indefinite oid without its end", "06 80 2B 06", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"null with contents", "05 01 00", SNMPAPI_MESSAGE_INVALID, ""},
    {"bit string without unused-bit count", "03 00", SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"bit string with 8 unused bits", "03 02 08 FF", SNMPAPI_MESSAGE_INVALID, ""},
    {"bit string with unused bits and no octets", "03 01 03", SNMPAPI_MESSAGE_INVALID, ""},
    {"sequence is not a value", "30 00", SNMPAPI_MESSAGE_INVALID, ""},
    {"pdu is not a value", "A0 00", SNMPAPI_MESSAGE_INVALID, ""},
    {"unknown application syntax", "48 01 00", SNMPAPI_MESSAGE_INVALID, ""},
};

// The cursor is not checked here, as a row may carry octets after its value, such as the 63 behind
// the first indefinite string.
TEST(BerDecoder, ReadValueTable)
{
    for (const DecodingCase& c : kDecodingCases) {
        SCOPED_TRACE(c.name);
        const Bytes in = fromHex(c.hex);
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        OwnedValue got;
        const int ok = dec.readValue(&got.value);
        // Compared for good rows as well, where the code must still be 0.
        EXPECT_EQ(dec.error(), c.error);
        if (c.error == 0) {
            ASSERT_EQ(ok, 1);
            EXPECT_EQ(describe(got.value), c.value);
        } else {
            ASSERT_EQ(ok, 0);
            // A failed read hands out no memory.
            EXPECT_EQ(heldMemory(got.value), nullptr);
        }
    }
}

struct SequenceCase {
    const char* name;
    const char* hex;
    // In a failing row this is the number of reads to attempt. An earlier failure ends them, as
    // when the second member crosses the end of its sequence.
    int members;  // values read between opening and closing the SEQUENCE
    smiUINT32 error;
};

// The rows fail at different steps. In the one whose members end early both reads succeed, and
// closing finds one octet left over. In the one where a member runs past the sequence, the length
// octet of the NULL lies outside the four stated octets, so the second read fails.
constexpr SequenceCase kSequenceCases[] = {
    {"definite", "30 05 02 01 07 05 00", 2, 0},
    {"long-form length", "30 81 05 02 01 07 05 00", 2, 0},
    {"indefinite with an indefinite member", "30 80 02 01 07 04 80 61 62 00 00 00 00", 2, 0},
    {"members end before the stated length", "30 06 02 01 07 05 00 00", 2, SNMPAPI_MESSAGE_INVALID},
    {"member runs past the sequence", "30 04 02 01 07 05 00", 2, SNMPAPI_OUTPUT_TRUNCATED},
    {"stated length runs past the message", "30 08 02 01 07 05 00", 2, SNMPAPI_OUTPUT_TRUNCATED},
    {"end-of-contents not zero", "30 80 02 01 07 00 01", 1, SNMPAPI_MESSAGE_INVALID},
    {"end-of-contents cut short", "30 80 02 01 07 00", 1, SNMPAPI_OUTPUT_TRUNCATED},
    {"unexpected tag", "31 00", 0, SNMPAPI_MESSAGE_INVALID},
};

TEST(BerDecoder, SequenceTable)
{
    for (const SequenceCase& c : kSequenceCases) {
        SCOPED_TRACE(c.name);
        const Bytes in = fromHex(c.hex);
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        int ok = dec.openElement(SNMP_SYNTAX_SEQUENCE);
        // Each step runs only if the one before it succeeded, so the checks at the end see the
        // first failure wherever it fell.
        for (int i = 0; ok && i < c.members; ++i) {
            OwnedValue member;
            ok = dec.readValue(&member.value);
        }
        // Left out for failing rows, because some of them still have octets left after the last
        // member.
        if (ok && c.error == 0) {
            EXPECT_TRUE(dec.atEnd());
        }
        if (ok) ok = dec.closeElement();
        EXPECT_EQ(ok, c.error == 0 ? 1 : 0);
        EXPECT_EQ(dec.error(), c.error);
        if (c.error == 0) {
            // For the indefinite form the cursor must also have passed the two closing zero
            // octets.
            EXPECT_EQ(dec.cursor(), in.data() + in.size());
        }
    }
}

// Reads members until atEnd() says stop, without knowing their number. The definite form ends at
// its stated length of six octets, the indefinite one at the 00 00 mark, and both must give 7 and
// 8.
TEST(BerDecoder, AtEndFindsTheEndOfEitherLengthForm)
{
    for (const char* hex : {"30 06 02 01 07 02 01 08", "30 80 02 01 07 02 01 08 00 00"}) {
        SCOPED_TRACE(hex);
        const Bytes in = fromHex(hex);
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        ASSERT_EQ(dec.openElement(SNMP_SYNTAX_SEQUENCE), 1);
        std::vector<smiINT32> members;
        while (!dec.atEnd()) {
            OwnedValue member;
            // ASSERT leaves the test on a failed read; with EXPECT the loop might never reach the
            // end.
            ASSERT_EQ(dec.readValue(&member.value), 1) << dec.error();
            members.push_back(member.value.value.sNumber);
        }
        EXPECT_EQ(dec.closeElement(), 1);
        EXPECT_EQ(members, (std::vector<smiINT32>{7, 8}));
    }
}

// A primitive read whole takes no stack entry, yet counts as the 33rd element as well.
TEST(BerDecoder, ThirtyThirdNestedElementFailsWithOtherError)
{
    // Three ways to reach one element too many: opening a sequence, reading a value and reading a
    // signed element.
    const std::function<int(BerDecoder&)> thirtyThird[] = {
        [](BerDecoder& dec) { return dec.openElement(SNMP_SYNTAX_SEQUENCE); },
        [](BerDecoder& dec) {
            OwnedValue value;
            return dec.readValue(&value.value);
        },
        [](BerDecoder& dec) {
            smiINT32 number = 0;
            return dec.readSignedElement(&number);
        },
    };
    for (std::size_t kind = 0; kind < std::size(thirtyThird); ++kind) {
        SCOPED_TRACE(kind);
        Bytes in;
        // The indefinite form needs no lengths that agree with each other, and the missing end
        // marks do not matter because nothing here is closed.
        for (int i = 0; i < kBerMaxDepth; ++i) in.insert(in.end(), {0x30, 0x80});
        in.insert(in.end(), {0x02, 0x01, 0x07});
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        for (int i = 0; i < kBerMaxDepth; ++i) ASSERT_EQ(dec.openElement(SNMP_SYNTAX_SEQUENCE), 1) << i;
        EXPECT_EQ(thirtyThird[kind](dec), 0);
        // The first operation asks for a SEQUENCE while the next tag is an INTEGER. It must still
        // report the depth and not the wrong tag, so the depth is checked first.
        EXPECT_EQ(dec.error(), SNMPAPI_OTHER_ERROR);
    }
}

TEST(BerDecoder, CloseWithoutOpenFailsWithOtherError)
{
    const Bytes in = fromHex("05 00");
    BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
    EXPECT_EQ(dec.closeElement(), 0);
    EXPECT_EQ(dec.error(), SNMPAPI_OTHER_ERROR);
}

// After a failure (here a high-tag-number octet) every later operation fails, even
// on well-formed octets that follow, and the first code stays.
TEST(BerDecoder, FirstFailureSticks)
{
    struct LaterCase {
        const char* name;
        const char* following;  // octets after the failing one that alone would read fine
        std::function<int(BerDecoder&)> operation;
    };
    const LaterCase cases[] = {
        {"value", "02 01 07",
         [](BerDecoder& dec) {
             OwnedValue v;
             return dec.readValue(&v.value);
         }},
        {"signed element", "02 01 07",
         [](BerDecoder& dec) {
             smiINT32 n = 0;
             return dec.readSignedElement(&n);
         }},
        {"oid element", "06 01 2B",
         [](BerDecoder& dec) {
             smiUINT32 arcs[4];
             smiOID oid{};
             return dec.readOidElement(&oid, arcs, 4);
         }},
        {"sequence", "30 00", [](BerDecoder& dec) { return dec.openElement(SNMP_SYNTAX_SEQUENCE); }},
        {"close", "", [](BerDecoder& dec) { return dec.closeElement(); }},
    };
    for (const LaterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The octet 1F stands in front of octets that are valid by themselves, so a failure of the
        // later operation can only come from the state the first one left.
        const Bytes in = fromHex(std::string("1F ") + c.following);
        BerDecoder dec(in.data(), static_cast<smiUINT32>(in.size()));
        smiUINT32 tag = 0;
        // This overload takes whatever tag comes next, so the failure is due to the tag's form and
        // not to a mismatch.
        EXPECT_EQ(dec.openElement(&tag), 0);
        EXPECT_EQ(c.operation(dec), 0);
        // The close case shows this best: with nothing open it would by itself give
        // SNMPAPI_OTHER_ERROR, yet the first code must remain.
        EXPECT_EQ(dec.error(), SNMPAPI_MESSAGE_INVALID);
    }
}

// Without a room the sub-identifiers go to one heap block sized from the octets;
// counts from the shortest to several hundred.
TEST(BerCodec, LongOidsRoundTrip)
{
    for (smiUINT32 count : {2u, 63u, 64u, 65u, 128u, 129u, 300u}) {
        SCOPED_TRACE(count);
        std::vector<smiUINT32> arcs(count);
        // The first two arcs must form a valid pair, since they are encoded together.
        arcs[0] = 1;
        arcs[1] = 3;
        // The arcs run from 2000 to 299000, so they take two or three octets each. The longest OID
        // stays under 900 octets and fits the buffer with room to spare.
        for (smiUINT32 i = 2; i < count; ++i) arcs[i] = i * 1000;
        smiVALUE v;
        v.syntax = SNMP_SYNTAX_OID;
        v.value.oid = {count, arcs.data()};

        std::vector<smiBYTE> buffer(2048);
        BerEncoder enc(buffer.data(), static_cast<smiUINT32>(buffer.size()));
        ASSERT_EQ(enc.writeValue(v), 1) << enc.error();
        const smiOCTETS out = enc.result();

        BerDecoder dec(out.ptr, out.len);
        OwnedValue got;
        ASSERT_EQ(dec.readValue(&got.value), 1) << dec.error();
        EXPECT_EQ(describe(got.value), describe(v));
    }
}

// With a room, an OID takes it whenever its arcs fit, also when its octets
// outnumber the room's arcs; one arc more goes to the heap. Arcs of two and of
// five octets, around the room's size.
TEST(BerCodec, OidsFillTheirRoomExactly)
{
    // 1000 takes two octets of seven bits each, and 4000000000 takes five.
    for (const smiUINT32 arcValue : {1000u, 4000000000u}) {
        for (const smiUINT32 count : {kLeafRoomArcs - 1, kLeafRoomArcs, kLeafRoomArcs + 1}) {
            SCOPED_TRACE(std::to_string(arcValue) + " x " + std::to_string(count));
            std::vector<smiUINT32> arcs(count, arcValue);
            arcs[0] = 1;
            arcs[1] = 3;
            smiVALUE v;
            v.syntax = SNMP_SYNTAX_OID;
            v.value.oid = {count, arcs.data()};
            std::vector<smiBYTE> buffer(512);
            BerEncoder enc(buffer.data(), static_cast<smiUINT32>(buffer.size()));
            ASSERT_EQ(enc.writeValue(v), 1) << enc.error();
            const smiOCTETS out = enc.result();

            LeafRoom room;
            BerDecoder dec(out.ptr, out.len);
            OwnedValue got;
            ASSERT_EQ(dec.readValue(&got.value, &room), 1) << dec.error();
            EXPECT_EQ(describe(got.value), describe(v));
            // The pointer shows where the arcs went: into the room exactly when the count fits,
            // and to the heap for the one case above it.
            EXPECT_EQ(got.value.value.oid.ptr == room.arcs, count <= kLeafRoomArcs);
            if (got.value.value.oid.ptr == room.arcs) got.value.value.oid.ptr = nullptr;  // not the heap's to free
        }
    }
}

// Lengths at the short/long form boundaries, both ways.
TEST(BerCodec, LongFormLengths)
{
    struct Case {
        smiUINT32 size;
        const char* header;
    };
    // The encoder must use the shortest form. Up to 127 the length is a single octet; above that,
    // the first octet is 80 plus the number of length octets. 70000 is 0x011170 and so needs
    // three, written as 83 01 11 70.
    constexpr Case kCases[] = {
        {127, "04 7F"}, {128, "04 81 80"}, {255, "04 81 FF"}, {256, "04 82 01 00"}, {70000, "04 83 01 11 70"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        std::vector<smiBYTE> content(c.size, 0x5A);
        // The longest header here has five octets, so eight extra are enough.
        std::vector<smiBYTE> buffer(c.size + 8);
        BerEncoder enc(buffer.data(), static_cast<smiUINT32>(buffer.size()));
        ASSERT_EQ(enc.writeValue(octets(SNMP_SYNTAX_OCTETS, content.data(), c.size)), 1);
        const smiOCTETS out = enc.result();
        const std::size_t headerSize = fromHex(c.header).size();
        ASSERT_EQ(out.len, headerSize + c.size);
        // Only the header is compared as text; the content is compared after decoding.
        EXPECT_EQ(toHex(out.ptr, headerSize), c.header);

        BerDecoder dec(out.ptr, out.len);
        OwnedValue got;
        ASSERT_EQ(dec.readValue(&got.value), 1) << dec.error();
        // ASSERT, because the next line reads that many octets from the decoded pointer.
        ASSERT_EQ(got.value.value.string.len, c.size);
        EXPECT_EQ(std::vector<smiBYTE>(got.value.value.string.ptr, got.value.value.string.ptr + c.size), content);
    }
}

TEST(BerEncoder, WritesConstructedElementsBackwards)
{
    smiBYTE buffer[16];
    BerEncoder enc(buffer, sizeof buffer);
    // No tag is given yet. The tag and length stand in front of the contents, and the length is
    // known only once these are written, so endElement() adds both.
    ASSERT_EQ(enc.beginElement(), 1);
    ASSERT_EQ(enc.writeValue(empty(SNMP_SYNTAX_NULL)), 1);  // last member first
    ASSERT_EQ(enc.writeValue(integer(5)), 1);
    ASSERT_EQ(enc.endElement(SNMP_SYNTAX_SEQUENCE), 1);
    const smiOCTETS out = enc.result();
    // The members come out in reading order, the integer before the NULL, although they were
    // written the other way round.
    EXPECT_EQ(toHex(out.ptr, out.len), "30 05 02 01 05 05 00");
}

struct EncoderFailureCase {
    const char* name;
    smiVALUE value;
    smiUINT32 error;
};

// An OID needs two arcs at least, because the first two are joined into one sub-identifier.
smiUINT32 kOneArc[] = {1};

TEST(BerEncoder, RefusesWhatItCannotEncode)
{
    // A SEQUENCE has no value of its own to write; it is built with beginElement() and
    // endElement().
    const EncoderFailureCase cases[] = {
        {"oid without sub-identifiers", empty(SNMP_SYNTAX_OID), SNMPAPI_OID_INVALID},
        {"oid with one sub-identifier", oid(kOneArc), SNMPAPI_OID_INVALID},
        {"unknown syntax", empty(0x48), SNMPAPI_MESSAGE_INVALID},
        {"sequence as a value", empty(SNMP_SYNTAX_SEQUENCE), SNMPAPI_MESSAGE_INVALID},
    };
    for (const EncoderFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        smiBYTE buffer[16];
        BerEncoder enc(buffer, sizeof buffer);
        EXPECT_EQ(enc.writeValue(c.value), 0);
        EXPECT_EQ(enc.error(), c.error);
    }
}

TEST(BerEncoder, RefusesHighTagNumberForm)
{
    smiBYTE buffer[16];
    // A low five bits of all ones mark the high-tag-number form. 0x1F has them, 0x3F has them
    // together with the constructed bit, and 0x100 does not fit in one octet at all.
    for (smiUINT32 tag : {0x1Fu, 0x3Fu, 0x100u}) {
        SCOPED_TRACE(tag);
        BerEncoder enc(buffer, sizeof buffer);
        ASSERT_EQ(enc.beginElement(), 1);
        EXPECT_EQ(enc.endElement(tag), 0);
        EXPECT_EQ(enc.error(), SNMPAPI_MESSAGE_INVALID);
        // After the failure no part of an encoding may be handed out.
        EXPECT_EQ(enc.result().len, 0u);
    }
}

TEST(BerEncoder, NestingBeyondThirtyTwoAndUnbalancedEndFailWithOtherError)
{
    smiBYTE buffer[16];
    BerEncoder deep(buffer, sizeof buffer);
    // Beginning an element writes no octets, so the 16-octet buffer cannot be what stops the
    // nesting.
    for (int i = 0; i < kBerMaxDepth; ++i) ASSERT_EQ(deep.beginElement(), 1) << i;
    EXPECT_EQ(deep.beginElement(), 0);
    EXPECT_EQ(deep.error(), SNMPAPI_OTHER_ERROR);

    // A second encoder is needed, since the first has already failed and would not show the
    // unbalanced end by itself.
    BerEncoder unbalanced(buffer, sizeof buffer);
    EXPECT_EQ(unbalanced.endElement(SNMP_SYNTAX_SEQUENCE), 0);
    EXPECT_EQ(unbalanced.error(), SNMPAPI_OTHER_ERROR);
}

}  // namespace
}  // namespace snmp
