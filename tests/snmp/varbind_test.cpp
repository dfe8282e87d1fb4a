// Object identifiers, bindings and the target record of the session layer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "snmp/engine_test_support.h"
#include "snmp/snmp_session.h"
#include "snmp/snmp_varbind.h"

namespace snmp {
namespace {

// OIDs are parsed and copied by the engine, which must be started.
using SnmpOidTest = test::EngineTest;
using SnmpVarBindTest = test::EngineTest;

TEST_F(SnmpOidTest, TextAppendAndCopy)
{
    SnmpOid oid("1.3.6.1.2.1");
    EXPECT_EQ(oid.toString(), "1.3.6.1.2.1");
    // Text adds as many arcs as it names and a number adds one: six arcs, then 1.5, then 0, make
    // nine.
    ASSERT_TRUE(oid.append("1.5"));
    ASSERT_TRUE(oid.append(0u));
    EXPECT_EQ(oid.toString(), "1.3.6.1.2.1.1.5.0");

    const SnmpOid copy(oid);
    // Changing the source after the copy is what would reveal arcs shared between the two objects.
    oid = "1.3";
    EXPECT_EQ(copy.toString(), "1.3.6.1.2.1.1.5.0") << "a copy owns its own arcs";
    EXPECT_EQ(oid.toString(), "1.3");

    // Text that is not a dotted number throws nothing: the object stays empty and the failure is
    // kept in lastResult. Such an object must still be fit to print, copy and extend.
    SnmpOid bad("system");
    EXPECT_TRUE(bad.empty());
    EXPECT_EQ(bad.lastResult(), SNMPAPI_FAILURE);
    EXPECT_EQ(bad.toString(), "");
    EXPECT_TRUE(SnmpOid(bad).empty());
    ASSERT_TRUE(bad.append(7u)) << "an empty OID extended is the extension alone";
    EXPECT_EQ(bad.toString(), "7");
}

// One row per getter and value: what it returns.
struct GetterCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(SnmpVarBind&);
    int integer;      // getInteger
    int unsignedOne;  // getUnsigned
    int counter64;    // getCounter64
    int oid;          // getOid
    int octets;       // getOctets, with room for 4
    int ipAddress;    // getIpAddress, with room for 4
    int octetsText;   // getOctetsText
};

constexpr int kOk = kSnmpOk;
// What a getter returns when the binding holds a syntax other than the one it reads.
constexpr int kNo = kSnmpSyntaxMismatch;
constexpr smiBYTE kAddress[4] = {192, 0, 2, 1};
// One octet more than the four that the getter test makes room for.
constexpr smiBYTE kFiveOctets[5] = {1, 2, 3, 4, 5};

// The results stand in the order of the struct's fields. kSnmpValueInvalid marks a binding of the
// right syntax whose data cannot be handed over: an OID with no arcs, or five octets for a room of
// four. getOctetsText has no such room, so it still succeeds on the five octets.
const std::vector<GetterCase> kGetterCases{
    {"new binding (NULL)", [](SnmpVarBind&) {}, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
    {"INTEGER", [](SnmpVarBind& b) { b.setInteger(-3); }, kOk, kNo, kNo, kNo, kNo, kNo, kNo},
    {"unsigned", [](SnmpVarBind& b) { b.setUnsigned(7); }, kNo, kOk, kNo, kNo, kNo, kNo, kNo},
    {"Counter32 restored",
     [](SnmpVarBind& b) {
         // The number goes in first and setSyntax then relabels it. Counter32 and TimeTicks must
         // both be readable through getUnsigned, since they carry the same 32-bit value.
         b.setUnsigned(7);
         b.setSyntax(SNMP_SYNTAX_CNTR32);
     },
     kNo, kOk, kNo, kNo, kNo, kNo, kNo},
    {"TimeTicks restored",
     [](SnmpVarBind& b) {
         b.setUnsigned(7);
         b.setSyntax(SNMP_SYNTAX_TIMETICKS);
     },
     kNo, kOk, kNo, kNo, kNo, kNo, kNo},
    {"Counter64", [](SnmpVarBind& b) { b.setCounter64(1, 2); }, kNo, kNo, kOk, kNo, kNo, kNo, kNo},
    {"OBJECT IDENTIFIER", [](SnmpVarBind& b) { b.setOid(SnmpOid("1.3.6.1")); }, kNo, kNo, kNo, kOk, kNo, kNo, kNo},
    {"OBJECT IDENTIFIER without a value", [](SnmpVarBind& b) { b.setOid(SnmpOid()); }, kNo, kNo, kNo, kSnmpValueInvalid,
     kNo, kNo, kNo},
    {"octets", [](SnmpVarBind& b) { b.setOctets("abc"); }, kNo, kNo, kNo, kNo, kOk, kNo, kOk},
    {"octets larger than the room", [](SnmpVarBind& b) { b.setOctets(kFiveOctets, 5); }, kNo, kNo, kNo, kNo,
     kSnmpValueInvalid, kNo, kOk},
    {"IpAddress", [](SnmpVarBind& b) { b.setIpAddress(kAddress, 4); }, kNo, kNo, kNo, kNo, kNo, kOk, kNo},
    {"Opaque restored",
     [](SnmpVarBind& b) {
         // Once labelled Opaque, the octets must be refused by getOctets and getOctetsText alike,
         // so the getters go by the label and not by the stored data.
         b.setOctets("x");
         b.setSyntax(SNMP_SYNTAX_OPAQUE);
     },
     kNo, kNo, kNo, kNo, kNo, kNo, kNo},
};

TEST_F(SnmpVarBindTest, GettersCheckSyntaxAndData)
{
    for (const GetterCase& row : kGetterCases) {
        SCOPED_TRACE(row.name);
        SnmpVarBind binding;
        row.set(binding);
        smiINT integer = 0;
        smiUINT32 number = 0;
        smiCNTR64 counter{};
        SnmpOid oid;
        std::array<smiBYTE, 4> room{};
        // Both descriptors share one room, which does no harm because no row lets getOctets and
        // getIpAddress both succeed. They have separate lengths because a successful getOctets
        // overwrites its own.
        smiOCTETS octets{static_cast<smiUINT32>(room.size()), room.data()};
        smiOCTETS address{static_cast<smiUINT32>(room.size()), room.data()};
        std::string text;
        // All seven getters run on every row, so a row shows what is refused as well as what is
        // accepted.
        EXPECT_EQ(binding.getInteger(integer), row.integer);
        EXPECT_EQ(binding.getUnsigned(number), row.unsignedOne);
        EXPECT_EQ(binding.getCounter64(counter), row.counter64);
        EXPECT_EQ(binding.getOid(oid), row.oid);
        EXPECT_EQ(binding.getOctets(octets), row.octets);
        EXPECT_EQ(binding.getIpAddress(address), row.ipAddress);
        EXPECT_EQ(binding.getOctetsText(text), row.octetsText);
    }
}

TEST_F(SnmpVarBindTest, ValuesReadBackAndSurviveCopies)
{
    SnmpVarBind octets;
    // The name is set before the value, since setting a name resets the value to NULL.
    ASSERT_TRUE(octets.setName("1.3.6.1.2.1.1.5.0"));
    octets.setOctets("printer-7");
    SnmpVarBind copy(octets);
    octets.setOctets("changed");
    EXPECT_EQ(copy.name().toString(), "1.3.6.1.2.1.1.5.0");
    // The length is asserted first because the next line reads nine octets from the raw pointer,
    // without relying on a terminator.
    ASSERT_EQ(copy.value().value.string.len, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.value().value.string.ptr), 9), "printer-7")
        << "the copy's value points at its own octets";

