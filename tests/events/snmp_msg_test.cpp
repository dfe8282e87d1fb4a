/*
 * Checks how SNMP values and names turn into text, and how a message's getters report success and
 * failure. Table rows are built into bindings and compared with the expected text, names make a
 * round trip through a single message, and one message of three bindings is read with matching and
 * mismatching getters. The tests share a fixture that starts the engine before each one and shuts
 * it down afterwards, because OIDs cannot be parsed or written without it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "events/snmp_msg.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

// A binding of the given syntax, made through the binding's own setters.
struct ValueCase {
    const char* name;
    smiUINT32 syntax;
    // The defaults let a row stop early: a NULL row gives only its name and syntax and so expects
    // empty text.
    qint64 number = 0;                 // INTEGER or one of the unsigned syntaxes
    std::vector<smiBYTE> octets = {};  // octets, IpAddress, Opaque, BIT STRING
    const char* oid = "";              // object identifier
    // The expected text. It is a bare pointer, so whatever string it points into must outlive the
    // row.
    const char* text = "";

    snmp::SnmpVarBind binding() const
    {
        snmp::SnmpVarBind b;
        switch (syntax) {
        case SNMP_SYNTAX_INT: b.setInteger(static_cast<smiINT>(number)); break;
        case SNMP_SYNTAX_OID: b.setOid(snmp::SnmpOid(oid)); break;
        case SNMP_SYNTAX_CNTR64:
            // The value is split into two 32-bit halves: 5000000000 becomes high 1 and low
            // 705032704, as 1 * 4294967296 + 705032704 gives it back.
            b.setCounter64(static_cast<smiUINT32>(number >> 32), static_cast<smiUINT32>(number));
            break;
        case SNMP_SYNTAX_IPADDR: b.setIpAddress(octets.data(), octets.size()); break;
        case SNMP_SYNTAX_OCTETS:
        case SNMP_SYNTAX_OPAQUE:
        case SNMP_SYNTAX_NSAPADDR:
        // Four syntaxes share this setter because each carries plain octets; the row's own syntax
        // is put on after the switch.
        case SNMP_SYNTAX_BITS: b.setOctets(octets.data(), octets.size()); break;
        case SNMP_SYNTAX_NULL: b.setNull(); break;
        // Takes the 32-bit counters, gauges and ticks, and also noSuchObject and endOfMibView,
        // whose number stays 0.
        default: b.setUnsigned(static_cast<smiUINT32>(number)); break;
        }
        // Comes last so that the row's syntax stands, whichever setter stored the value.
        b.setSyntax(syntax);
        return b;
    }
};

std::vector<smiBYTE> bytes(const std::string& text)
{
    // Picks the iterator-range constructor, as iterators cannot convert to octets. No terminating
    // NUL is added: "abc" gives three octets.
    return {text.begin(), text.end()};
}

// Object identifiers are parsed and written by the engine, which must be running.
class SnmpMsgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE); }
    void TearDown() override { SnmpCleanup(); }
};

TEST_F(SnmpMsgTest, EverySyntax)
{
    const std::vector<smiBYTE> long100(100, 0x01);
    // The table keeps pointers into these strings, so they are declared before it and must not
    // change once it is built. This one holds 85 pairs and 84 spaces, 254 characters, while its
    // input has 100 octets.
    std::string hex85;
    for (int i = 0; i < 85; ++i) hex85 += i == 0 ? "01" : " 01";
    const std::string printable1100(1100, 'x');
    const std::string printable1023(1023, 'x');

    // TimeTicks count hundredths of a second, and the fraction is dropped: 366100 is 3661 seconds,
    // hence 1 hour, 1 minute and 1 second. Units that are zero are left out except seconds, so
    // 8640000 reads "1 days 0 secs". Octets with a line feed still count as text, but a NUL or a
    // byte such as 0xE9 turns the whole value into hex. An IpAddress without exactly four octets
    // gives empty text, as do the rows from NULL onwards.
    const std::vector<ValueCase> cases{
        {"INTEGER grouped", SNMP_SYNTAX_INT, 1234567, {}, "", "1,234,567"},
        {"INTEGER negative grouped", SNMP_SYNTAX_INT, -123456, {}, "", "-123,456"},
        {"INTEGER negative short", SNMP_SYNTAX_INT, -1234, {}, "", "-1,234"},
        {"INTEGER minus three digits", SNMP_SYNTAX_INT, -123, {}, "", "-123"},
        {"INTEGER three digits", SNMP_SYNTAX_INT, 999, {}, "", "999"},
        {"INTEGER lowest", SNMP_SYNTAX_INT, -2147483648LL, {}, "", "-2,147,483,648"},
        {"Counter32", SNMP_SYNTAX_CNTR32, 1000, {}, "", "1,000"},
        {"Gauge32 highest", SNMP_SYNTAX_GAUGE32, 4294967295LL, {}, "", "4,294,967,295"},
        {"UInteger32", SNMP_SYNTAX_UINT32, 12, {}, "", "12"},
        {"TimeTicks below a second", SNMP_SYNTAX_TIMETICKS, 99, {}, "", "0 secs"},
        {"TimeTicks zero", SNMP_SYNTAX_TIMETICKS, 0, {}, "", "0 secs"},
        {"TimeTicks one minute", SNMP_SYNTAX_TIMETICKS, 6000, {}, "", "1 mins 0 secs"},
        {"TimeTicks one day", SNMP_SYNTAX_TIMETICKS, 8640000, {}, "", "1 days 0 secs"},
        {"TimeTicks h m s", SNMP_SYNTAX_TIMETICKS, 366100, {}, "", "1 hours 1 mins 1 secs"},
        {"TimeTicks highest", SNMP_SYNTAX_TIMETICKS, 4294967295LL, {}, "", "497 days 2 hours 27 mins 52 secs"},
        {"octets printable", SNMP_SYNTAX_OCTETS, 0, bytes("Paper Out"), "", "Paper Out"},
        {"octets with line feed", SNMP_SYNTAX_OCTETS, 0, {0x41, 0x42, 0x0A}, "", "AB\n"},
        {"octets with NUL", SNMP_SYNTAX_OCTETS, 0, {0x41, 0x00, 0x42}, "", "41 00 42"},
        {"octets binary", SNMP_SYNTAX_OCTETS, 0, {0x00, 0x01}, "", "00 01"},
        {"octets high half", SNMP_SYNTAX_OCTETS, 0, {0xE9, 0x7F}, "", "E9 7F"},
        {"octets empty", SNMP_SYNTAX_OCTETS, 0, {}, "", ""},
        {"octets hex stops at 85", SNMP_SYNTAX_OCTETS, 0, long100, "", hex85.c_str()},
        {"octets printable stops at 1023", SNMP_SYNTAX_OCTETS, 0, bytes(printable1100), "", printable1023.c_str()},
        {"OBJECT IDENTIFIER", SNMP_SYNTAX_OID, 0, {}, "1.3.6.1.4.1.32473.4294967295", "1.3.6.1.4.1.32473.4294967295"},
        {"IpAddress", SNMP_SYNTAX_IPADDR, 0, {10, 1, 2, 3}, "", "10.1.2.3"},
        {"IpAddress high octets", SNMP_SYNTAX_IPADDR, 0, {255, 254, 0, 128}, "", "255.254.0.128"},
        {"IpAddress of five octets", SNMP_SYNTAX_IPADDR, 0, {10, 1, 2, 3, 4}, "", ""},
        {"IpAddress of three octets", SNMP_SYNTAX_IPADDR, 0, {10, 1, 2}, "", ""},
        {"NULL", SNMP_SYNTAX_NULL},
        {"Counter64", SNMP_SYNTAX_CNTR64, 5000000000LL},
        {"Opaque", SNMP_SYNTAX_OPAQUE, 0, bytes("abc")},
        {"NsapAddress", SNMP_SYNTAX_NSAPADDR, 0, {1, 2}},
        {"BIT STRING", SNMP_SYNTAX_BITS, 0, {0xF0}},
        {"noSuchObject", SNMP_SYNTAX_NOSUCHOBJECT},
        {"endOfMibView", SNMP_SYNTAX_ENDOFMIBVIEW},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string against a char pointer compares characters, not addresses. EXPECT lets the
        // remaining rows run after a failure, and the trace names the row.
        EXPECT_EQ(valueText(c.binding()).toStdString(), c.text);
    }
}

// Names are formatted through a small cache of recent texts: OIDs that differ
// only in their last arc, more OIDs than it holds, and OIDs too long for it must
// all read back as themselves, also the second time round.
TEST_F(SnmpMsgTest, RepeatedNamesReadBackAsThemselves)
{
    // Grows to 40 arcs, 107 characters, with small arc values.
    QString longest = QStringLiteral("1.3");
    for (int arc = 0; arc < 38; ++arc) longest += QStringLiteral(".%1").arg(arc);
    // Has fewer arcs, 32, but ten digits in each of the last 30, which makes 333 characters.
    QString thirtyTwo = QStringLiteral("1.3");
    for (int arc = 0; arc < 30; ++arc) thirtyTwo += QStringLiteral(".%1").arg(4294967295u - arc);
    // Some names are prefixes of others, such as the one ending in 32473.1 and those below it, so
    // a match on only part of an OID would show up as a wrong text.
    const QString kNames[] = {
        QStringLiteral("1.3.6.1.4.1.32473.1.1"),
        QStringLiteral("1.3.6.1.4.1.32473.1.2"),
        QStringLiteral("1.3.6.1.4.1.32473.1.3"),
        QStringLiteral("1.3.6.1.4.1.32473.2.1"),
        QStringLiteral("1.3.6.1.4.1.32473.1"),
        longest,
        thirtyTwo,
        QStringLiteral("1.3.6.1.4.1.32473.1.1.0"),
        QStringLiteral("0.0"),
    };
    CSnmpMsg msg;
    for (int round = 0; round < 3; ++round) {
        for (const QString& name : kNames) {
            SCOPED_TRACE(name.toStdString());
            // Every name goes into the same binding, so a text left from the previous name would
            // fail the comparison below.
            ASSERT_TRUE(msg.setName(0, name));
            // Declared afresh in each pass so that an earlier result cannot satisfy the check.
            QString text;
            ASSERT_EQ(msg.nameText(0, text), 0);
            EXPECT_EQ(text, name);
        }
    }
}

TEST_F(SnmpMsgTest, MessageGetters)
{
    CSnmpMsg msg;
    // The last argument is appended as a further arc, so the name reads back ending in 32473.1.7.
    ASSERT_TRUE(msg.setName(2, QStringLiteral("1.3.6.1.4.1.32473.1"), 7));
    // Fatal on failure, because the lines below reach into bindings 0 to 2.
    ASSERT_EQ(msg.size(), 3) << "naming index 2 grows the array with NULL bindings";
    EXPECT_EQ(msg.syntax(0), SNMP_SYNTAX_NULL);
    QString name;
    ASSERT_EQ(msg.nameText(2, name), 0);
    EXPECT_EQ(name, "1.3.6.1.4.1.32473.1.7");
    EXPECT_FALSE(msg.setName(0, QStringLiteral("not.an.oid")));

    msg.binding(2).setOctets("Paper Out");
    msg.setName(1, QStringLiteral("1.3.6.1.4.1.32473.2"));
    // The array is a temporary that ends with this statement; the check on room[3] further down
    // relies on the binding holding its own octets.
    msg.binding(1).setIpAddress(std::array<smiBYTE, 4>{10, 1, 2, 3}.data(), 4);

    // A recognisable starting value, so that a getter writing to its output despite the mismatch
    // would be noticed.
    qint32 number = 42;
    EXPECT_EQ(msg.integer(2, number), snmp::kSnmpSyntaxMismatch);
    EXPECT_EQ(number, 42) << "a mismatch leaves the output as it was";
    QString text = QStringLiteral("unchanged");
    EXPECT_EQ(msg.oidText(2, text), snmp::kSnmpSyntaxMismatch);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(msg.octetText(2, text), 0);
    EXPECT_EQ(text, "Paper Out");

    std::array<smiBYTE, 4> room{};
    // The length works both ways: it goes in as the room available and comes out as the octets
    // written, or 0 on failure. It therefore has to be set again before each call, or the next
    // getter would see a buffer with no room.
    smiOCTETS buffer{static_cast<smiUINT32>(room.size()), room.data()};
    EXPECT_EQ(msg.octets(1, buffer), snmp::kSnmpSyntaxMismatch) << "an IpAddress is no OCTET STRING";
    EXPECT_EQ(buffer.len, 0u);
    buffer.len = static_cast<smiUINT32>(room.size());
    EXPECT_EQ(msg.octets(2, buffer), snmp::kSnmpValueInvalid) << "nine octets do not fit four";
    EXPECT_EQ(buffer.len, 0u);
    buffer.len = static_cast<smiUINT32>(room.size());
    EXPECT_EQ(msg.ipAddressOctets(1, buffer), 0);
    EXPECT_EQ(buffer.len, 4u);
    EXPECT_EQ(room[3], 3);

    // With three bindings, index 3 is the first one past the end; a negative index is refused with
    // the same code.
    EXPECT_EQ(msg.valueText(3, text), snmp::kSnmpInvalidParameter);
    EXPECT_EQ(msg.integer(-1, number), snmp::kSnmpInvalidParameter);
    // This getter returns the syntax itself and has no error code to give, so an index out of
    // range yields 0.
    EXPECT_EQ(msg.syntax(3), 0u);

    msg.clear();
    EXPECT_EQ(msg.size(), 0);
}

}  // namespace
}  // namespace vexmon