    std::array<smiBYTE, 16> room{};
    // On entry the length tells how much room there is, here 16; on success it tells how much was
    // written, here 9.
    smiOCTETS buffer{static_cast<smiUINT32>(room.size()), room.data()};
    ASSERT_EQ(copy.getOctets(buffer), kSnmpOk);
    EXPECT_EQ(buffer.len, 9u) << "the buffer's length becomes the value's";

    SnmpVarBind oidBinding;
    oidBinding.setOid(SnmpOid("1.3.6.1.4.1.32473"));
    const SnmpVarBind moved(std::move(oidBinding));
    SnmpOid read;
    ASSERT_EQ(moved.getOid(read), kSnmpOk);
    EXPECT_EQ(read.toString(), "1.3.6.1.4.1.32473");
    // Besides the getter, the raw value is read, to show that its pointer leads to valid arcs
    // after the move.
    EXPECT_EQ(SnmpOid(moved.value().value.oid).toString(), "1.3.6.1.4.1.32473");

    SnmpVarBind counter;
    // The high half comes first: 0x12 and 0x34 stand for 0x1200000034.
    counter.setCounter64(0x12, 0x34);
    smiCNTR64 value{};
    ASSERT_EQ(counter.getCounter64(value), kSnmpOk);
    EXPECT_EQ(value.hipart, 0x12u);
    EXPECT_EQ(value.lopart, 0x34u);

    counter.setName("1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(counter.syntax(), SNMP_SYNTAX_NULL) << "a new name resets the value";
}

// A binding refilled value after value keeps its storage; whatever came before
// (longer, shorter, another syntax, a part of its own value) the value read
// back is exactly the one set.
TEST_F(SnmpVarBindTest, RefilledBindingHoldsExactlyTheLastValue)
{
    // Reads the raw value by its stored length, so the rest of a longer earlier value would show
    // up in the result. It may be called only while the binding holds octets, as the string is one
    // member of a union.
    const auto octetsOf = [](const SnmpVarBind& binding) {
        const smiOCTETS& octets = binding.value().value.string;
        return std::string(reinterpret_cast<const char*>(octets.ptr), octets.len);
    };
    const auto oidOf = [](const SnmpVarBind& binding) { return SnmpOid(binding.value().value.oid).toString(); };
    SnmpVarBind binding;
    binding.setOctets("a longer octet string");
    // Five octets after 21: the length must shrink with the value, even if the storage does not.
    binding.setOctets("short");
    EXPECT_EQ(octetsOf(binding), "short");
    binding.setOid(SnmpOid("1.3.6.1.4.1.32473.1.2.3"));
    binding.setOid(SnmpOid("1.3.6.1"));
    EXPECT_EQ(binding.syntax(), SNMP_SYNTAX_OID);
    EXPECT_EQ(oidOf(binding), "1.3.6.1");
    // Twelve arcs follow at most ten, so the storage kept from the earlier OIDs has to grow.
    binding.setOid(SnmpOid("1.3.6.1.4.1.32473.9.9.9.9.9"));
    EXPECT_EQ(oidOf(binding), "1.3.6.1.4.1.32473.9.9.9.9.9") << "longer than the storage kept";

    // A part of its own value.
    smiOID tail = binding.value().value.oid;
    // The tail still points into the binding's own arcs, two places on, leaving 10 of 12. setOid
    // must therefore not release or overwrite its source before it has been copied.
    tail.ptr += 2;
    tail.len -= 2;
    binding.setOid(tail);
    EXPECT_EQ(oidOf(binding), "6.1.4.1.32473.9.9.9.9.9");
    binding.setOctets("0123456789");
    // The same overlap with octets: three of them from offset 4 of "0123456789" are "456".
    binding.setOctets(binding.value().value.string.ptr + 4, 3);
    EXPECT_EQ(octetsOf(binding), "456");

    binding.setNull();
    EXPECT_EQ(binding.syntax(), SNMP_SYNTAX_NULL);
    // A zero length with a null pointer is accepted and still makes the binding an OID, not NULL.
    binding.setOid(smiOID{});
    EXPECT_EQ(binding.syntax(), SNMP_SYNTAX_OID);
    EXPECT_EQ(binding.value().value.oid.len, 0u);
    EXPECT_EQ(binding.value().value.oid.ptr, nullptr) << "an empty OID value points at nothing";

    SnmpOid oid("1.3.6.1.2.1.1.5.0");
    oid.clear();
    EXPECT_TRUE(oid.empty());
    EXPECT_EQ(oid.toString(), "");
    // The temporary OID lives only to the end of this statement, so the text read on the next line
    // shows that assign copied the arcs.
    ASSERT_TRUE(oid.assign(SnmpOid("1.3.6").get()));
    EXPECT_EQ(oid.toString(), "1.3.6");
}

struct TextCase {
    const char* name;
    std::vector<smiBYTE> octets;
    std::string text;
};

std::string repeated(const std::string& unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// Printable characters, tab, line feed and carriage return are kept as text; one other octet, such
// as 0x00 or 0xE9, turns the whole value into hexadecimal. Of 90 octets 85 are shown, 84 times "01
// " and a last "01", 254 characters. Text of 1300 characters keeps 1023, which leaves one place of
// the 1024 for the terminator.
const std::vector<TextCase> kTextCases{
    {"printable with a line feed", {0x41, 0x42, 0x0A}, "AB\n"},
    {"a zero octet", {0x41, 0x00, 0x42}, "41 00 42"},
    {"tab and carriage return", {'a', '\t', 'b', '\r'}, "a\tb\r"},
    {"above 0x7F", {0x41, 0xE9}, "41 E9"},
    {"empty", {}, ""},
    {"hexadecimal stops at 85 octets", std::vector<smiBYTE>(90, 0x01), repeated("01 ", 84) + "01"},
    {"text is cut to the 1024-character buffer", std::vector<smiBYTE>(1300, 'x'), std::string(1023, 'x')},
};

TEST_F(SnmpVarBindTest, OctetsAsText)
{
    for (const TextCase& row : kTextCases) {
        SCOPED_TRACE(row.name);
        SnmpVarBind binding;
        // For the empty row data() may be null, so setOctets must accept a null pointer with
        // length zero.
        binding.setOctets(row.octets.data(), row.octets.size());
        // The old content shows that the getter replaces the text instead of adding to it, and
        // that an empty value clears it.
        std::string text = "previous";
        ASSERT_EQ(binding.getOctetsText(text), kSnmpOk);
        EXPECT_EQ(text, row.text);
    }
}

TEST(SnmpTargetTest, FieldsKeepWhatFitsAndAreTerminated)
{
    SnmpTarget target;
    // Overlong input is cut, not refused: 40 characters become 31 here, and the 50 of the address
    // become 45. The short community stays whole.
    target.setCommunities(std::string(40, 'r'), "private");
    target.setAddress(std::string(50, '1'));
    EXPECT_EQ(std::strlen(target.readCommunity), 31u);
    EXPECT_STREQ(target.writeCommunity, "private");
    EXPECT_EQ(std::strlen(target.address), 45u);
    // Fifty ones are no valid address, yet the family is set, so setAddress is expected to store
    // the text without checking it.
    EXPECT_EQ(target.addressFamily, kAddressFamilyIp);
}

TEST(SnmpErrorStatusTest, StatusesMapToTheirResults)
{
    // Statuses 1 to 5 have results of their own. The later ones, tried here at 6 and 18, the ends
    // of the range SNMPv2 added, come back as the same number.
    constexpr std::array<std::pair<int, int>, 7> kRows{{
        {1, kSnmpTooBig},
        {2, kSnmpNoSuchName},
        {3, kSnmpBadValue},
        {4, kSnmpReadOnly},
        {5, kSnmpGenErr},
        {6, 6},
        {18, 18},
    }};
    for (const auto& [status, result] : kRows) {
        SCOPED_TRACE(status);
        EXPECT_EQ(errorStatusResult(status), result);
    }
}

}  // namespace
}  // namespace snmp
