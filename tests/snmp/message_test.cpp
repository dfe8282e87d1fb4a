// Whole messages: encoding against hand-made octets, decoding and its refusals,
// the v1 trap conversion, SNMPv2c notifications and the answer to an inform, and
// sending and receiving over loopback UDP.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "snmp/engine_internal.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"

namespace snmp::test {
namespace {

// The arcs end in the instance 0, so this is a full variable name as it goes into a binding. On
// the wire the first two arcs share one octet, 1 * 40 + 3 = 43 = 2B, so nine arcs take eight
// octets.
const std::vector<smiUINT32> kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const std::vector<smiUINT32> kSysUpTime{1, 3, 6, 1, 2, 1, 1, 3, 0};
const std::vector<smiUINT32> kSnmpTrapOid{1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
// Built as the enterprise, then 0, then 12, which is the same OID that a v1 trap with generic
// number 6 and specific number 12 converts to. Both kinds of trap can therefore be checked against
// one text.
const std::vector<smiUINT32> kPaperOut{1, 3, 6, 1, 4, 1, 32473, 0, 12};

// An SNMPv2 notification's bindings as snmptrap -v 2c sends them: sysUpTime.0,
// snmpTrapOID.0, then the trap's own.
Bytes notificationBindings(const std::vector<Bytes>& own = {})
{
    // The order matters: the decoder refuses an SNMPv2c notification unless sysUpTime.0 as
    // TimeTicks comes first and snmpTrapOID.0 as an OID second. The 1234 comes back in the
    // expected texts as "67:1234".
    std::vector<Bytes> list{binding(kSysUpTime, integer(1234, SNMP_SYNTAX_TIMETICKS)),
                            binding(kSnmpTrapOid, objectId(kPaperOut))};
    list.insert(list.end(), own.begin(), own.end());
    return bindings(list);
}

// An SNMPv2c Trap-PDU or InformRequest-PDU in its message.
Bytes v2cNotification(smiINT type, std::int64_t requestId, const Bytes& vbl, const std::string& community = "public")
{
    // The 1 is the version field as it stands on the wire for SNMPv2c; SNMPv1 has 0 there, which
    // is what `message` writes when no version is given.
    return message(requestPdu(static_cast<std::uint8_t>(type), requestId, vbl), 1, community);
}

// The enterprise followed by 1, 2, 3... up to `count` arcs: records keep 32 arcs (or
// 128 octets) of a leaf inside themselves and put longer ones on the heap.
std::vector<smiUINT32> arcsOfLength(std::size_t count)
{
    // The enterprise has 7 arcs of its own, so a count of 9 appends 1 and 2. A count of 7 or less
    // gives the enterprise unchanged, not a shorter name.
    std::vector<smiUINT32> arcs = kEnterprise;
    for (smiUINT32 next = 1; arcs.size() < count; ++next) arcs.push_back(next);
    return arcs;
}

std::string dotted(const std::vector<smiUINT32>& arcs)
{
    // The descriptor borrows the vector's arcs for the length of this call; the cast is needed
    // because smiOID has no const pointer.
    return oidText(smiOID{static_cast<smiUINT32>(arcs.size()), const_cast<smiUINT32*>(arcs.data())});
}

// The tests count handles from the session's own, which is 1, so the first object made in a fresh
// test gets 2. An extra object created in the shared set-up would shift the numbers expected
// below.
class MessageTest : public EngineTest {
protected:
    HSNMP_CONTEXT makeContext(const std::string& community = "public")
    {
        // The community goes in by length, without a terminator. The descriptor points into the
        // caller's string, which has to live until the call returns.
        const smiOCTETS octets{static_cast<smiUINT32>(community.size()),
                               reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
        return SnmpStrToContext(m_session, &octets);
    }

    // Encodes for a temporary entity and hands back a copy, so neither the engine's buffer nor a
    // handle outlives the call. Expectations are used instead of assertions because a gtest ASSERT
    // can't return from a function that has a result.
    Bytes encode(HSNMP_CONTEXT context, HSNMP_PDU pdu)
    {
        const HSNMP_ENTITY entity = SnmpStrToEntity(m_session, "127.0.0.1");
        smiOCTETS encoded{};
        EXPECT_EQ(SnmpEncodeMsg(m_session, 0, entity, context, pdu, &encoded), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
        // The octets belong to the engine until SnmpFreeDescriptor, so they are copied before it.
        // If encoding failed and left the descriptor zeroed, the result is an empty vector.
        Bytes bytes(encoded.ptr, encoded.ptr + encoded.len);
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &encoded);
        SnmpFreeEntity(entity);
        return bytes;
    }

    // What one decode gave. After a success the context, the PDU and the binding list are three
    // separate handles, which the looping tests release one by one.
    struct Decoded {
        smiUINT32 result = 0;
        HSNMP_CONTEXT context = 0;
        HSNMP_PDU pdu = 0;
        smiINT type = 0;
        smiINT32 requestId = 0;
        smiINT errorStatus = 0;
        smiINT errorIndex = 0;
        HSNMP_VBL vbl = 0;
    };

    Decoded decode(const Bytes& bytes)
    {
        Decoded d;
        const smiOCTETS octets{static_cast<smiUINT32>(bytes.size()), const_cast<smiBYTE*>(bytes.data())};
        // A value that is neither 0 nor a handle just made: a test that finds 0 here after a
        // refusal knows that the decoder cleared the outputs itself.
        d.context = 99;
        d.pdu = 99;
        // The two null arguments are the source and destination entities. Leaving them out means
        // no entity handles are made, so a decoded message accounts for exactly three handles:
        // context, PDU and list.
        d.result = SnmpDecodeMsg(m_session, nullptr, nullptr, &d.context, &d.pdu, &octets);
        // After a refusal there is no PDU to ask, so the remaining fields keep their zeros.
        if (d.result != SNMPAPI_FAILURE) {
            EXPECT_EQ(SnmpGetPduData(d.pdu, &d.type, &d.requestId, &d.errorStatus, &d.errorIndex, &d.vbl),
                      SNMPAPI_SUCCESS);
        }
        return d;
    }

    // The next handle the table hands out, which tells whether a failure left any behind.
    smiUINT32 nextHandle()
    {
        // The probe is released at once and its number is handed out again, so two calls in a row
        // give the same answer and the check doesn't disturb what it measures.
        const HSNMP_VBL probe = SnmpCreateVbl(m_session, nullptr, nullptr);
        SnmpFreeVbl(probe);
        return probe;
    }
};

// snmpget's GetRequest for sysDescr.0 with community "public" and request id 2.
TEST_F(MessageTest, GetRequestEncodesToKnownOctets)
{
    Oid name(kSysDescr);
    smiVALUE null{};
    // NULL carries no value, so the syntax alone describes it and the union stays zeroed.
    null.syntax = SNMP_SYNTAX_NULL;
    const HSNMP_VBL vbl = SnmpCreateVbl(m_session, name.get(), &null);
    // The request id is passed as 0, which leaves the choice to the engine; it goes out as 2, the
    // "02 01 02" right after "A0 19".
    const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_GET, 0, 0, 0, vbl);
    // The lengths nest. The binding is 10 octets of name and 2 of NULL, 12 = 0C; its header makes
    // the list 14 = 0E. Three 3-octet integers and the 16-octet list make the PDU 25 = 19. Version
    // 3, community 8 and PDU 27 make the message 38 = 26.
    const Bytes expected = fromHex("30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 02 02 01 00 02 01 00"
                                   " 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00");
    EXPECT_EQ(hexText(encode(makeContext(), pdu)), hexText(expected));

    const Decoded d = decode(expected);
    // Decoding returns the number of octets it was given, which lets a caller tell success from
    // SNMPAPI_FAILURE.
    EXPECT_EQ(d.result, expected.size());
    EXPECT_EQ(d.type, SNMP_PDU_GET);
    EXPECT_EQ(d.requestId, 2);
    // The text is the name, the syntax number and the value: 5 is NULL, with nothing after the
    // colon.
    EXPECT_EQ(vblText(d.vbl), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0 = 5:"}));
    smiOCTETS community{};
    ASSERT_EQ(SnmpContextToStr(d.context, &community), SNMPAPI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(community.ptr), community.len), "public");
    // SnmpContextToStr fills a descriptor whose memory the engine allocated, so it goes back
    // through SnmpFreeDescriptor and not through delete or free.
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
}

// The PDUs are created first and the refusal is looked for at encoding, where both the type and
// the list handle have to prove valid.
TEST_F(MessageTest, EncodeRefusesAPduTypeOutOfRangeAndAMissingVbl)
{
    Oid name(kSysDescr);
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    const HSNMP_VBL vbl = SnmpCreateVbl(m_session, name.get(), &null);
    const HSNMP_CONTEXT context = makeContext();
    const HSNMP_ENTITY entity = SnmpStrToEntity(m_session, "127.0.0.1");
    struct Case {
        smiINT type;
        HSNMP_VBL vbl;
        smiUINT32 error;
    };
    // 0x9F is one below the GetRequest tag A0, and 0xA8 is one above A7, the SNMPv2 trap. The
    // third row has a valid type but names list handle 60, which was not created here, and is told
    // apart by its own error code.
    const Case cases[] = {{0xA8, vbl, SNMPAPI_MESSAGE_INVALID},
                          {0x9F, vbl, SNMPAPI_MESSAGE_INVALID},
                          {SNMP_PDU_GET, 60, SNMPAPI_ALLOC_ERROR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const HSNMP_PDU pdu = SnmpCreatePdu(m_session, c.type, 5, 0, 0, c.vbl);
        smiOCTETS encoded{};
        EXPECT_EQ(SnmpEncodeMsg(m_session, 0, entity, context, pdu, &encoded), SNMPAPI_FAILURE);
        EXPECT_EQ(SnmpGetLastError(m_session), c.error);
        // A refused encode must leave the descriptor empty, since the caller would otherwise not
        // know whether there is a buffer to release.
        EXPECT_EQ(encoded.ptr, nullptr);
        SnmpFreePdu(pdu);
    }
}

// One binding of every syntax the engine carries.
struct SyntaxCase {
    // Selects which of the other fields counts; vblOfEverySyntax reads just the one that fits and
    // the rest stay empty or 0.
    smiUINT32 syntax;
    // Holds signed values too, as their two's complement bits: -129 is stored as 0xFFFFFF7F.
    smiUINT32 number;
    smiCNTR64 counter64;
    Bytes octets;  // for BIT STRING: the bit octets
    // The length in bits, not octets: 10 bits occupy the two octets A5 C0, and the last six bits
    // of C0 are unused and zero.
    smiUINT32 bits;
    std::vector<smiUINT32> oid;
};

const std::vector<SyntaxCase>& syntaxCases()
{
    // The numbers sit where the length of a BER integer changes. -129 is the first negative that
    // needs two octets, FF 7F. 128 and 255 need a leading zero octet to stay positive, 00 80 and
    // 00 FF. 0xFFFFFFFF takes five octets for the same reason.
    static const std::vector<SyntaxCase> cases = {
        {SNMP_SYNTAX_INT, static_cast<smiUINT32>(-129), {}, {}, 0, {}},
        {SNMP_SYNTAX_INT, 0x7FFFFFFF, {}, {}, 0, {}},
        {SNMP_SYNTAX_BITS, 0, {}, {0xA5, 0xC0}, 10, {}},
        {SNMP_SYNTAX_OCTETS, 0, {}, {'v', 'e', 'x', 0x00, 0xFF}, 0, {}},
        {SNMP_SYNTAX_OCTETS, 0, {}, {}, 0, {}},
        {SNMP_SYNTAX_NULL, 0, {}, {}, 0, {}},
        {SNMP_SYNTAX_OID, 0, {}, {}, 0, {1, 3, 6, 1, 4, 1, 32473, 4294967295u}},
        {SNMP_SYNTAX_IPADDR, 0, {}, {192, 0, 2, 7}, 0, {}},
        {SNMP_SYNTAX_CNTR32, 0xFFFFFFFF, {}, {}, 0, {}},
        {SNMP_SYNTAX_GAUGE32, 128, {}, {}, 0, {}},
        {SNMP_SYNTAX_TIMETICKS, 0, {}, {}, 0, {}},
        {SNMP_SYNTAX_OPAQUE, 0, {}, {0x9F, 0x78, 0x04}, 0, {}},
        {SNMP_SYNTAX_NSAPADDR, 0, {}, {0x47, 0x00, 0x05}, 0, {}},
        {SNMP_SYNTAX_CNTR64, 0, {0x100, 0}, {}, 0, {}},
        {SNMP_SYNTAX_CNTR64, 0, {0xFFFFFFFF, 0xFFFFFFFF}, {}, 0, {}},
        {SNMP_SYNTAX_UINT32, 255, {}, {}, 0, {}},
        {SNMP_SYNTAX_NOSUCHOBJECT, 0, {}, {}, 0, {}},
        {SNMP_SYNTAX_NOSUCHINSTANCE, 0, {}, {}, 0, {}},
        {SNMP_SYNTAX_ENDOFMIBVIEW, 0, {}, {}, 0, {}},
    };
    return cases;
}

HSNMP_VBL vblOfEverySyntax(HSNMP_SESSION session)
{
    // The list starts empty and grows by one binding a turn, in table order, so a failure in a
    // later comparison can be matched to its row.
    const HSNMP_VBL vbl = SnmpCreateVbl(session, nullptr, nullptr);
    smiUINT32 arc = 0;
    for (const SyntaxCase& c : syntaxCases()) {
        // The last arc counts from 1, which gives each binding its own name and makes a swapped or
        // lost one visible.
        Oid name{1, 3, 6, 1, 4, 1, 32473, 2, ++arc};
        // Local copies, because the descriptors need non-const pointers. They are gone at the end
        // of the turn while the list is read much later, so the test also depends on SnmpSetVb
        // keeping its own copy.
        std::vector<smiUINT32> oid = c.oid;
        Bytes octets = c.octets;
        smiVALUE value{};
        value.syntax = c.syntax;
        if (c.syntax == SNMP_SYNTAX_CNTR64) {
            value.value.hNumber = c.counter64;
        } else if (c.syntax == SNMP_SYNTAX_OID) {
            value.value.oid = {static_cast<smiUINT32>(oid.size()), oid.data()};
        } else if (c.syntax == SNMP_SYNTAX_BITS) {
            // This has to come before the general octets branch: for BIT STRING the length counts
            // bits, so the row with two octets passes 10 and not 2.
            value.value.string = {c.bits, octets.data()};
        } else if (!octets.empty() || c.syntax == SNMP_SYNTAX_OCTETS) {
            // An empty OCTET STRING is a value of its own, so it is asked for by syntax and goes
            // in with length 0 and a null pointer. Testing for octets alone would send it to the
            // number branch.
            value.value.string = {static_cast<smiUINT32>(octets.size()), octets.empty() ? nullptr : octets.data()};
        } else {
            // NULL and the three exception syntaxes end here too; they have no content, and their
            // number is 0.
            value.value.uNumber = c.number;
        }
        // Index 0 appends; an index from 1 upwards would replace an existing binding.
        EXPECT_EQ(SnmpSetVb(vbl, 0, name.get(), &value), SNMPAPI_SUCCESS) << c.syntax;
    }
    return vbl;
}

TEST_F(MessageTest, EveryPduShapeAndSyntaxSurvivesARoundTrip)
{
    // One source list serves all the PDU types, and its text is taken before the first encode. The
    // comparison is therefore between what was put in and what came out, without a second
    // hand-written list.
    const HSNMP_VBL vbl = vblOfEverySyntax(m_session);
    const std::vector<std::string> bindings = vblText(vbl);
    // Guards the comparison itself: two texts that both lacked a binding would otherwise agree.
    ASSERT_EQ(bindings.size(), syntaxCases().size());
    const HSNMP_CONTEXT context = makeContext("private");
    // The v1 trap is left out because decoding changes its form. Trap and inform pass here
    // although their first binding is not sysUpTime.0: the context comes from a text, so the
    // message is SNMPv1, and that rule holds for SNMPv2c messages.
    for (smiINT type : {SNMP_PDU_GET, SNMP_PDU_GETNEXT, SNMP_PDU_RESPONSE, SNMP_PDU_SET, SNMP_PDU_GETBULK,
                        SNMP_PDU_INFORM, SNMP_PDU_TRAP}) {
        SCOPED_TRACE(type);
        // -70000 takes three octets, FE EE 90, and shows that the sign survives. 5 and 17 are an
        // error status and index for most types; GetBulk has non-repeaters and max-repetitions in
        // the same two places.
        const HSNMP_PDU pdu = SnmpCreatePdu(m_session, type, -70000, 5, 17, vbl);
        const Decoded d = decode(encode(context, pdu));
        ASSERT_NE(d.result, SNMPAPI_FAILURE) << SnmpGetLastError(0);
        EXPECT_EQ(d.type, type);
        EXPECT_EQ(d.requestId, -70000);
        EXPECT_EQ(d.errorStatus, 5);
        EXPECT_EQ(d.errorIndex, 17);
        EXPECT_EQ(vblText(d.vbl), bindings);
        // Released in each turn because the handle table has a fixed room; the source list stays,
        // as the next PDU uses it again.
        SnmpFreeVbl(d.vbl);
        SnmpFreePdu(d.pdu);
        SnmpFreeContext(d.context);
        SnmpFreePdu(pdu);
    }
}

// A v1 trap is never sent by the program; its body is set on the record directly.
TEST_F(MessageTest, V1TrapSurvivesARoundTripInItsConvertedForm)
{
    const HSNMP_VBL vbl = vblOfEverySyntax(m_session);
    // The converted form puts the time stamp and the trap OID before the trap's own bindings and
    // the enterprise after them. 4000000000 lies above 2147483647, so a signed time stamp would
    // show here as a negative number.
    std::vector<std::string> expected = {"1.3.6.1.2.1.1.3.0 = 67:4000000000",
                                         "1.3.6.1.6.3.1.1.4.1.0 = 6:1.3.6.1.4.1.32473.0.3"};
    for (const std::string& line : vblText(vbl)) expected.push_back(line);
    expected.push_back("1.3.6.1.6.3.1.1.4.3.0 = 6:1.3.6.1.4.1.32473");

    const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_V1TRAP, 9, 0, 0, vbl);
    // SnmpCreatePdu has no arguments for the fields of a v1 trap, so the test reaches the record
    // behind the handle. The reference is good as long as the PDU exists.
    detail::PduRecord& record = *detail::findRecord<detail::PduRecord>(pdu);
    std::vector<smiUINT32> enterprise = kEnterprise;
    smiBYTE agent[4] = {192, 0, 2, 1};
    // The record now points at the local vector and array and doesn't own them; they have to stay
    // in place until the encoding is done.
    record.enterprise = {static_cast<smiUINT32>(enterprise.size()), enterprise.data()};
    record.agentAddress = {4, agent};
    // Generic number 6 means enterprise-specific, so the trap OID becomes the enterprise, then 0,
    // then the specific number: 1.3.6.1.4.1.32473.0.3.
    record.genericTrap = 6;
    record.specificTrap = 3;
    record.timeStamp = 4000000000u;
    const Bytes bytes = encode(makeContext(), pdu);
    // Takes the borrowed pointers out again, so that releasing the PDU later doesn't reach memory
    // that belongs to this function.
    record.enterprise = {};
    record.agentAddress = {};

    const Decoded d = decode(bytes);
    ASSERT_NE(d.result, SNMPAPI_FAILURE) << SnmpGetLastError(0);
    EXPECT_EQ(d.type, SNMP_PDU_TRAP);
    // A v1 trap has no request id on the wire, so the 9 given to SnmpCreatePdu is lost and the
    // decoded PDU gets 1.
    EXPECT_EQ(d.requestId, 1);
    EXPECT_EQ(vblText(d.vbl), expected);
}

TEST_F(MessageTest, V1TrapConvertsToTheSnmpV2Form)
{
    // Generic 6 with specific 12 on the test enterprise. The two own bindings differ in syntax, so
    // the expected text shows both their order and their values after the conversion has put two
    // bindings ahead of them.
    const Bytes trap = message(v1TrapPdu(6, 12,
                                         bindings({binding({1, 3, 6, 1, 4, 1, 32473, 1, 1}, integer(42)),
                                                   binding({1, 3, 6, 1, 4, 1, 32473, 1, 2}, octets("ab"))})));
    const Decoded d = decode(trap);
    ASSERT_EQ(d.result, trap.size()) << SnmpGetLastError(0);
    EXPECT_EQ(d.type, SNMP_PDU_TRAP);
    EXPECT_EQ(d.requestId, 1);
    EXPECT_EQ(d.errorStatus, 0);
    EXPECT_EQ(d.errorIndex, 0);
    EXPECT_EQ(vblText(d.vbl), (std::vector<std::string>{
                                  "1.3.6.1.2.1.1.3.0 = 67:1234",
                                  "1.3.6.1.6.3.1.1.4.1.0 = 6:1.3.6.1.4.1.32473.0.12",
                                  "1.3.6.1.4.1.32473.1.1 = 2:42",
                                  "1.3.6.1.4.1.32473.1.2 = 4:61 62",
                                  "1.3.6.1.6.3.1.1.4.3.0 = 6:1.3.6.1.4.1.32473",
                              }));
    // Context 2, PDU 3, VBL 4 (the trap's own list, rearranged); nothing else is left behind.
    EXPECT_EQ(d.vbl, 4u);
    EXPECT_EQ(nextHandle(), 5u);
}

// Leaves that fit their record's room and leaves that do not must both decode, keep
// their values while the conversion and DeleteVb move bindings, be replaced, copied and
// freed (the sanitizer build reports any leak or double free).
TEST_F(MessageTest, LeavesOnEitherSideOfTheInlineRoomSurviveEveryListOperation)
{
    // Sizes of the leaves in one trap. The enterprise is listed apart from the names because the
    // conversion uses it twice: as a value of its own and as the start of the trap OID.
    struct Case {
        const char* what;
        std::size_t enterpriseArcs;
        std::size_t nameArcs;
        std::size_t valueArcs;
        std::size_t octetCount;
    };
    // The rows sit on the limits of 32 arcs and 128 octets. In the third the enterprise still fits
    // with 31 arcs, but the trap OID adds 0 and 12 and reaches 33, so the conversion itself
    // creates the long leaf.
    constexpr Case cases[] = {
        {"every leaf fits", 7, 32, 32, 128},
        {"every leaf one beyond", 33, 33, 33, 129},
        {"only the trap OID beyond", 31, 9, 9, 2},
        {"far beyond", 40, 100, 120, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<smiUINT32> enterprise = arcsOfLength(c.enterpriseArcs);
        const std::vector<smiUINT32> name = arcsOfLength(c.nameArcs);
        const std::vector<smiUINT32> target = arcsOfLength(c.valueArcs);
        const std::string text(c.octetCount, 'x');
        // The content of a BIT STRING opens with the count of unused bits in its last octet. With
        // 3 here and 128 octets after it the value has 128 * 8 - 3 = 1021 bits. The letter x is 78
        // in hex, whose low three bits are zero, so the octets come back unchanged.
        Bytes bitContent{3};
        bitContent.insert(bitContent.end(), text.begin(), text.end());
        const std::string hex = hexText(Bytes(text.begin(), text.end()));
        // One binding for each kind of content: OID, octets, bits and a plain number that needs no
        // room of its own. After the conversion they stand at 3 to 6, behind sysUpTime.0 and
        // snmpTrapOID.0, and the enterprise is at 7.
        const Bytes trap = message(
            v1TrapPdu(6, 12,
                      bindings({binding(name, objectId(target)), binding(kSysDescr, octets(text)),
                                binding(name, tlv(SNMP_SYNTAX_BITS, bitContent)), binding(kSysDescr, integer(7))}),
                      enterprise));
        const Decoded d = decode(trap);
        ASSERT_EQ(d.result, trap.size()) << SnmpGetLastError(0);
        const std::string targetLine = dotted(name) + " = 6:" + dotted(target);
        const std::string octetLine = dotted(kSysDescr) + " = 4:" + hex;
        const std::string bitLine = dotted(name) + " = 3:" + std::to_string(c.octetCount * 8 - 3) + "b " + hex;
        const std::string numberLine = dotted(kSysDescr) + " = 2:7";
        const std::string enterpriseLine = "1.3.6.1.6.3.1.1.4.3.0 = 6:" + dotted(enterprise);
        EXPECT_EQ(vblText(d.vbl),
                  (std::vector<std::string>{"1.3.6.1.2.1.1.3.0 = 67:1234",
                                            "1.3.6.1.6.3.1.1.4.1.0 = 6:" + dotted(enterprise) + ".0.12", targetLine,
                                            octetLine, bitLine, numberLine, enterpriseLine}));

        // Replace the octets with the long name and the target as value, then delete the first
        // own binding so that every later one moves down.
        Oid replacementName{name};
        Oid replacementTarget{target};
        smiVALUE replacement{};
        replacement.syntax = SNMP_SYNTAX_OID;
        // Copies the descriptor, not the arcs, so replacementTarget has to outlive the SnmpSetVb
        // call.
        replacement.value.oid = *replacementTarget.get();
        ASSERT_EQ(SnmpSetVb(d.vbl, 4, replacementName.get(), &replacement), SNMPAPI_SUCCESS);
        ASSERT_EQ(SnmpDeleteVb(d.vbl, 3), SNMPAPI_SUCCESS);
        // The one target line left is not the original: that stood at 3 and was deleted, and the
        // replacement with the same name and value moved down from 4 into its place.
        const std::vector<std::string> edited = {"1.3.6.1.2.1.1.3.0 = 67:1234",
                                                 "1.3.6.1.6.3.1.1.4.1.0 = 6:" + dotted(enterprise) + ".0.12",
                                                 targetLine,
                                                 bitLine,
                                                 numberLine,
                                                 enterpriseLine};
        EXPECT_EQ(vblText(d.vbl), edited);

        const HSNMP_VBL copy = SnmpDuplicateVbl(m_session, d.vbl);
        ASSERT_NE(copy, SNMPAPI_FAILURE);
        // The source is released before the copy is read. A copy that shared a heap leaf with it
        // would show wrong text or be reported by the sanitizer.
        SnmpFreeVbl(d.vbl);
        EXPECT_EQ(vblText(copy), edited);
        // Deleting the first binding moves all the others, long leaves included, and this time in
        // a list that was made by duplication and not by decoding.
        ASSERT_EQ(SnmpDeleteVb(copy, 1), SNMPAPI_SUCCESS);
        EXPECT_EQ(vblText(copy), std::vector<std::string>(edited.begin() + 1, edited.end()));
        SnmpFreeVbl(copy);
        SnmpFreePdu(d.pdu);
        SnmpFreeContext(d.context);
    }
}

TEST_F(MessageTest, V1TrapOidFollowsTheGenericTrap)
{
    // The numbers are 64 bits wide so that one type can hold both -1 and the largest unsigned
    // specific number, 4294967295.
    struct Case {
        std::int64_t generic;
        std::int64_t specific;
        const char* trapOid;
    };
    // Generic numbers 0 to 5 map to the last arc plus one, so linkDown, 2, gives
    // 1.3.6.1.6.3.1.1.5.3. Number 6 builds the OID from the enterprise and the specific number.
    // Values outside 0 to 6 give a last arc of 0 and are not refused.
    const Case cases[] = {
        {0, 0, "1.3.6.1.6.3.1.1.5.1"},  // coldStart
        {2, 7, "1.3.6.1.6.3.1.1.5.3"},  // linkDown: the specific number plays no part
        {5, 0, "1.3.6.1.6.3.1.1.5.6"},  // egpNeighborLoss
        {9, 0, "1.3.6.1.6.3.1.1.5.0"},
        {-1, 0, "1.3.6.1.6.3.1.1.5.0"},
        {6, 4294967295, "1.3.6.1.4.1.32473.0.4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generic);
        const Decoded d = decode(message(v1TrapPdu(c.generic, c.specific, bindings({}))));
        ASSERT_NE(d.result, SNMPAPI_FAILURE) << SnmpGetLastError(0);
        const std::vector<std::string> lines = vblText(d.vbl);
        // Without own bindings just the three added ones remain: time stamp, trap OID and
        // enterprise. The fixed count also makes the two indexed reads below valid.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], std::string("1.3.6.1.6.3.1.1.4.1.0 = 6:") + c.trapOid);
        EXPECT_EQ(lines[2], "1.3.6.1.6.3.1.1.4.3.0 = 6:1.3.6.1.4.1.32473");
        SnmpFreeVbl(d.vbl);
        SnmpFreePdu(d.pdu);
        SnmpFreeContext(d.context);
    }
}

TEST_F(MessageTest, DecodeRefusesMalformedMessagesAndLeavesNothingBehind)
{
    const Bytes request = message(requestPdu(SNMP_PDU_RESPONSE, 7, numberedBindings(1)));
    // The last octet goes but the lengths in front stay, so the message claims one octet more than
    // there is.
    Bytes truncated = request;
    truncated.pop_back();
    // These octets lie behind the end of the outer sequence. They are ignored, though the length
    // that decoding returns includes them.
    Bytes trailing = request;
    trailing.insert(trailing.end(), {0x00, 0xFF, 0x30});
    // Here the surplus integer is inside the outer sequence, whose length covers it. The PDU then
    // ends before the message does, and that is refused, unlike octets after the message.
    Bytes extraInMessage =
        tlv(SNMP_SYNTAX_SEQUENCE,
            concat({integer(0), octets("public"), requestPdu(SNMP_PDU_GET, 7, numberedBindings(1)), integer(1)}));
    struct Case {
        const char* what;
        Bytes bytes;
        smiUINT32 error;  // 0: decodes
        smiUINT32 bindings;
    };
    // The limits come in pairs, the last accepted size and the first refused: 256 and 257 octets
    // of community, 32 and 33 bindings. A v1 trap gains three bindings in the conversion, so 29
    // become 32 and pass while 30 become 33 and fail. The last rows refuse a message after a long
    // leaf has already been read, so its heap memory has to be given back.
    const Case cases[] = {
        {"v1 response", request, 0, 1},
        {"octets after the message", trailing, 0, 1},
        {"version 1 (SNMPv2c) request", message(requestPdu(SNMP_PDU_GET, 7, numberedBindings(1)), 1), 0, 1},
        {"version 3 (SNMPv3)", message(requestPdu(SNMP_PDU_GET, 7, numberedBindings(1)), 3), SNMPAPI_MESSAGE_INVALID,
         0},
        {"SNMPv2c with a v1 trap PDU", message(v1TrapPdu(6, 1, numberedBindings(1)), 1), SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c trap", v2cNotification(SNMP_PDU_TRAP, 7, notificationBindings()), 0, 2},
        {"SNMPv2c trap without bindings", v2cNotification(SNMP_PDU_TRAP, 7, bindings({})), SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c trap without snmpTrapOID.0",
         v2cNotification(SNMP_PDU_TRAP, 7, bindings({binding(kSysUpTime, integer(1, SNMP_SYNTAX_TIMETICKS))})),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c trap with its first two bindings swapped",
         v2cNotification(SNMP_PDU_TRAP, 7,
                         bindings({binding(kSnmpTrapOid, objectId(kPaperOut)),
                                   binding(kSysUpTime, integer(1, SNMP_SYNTAX_TIMETICKS))})),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c inform whose sysUpTime.0 is an INTEGER",
         v2cNotification(SNMP_PDU_INFORM, 7,
                         bindings({binding(kSysUpTime, integer(1)), binding(kSnmpTrapOid, objectId(kPaperOut))})),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c trap whose snmpTrapOID.0 is a string",
         v2cNotification(SNMP_PDU_TRAP, 7,
                         bindings({binding(kSysUpTime, integer(1, SNMP_SYNTAX_TIMETICKS)),
                                   binding(kSnmpTrapOid, octets("1.3.6.1"))})),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"SNMPv2c trap of 33 bindings",
         v2cNotification(SNMP_PDU_TRAP, 7,
                         notificationBindings(std::vector<Bytes>(31, binding(kSysDescr, integer(1))))),
         SNMPAPI_OUTPUT_TRUNCATED, 0},
        {"PDU type 0xA8", message(requestPdu(0xA8, 7, numberedBindings(1))), SNMPAPI_MESSAGE_INVALID, 0},
        {"PDU ends before the message", extraInMessage, SNMPAPI_MESSAGE_INVALID, 0},
        {"truncated", truncated, SNMPAPI_OUTPUT_TRUNCATED, 0},
        {"community of 256", message(requestPdu(SNMP_PDU_GET, 7, numberedBindings(1)), 0, std::string(256, 'c')), 0, 1},
        {"community of 257", message(requestPdu(SNMP_PDU_GET, 7, numberedBindings(1)), 0, std::string(257, 'c')),
         SNMPAPI_OUTPUT_TRUNCATED, 0},
        {"32 bindings", message(requestPdu(SNMP_PDU_RESPONSE, 7, numberedBindings(32))), 0, 32},
        {"33 bindings", message(requestPdu(SNMP_PDU_RESPONSE, 7, numberedBindings(33))), SNMPAPI_OUTPUT_TRUNCATED, 0},
        {"v1 trap of 29 bindings", message(v1TrapPdu(6, 1, numberedBindings(29))), 0, 32},
        {"v1 trap of 30 bindings", message(v1TrapPdu(6, 1, numberedBindings(30))), SNMPAPI_OUTPUT_TRUNCATED, 0},
        {"v1 trap agent address as octets",
         message(tlv(SNMP_PDU_V1TRAP,
                     concat({objectId(kEnterprise), tlv(SNMP_SYNTAX_OCTETS, {0xC0, 0x00, 0x02, 0x01}), integer(6),
                             integer(1), integer(5, SNMP_SYNTAX_TIMETICKS), numberedBindings(1)}))),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"unknown value syntax",
         message(requestPdu(SNMP_PDU_RESPONSE, 7, bindings({binding(kSysDescr, tlv(0x48, {1}))}))),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"unknown value syntax after a name longer than its room",
         message(requestPdu(SNMP_PDU_RESPONSE, 7, bindings({binding(arcsOfLength(40), tlv(0x48, {1}))}))),
         SNMPAPI_MESSAGE_INVALID, 0},
        {"v1 trap of 30 bindings, enterprise longer than its room",
         message(v1TrapPdu(6, 1, numberedBindings(30), arcsOfLength(40))), SNMPAPI_OUTPUT_TRUNCATED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        if (c.error != 0) {
            EXPECT_EQ(d.result, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(m_session), c.error);
            // Both outputs were 99 before the call, so 0 shows that the refusal cleared them.
            EXPECT_EQ(d.context, 0u);
            EXPECT_EQ(d.pdu, 0u);
        } else {
            EXPECT_EQ(d.result, c.bytes.size()) << SnmpGetLastError(0);
            EXPECT_EQ(SnmpCountVbl(d.vbl), c.bindings);
            SnmpFreeVbl(d.vbl);
            SnmpFreePdu(d.pdu);
            SnmpFreeContext(d.context);
        }
        // The session holds handle 1, so 2 is free again after a refusal, and after a success once
        // the list, PDU and context are released.
        EXPECT_EQ(nextHandle(), 2u) << "no handle stays behind";
    }
}

// SNMPv2c traps and informs keep their PDU type, request id and bindings as they
// came; the context keeps the version, so the answer to an inform is an SNMPv2c
// Response-PDU with the inform's request id and bindings.
TEST_F(MessageTest, V2cNotificationsDecodeAsTheyCameAndAnInformIsAnsweredInKind)
{
    // A negative value in the trap's own binding, so that the sign is followed through the
    // decoding and through the answer.
    const Bytes own = binding({1, 3, 6, 1, 4, 1, 32473, 1, 3}, integer(-3));
    const std::vector<std::string> expected{"1.3.6.1.2.1.1.3.0 = 67:1234",
                                            "1.3.6.1.6.3.1.1.4.1.0 = 6:1.3.6.1.4.1.32473.0.12",
                                            "1.3.6.1.4.1.32473.1.3 = 2:-3"};
    struct Case {
        const char* what;
        smiINT type;
        std::int64_t requestId;
        const char* community;
    };
    // 2147483647 is the largest request id an smiINT32 can hold, and the negative one shows that
    // ids are signed. Both have to come back in the answer exactly, as the sender matches it by
    // that number.
    const Case cases[] = {
        {"trap", SNMP_PDU_TRAP, 1801391, "public"},
        {"inform", SNMP_PDU_INFORM, 2147483647, "quibro"},
        {"inform with a negative request id", SNMP_PDU_INFORM, -5, "public"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = v2cNotification(c.type, c.requestId, notificationBindings({own}), c.community);
        const Decoded d = decode(bytes);
        ASSERT_EQ(d.result, bytes.size()) << SnmpGetLastError(0);
        EXPECT_EQ(d.type, c.type);
        // Unlike a v1 trap, which gets 1, an SNMPv2c notification carries an id of its own, and
        // that one is kept.
        EXPECT_EQ(d.requestId, c.requestId);
        EXPECT_EQ(d.errorStatus, 0);
        EXPECT_EQ(vblText(d.vbl), expected);
        smiOCTETS community{};
        ASSERT_EQ(SnmpContextToStr(d.context, &community), SNMPAPI_SUCCESS);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(community.ptr), community.len), c.community);
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);

        // The answer is made from the decoded list handle, so the bindings are encoded again from
        // the records and not copied from the received octets.
        const HSNMP_PDU response = SnmpCreatePdu(m_session, SNMP_PDU_RESPONSE, d.requestId, 0, 0, d.vbl);
        // The 1 in the expected message is the SNMPv2c version. SnmpCreatePdu was told nothing of
        // it, so it can come from d.context alone.
        EXPECT_EQ(
            hexText(encode(d.context, response)),
            hexText(message(requestPdu(SNMP_PDU_RESPONSE, c.requestId, notificationBindings({own})), 1, c.community)));
        SnmpFreePdu(response);
        SnmpFreeVbl(d.vbl);
        SnmpFreePdu(d.pdu);
        SnmpFreeContext(d.context);
    }
    // A context made from a text stays SNMPv1.
    const HSNMP_CONTEXT v1 = makeContext();
    // A request without bindings still needs a list, here an empty one: encoding refuses a PDU
    // whose list handle is not valid.
    const HSNMP_PDU get = SnmpCreatePdu(m_session, SNMP_PDU_GET, 2, 0, 0, SnmpCreateVbl(m_session, nullptr, nullptr));
    EXPECT_EQ(hexText(encode(v1, get)), hexText(message(requestPdu(SNMP_PDU_GET, 2, bindings({})))));
}

// The entities may be left out, as `decode` does, but the context and the PDU may not, and each
// has its own error code. The octets are a valid message, so the null pointer is the one reason
// for the refusal.
TEST_F(MessageTest, DecodeNeedsItsOutputs)
{
    const Bytes bytes = message(requestPdu(SNMP_PDU_RESPONSE, 7, numberedBindings(1)));
    const smiOCTETS octets{static_cast<smiUINT32>(bytes.size()), const_cast<smiBYTE*>(bytes.data())};
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    EXPECT_EQ(SnmpDecodeMsg(m_session, nullptr, nullptr, nullptr, &pdu, &octets), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_CONTEXT_INVALID);
    EXPECT_EQ(SnmpDecodeMsg(m_session, nullptr, nullptr, &context, nullptr, &octets), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_PDU_INVALID);
    // The second call did have a place for a context, so this also shows that no context handle
    // was made before the missing PDU output was noticed.
    EXPECT_EQ(nextHandle(), 2u);
}

// ---- Over loopback UDP ------------------------------------------------------------------

class LoopbackTest : public MessageTest {
protected:
    // Opens a session that notifies m_target and points the engine at loopback ports. The engine
    // is started anew, so that this session is the first one and gets handle 1 again.
    void SetUp() override
    {
        MessageTest::SetUp();
        SnmpCleanup();
        ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
        m_session = SnmpOpen(&m_target, kSessionMessage);
        ASSERT_EQ(m_session, 1u);
        SnmpUdpSettings settings;
        settings.requestPort = m_agent.port();
        // The trap listener has to bind this port itself, so it is a number that was released
        // again and not the port of a socket still open.
        settings.trapPort = freePort();
        settings.listenAddress = "127.0.0.1";
        SnmpSetUdpSettings(settings);
        m_self = SnmpStrToEntity(m_session, "127.0.0.1");
        ASSERT_NE(m_self, SNMPAPI_FAILURE);
    }
    void TearDown() override
    {
        // The session is taken down first and the settings go back to their defaults after it, so
        // the ports of this test don't carry over into the next one.
        MessageTest::TearDown();
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    // Sends a GET without bindings and catches it at the agent; the manager's port
    // it came from goes to `managerPort`.
    void sendEmptyGet(std::uint16_t& managerPort)
    {
        // The exchange is needed before an agent can answer: the manager's port is known to the
        // agent from the request it received.
        const HSNMP_CONTEXT context = makeContext();
        const HSNMP_PDU pdu =
            SnmpCreatePdu(m_session, SNMP_PDU_GET, 0, 0, 0, SnmpCreateVbl(m_session, nullptr, nullptr));
        ASSERT_NE(SnmpSendMsg(m_session, 0, m_self, context, pdu), SNMPAPI_FAILURE);
        // An assertion that fails in here returns from this helper alone. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_FALSE(m_agent.receive(managerPort).empty());
    }

    // Waits for the session's notification and not for the datagram, since the sender's success
    // says nothing about the engine having noticed it. The bound turns a lost notification into a
    // failure after five seconds and not a hang.
    bool waitForNotification() { return m_target.waitMessage(std::chrono::seconds(5)).has_value(); }

    struct Received {
        smiUINT32 result = 0;
        HSNMP_ENTITY source = 0;
        HSNMP_ENTITY destination = 0;
        HSNMP_CONTEXT context = 0;
        HSNMP_PDU pdu = 0;
    };

    // Reads one message. The result is its request id on success, 1 for a converted v1 trap, and
    // SNMPAPI_FAILURE otherwise; SnmpGetLastError then tells a refused message from nothing
    // waiting.
    Received receive()
    {
        Received r;
        r.result = SnmpRecvMsg(m_session, &r.source, &r.destination, &r.context, &r.pdu);
        return r;
    }

    // SnmpOpen is given its address, so it has to exist as long as the session does.
    PollNotificationTarget m_target;
    // Bound when the fixture is constructed, so SetUp can already ask it for its port.
    LoopbackPeer m_agent;
    HSNMP_ENTITY m_self = 0;
};

TEST_F(LoopbackTest, RequestGoesOutAndItsResponseComesBack)
{
    Oid name(kSysDescr);
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    const HSNMP_VBL vbl = SnmpCreateVbl(m_session, name.get(), &null);
    const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_GET, 0, 0, 0, vbl);
    const HSNMP_CONTEXT context = makeContext();
    // Sending returns the request id, here 2, chosen by the engine because the PDU was created
    // with 0.
    ASSERT_EQ(SnmpSendMsg(m_session, 0, m_self, context, pdu), 2u) << SnmpGetLastError(0);

    std::uint16_t managerPort = 0;
    const Bytes request = m_agent.receive<Bytes>(managerPort);
    // The PDU is encoded again after it was sent and has to give the same octets, so the id that
    // was chosen stays with the PDU.
    EXPECT_EQ(hexText(request), hexText(encode(context, pdu)));

    // The agent answers with request id 2, the one it saw in the request.
    const Bytes response =
        message(requestPdu(SNMP_PDU_RESPONSE, 2, bindings({binding(kSysDescr, octets("vexmon agent"))})));
    ASSERT_TRUE(m_agent.sendTo(managerPort, response));
    ASSERT_TRUE(waitForNotification());
    const Received r = receive();
    ASSERT_EQ(r.result, 2u) << SnmpGetLastError(0);

    smiINT type = 0;
    HSNMP_VBL answer = 0;
    ASSERT_EQ(SnmpGetPduData(r.pdu, &type, nullptr, nullptr, nullptr, &answer), SNMPAPI_SUCCESS);
    EXPECT_EQ(type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(vblText(answer), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0 = 4:" +
                                                         hexText(fromHex("76 65 78 6D 6F 6E 20 61 67 65 6E 74"))}));
    // Fifteen characters for the longest dotted IPv4 address and one for the terminator.
    char address[16] = {};
    ASSERT_EQ(SnmpEntityToStr(r.source, sizeof address, address), SNMPAPI_SUCCESS);
    EXPECT_STREQ(address, "127.0.0.1");

    smiBYTE raw[SNMP_MAX_MESSAGE];
    smiUINT32 rawLength = 0;
    // Gives the octets of the message read last, as they arrived, so they are compared with what
    // the agent sent and not with a new encoding.
    ASSERT_EQ(SnmpGetRecvBuffer(raw, &rawLength), SNMPAPI_SUCCESS);
    EXPECT_EQ(hexText(raw, rawLength), hexText(response));
}

TEST_F(LoopbackTest, RefusedMessageIsConsumedAndLeavesNoHandle)
{
    std::uint16_t managerPort = 0;
    ASSERT_NO_FATAL_FAILURE(sendEmptyGet(managerPort));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The first is well formed but SNMPv2c, which the session has not been told to accept. The
    // second has request id 0, which could not be told from the failure result if it was returned.
    // An empty datagram is a valid UDP send of 0 octets.
    const Case cases[] = {
        {"SNMPv2c", message(requestPdu(SNMP_PDU_RESPONSE, 2, numberedBindings(1)), 1)},
        {"request id 0", message(requestPdu(SNMP_PDU_RESPONSE, 0, numberedBindings(1)))},
        {"empty datagram", {}},
    };
    // Taken here and not assumed to be 2, because the entity and the objects of the empty GET
    // still hold handles.
    const smiUINT32 next = nextHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_agent.sendTo(managerPort, c.bytes));
        ASSERT_TRUE(waitForNotification());
        const Received r = receive();
        EXPECT_EQ(r.result, SNMPAPI_FAILURE);
        // All three refusals share this code; the reason for a refusal isn't passed on to the
        // receiver.
        EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_OUTPUT_TRUNCATED);
        EXPECT_EQ(r.source, 0u);
        EXPECT_EQ(r.destination, 0u);
        EXPECT_EQ(nextHandle(), next);
    }
    EXPECT_EQ(receive().result, SNMPAPI_FAILURE);
    // SNMPAPI_NOOP, unlike the code above, means that no datagram was waiting, so each refused one
    // was used up by its own receive.
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_NOOP) << "nothing left to read";
}

// With every handle in use the datagram is still read (and lost): a socket is
// notified again only after a read, so leaving it unread would silence it for good.
TEST_F(LoopbackTest, FullHandleTableStillConsumesTheDatagram)
{
    std::uint16_t managerPort = 0;
    ASSERT_NO_FATAL_FAILURE(sendEmptyGet(managerPort));

    std::vector<HSNMP_VBL> fillers;
    // Creates empty lists until the table refuses one. No fixed count is written down, so the test
    // holds for another table size.
    for (HSNMP_VBL vbl; (vbl = SnmpCreateVbl(m_session, nullptr, nullptr)) != SNMPAPI_FAILURE;) fillers.push_back(vbl);
    const Bytes response = message(requestPdu(SNMP_PDU_RESPONSE, 2, numberedBindings(1)));
    ASSERT_TRUE(m_agent.sendTo(managerPort, response));
    ASSERT_TRUE(waitForNotification());
    EXPECT_EQ(receive().result, SNMPAPI_FAILURE);
    // The message itself is valid; the failure comes from having no handle to give out for it.
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_ALLOC_ERROR);
    // Makes room again, so that the next failure can have no other cause than an empty socket.
    for (HSNMP_VBL vbl : fillers) SnmpFreeVbl(vbl);

    EXPECT_EQ(receive().result, SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_NOOP) << "the datagram was read";
    ASSERT_TRUE(m_agent.sendTo(managerPort, response));
    ASSERT_TRUE(waitForNotification()) << "the socket is notified again";
    // The same response is sent a second time and now gets through with its request id 2, as there
    // are handles for it.
    EXPECT_EQ(receive().result, 2u);
}

TEST_F(LoopbackTest, RegisteredSessionReceivesConvertedTraps)
{
    // The last argument switches the listener on with 1 and off with 0. Zeros and the null pointer
    // leave the other selections open.
    ASSERT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
    ASSERT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS) << "a second time keeps the listener";

    // Generic number 2 is linkDown, so the trap OID expected below ends in 5.3, one more than the
    // generic number.
    const Bytes trap = message(v1TrapPdu(2, 0, bindings({binding({1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3}, integer(3))})));
    const LoopbackPeer sender;
    ASSERT_TRUE(sender.sendTo(SnmpGetUdpSettings().trapPort, trap));
    ASSERT_TRUE(waitForNotification());
    const Received r = receive();
    // The id given to a converted v1 trap, which has none of its own.
    ASSERT_EQ(r.result, 1u) << SnmpGetLastError(0);
    smiINT type = 0;
    HSNMP_VBL vbl = 0;
    ASSERT_EQ(SnmpGetPduData(r.pdu, &type, nullptr, nullptr, nullptr, &vbl), SNMPAPI_SUCCESS);
    EXPECT_EQ(type, SNMP_PDU_TRAP);
    EXPECT_EQ(vblText(vbl), (std::vector<std::string>{
                                "1.3.6.1.2.1.1.3.0 = 67:1234",
                                "1.3.6.1.6.3.1.1.4.1.0 = 6:1.3.6.1.6.3.1.1.5.3",
                                "1.3.6.1.2.1.2.2.1.1.3 = 2:3",
                                "1.3.6.1.6.3.1.1.4.3.0 = 6:1.3.6.1.4.1.32473",
                            }));
    smiBYTE raw[SNMP_MAX_MESSAGE];
    smiUINT32 rawLength = 0;
    ASSERT_EQ(SnmpGetRecvBuffer(raw, &rawLength), SNMPAPI_SUCCESS);
    // The raw buffer still holds the v1 trap as it was sent, although the PDU handle shows it in
    // converted form.
    EXPECT_EQ(hexText(raw, rawLength), hexText(trap));

    // Closing needs no entity: the session's open transport is chosen.
    EXPECT_EQ(SnmpRegister(m_session, 0, 0, 0, nullptr, 0), SNMPAPI_SUCCESS);
    // This send succeeds even with the listener closed, as UDP doesn't report to the sender
    // whether a socket is there. No notification is waited for, because none should come.
    ASSERT_TRUE(sender.sendTo(SnmpGetUdpSettings().trapPort, trap));
    EXPECT_EQ(receive().result, SNMPAPI_FAILURE);
}

TEST_F(LoopbackTest, V2cIsReceivedOnlyWhereTheSessionAcceptsIt)
{
    ASSERT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
    const Bytes trap = v2cNotification(SNMP_PDU_TRAP, 77, notificationBindings());
    const LoopbackPeer sender;
    // Starts with false to check that the refusal holds, then switches on, then off again to show
    // that the setting works both ways on a listener that stays open.
    for (const bool accept : {false, true, false}) {
        SCOPED_TRACE(accept);
        ASSERT_EQ(SnmpSetAcceptV2c(m_session, accept), SNMPAPI_SUCCESS);
        ASSERT_TRUE(sender.sendTo(SnmpGetUdpSettings().trapPort, trap));
        ASSERT_TRUE(waitForNotification());
        const Received r = receive();
        if (!accept) {
            EXPECT_EQ(r.result, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_OUTPUT_TRUNCATED) << "refused as a malformed message is";
            EXPECT_EQ(r.pdu, 0u);
            // The refused trap has been read by then, so the next turn starts with an empty socket
            // and receives its own datagram.
            continue;
        }
        ASSERT_EQ(r.result, 77u) << SnmpGetLastError(0);
        smiINT type = 0;
        HSNMP_VBL vbl = 0;
        ASSERT_EQ(SnmpGetPduData(r.pdu, &type, nullptr, nullptr, nullptr, &vbl), SNMPAPI_SUCCESS);
        EXPECT_EQ(type, SNMP_PDU_TRAP);
        // The list keeps the two bindings it came with: the enterprise that a converted v1 trap
        // gets at its end is not added.
        EXPECT_EQ(SnmpCountVbl(vbl), 2);
    }
    // No session has this number, so the error is asked for with 0 in place of a session handle.
    EXPECT_EQ(SnmpSetAcceptV2c(m_session + 1, true), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
}

// The answer to an inform goes to the port the inform came from, from the trap
// port it was sent to (where the sender waits for it), not from the request socket;
// sent with handles or for the inform received in place.
TEST_F(LoopbackTest, AnswerToAnInformGoesBackFromTheTrapPort)
{
    ASSERT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
    ASSERT_EQ(SnmpSetAcceptV2c(m_session, true), SNMPAPI_SUCCESS);
    // One socket both sends the inform and waits for the answer, which is how an answer sent to
    // another port would be noticed.
    const LoopbackPeer sender;
    const Bytes inform = v2cNotification(SNMP_PDU_INFORM, 4242, notificationBindings());
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "with handles");
        ASSERT_TRUE(sender.sendTo(SnmpGetUdpSettings().trapPort, inform));
        ASSERT_TRUE(waitForNotification());
        if (inPlace) {
            // No PDU, list or context is built by the caller on this path. The session holds the
            // inform it read, and SnmpAnswerReceived answers that one.
            SnmpReceivedMessage received;
            ASSERT_EQ(SnmpRecvMsgInPlace(m_session, &received), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
            ASSERT_EQ(SnmpAnswerReceived(m_session), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
        } else {
            const Received r = receive();
            ASSERT_EQ(r.result, 4242u) << SnmpGetLastError(0);
            HSNMP_VBL vbl = 0;
            ASSERT_EQ(SnmpGetPduData(r.pdu, nullptr, nullptr, nullptr, nullptr, &vbl), SNMPAPI_SUCCESS);
            const HSNMP_PDU response = SnmpCreatePdu(m_session, SNMP_PDU_RESPONSE, 4242, 0, 0, vbl);
            // The source entity from the receive leads back to the sender's own port, not to the
            // request port from the settings, and the received context makes the answer SNMPv2c.
            ASSERT_NE(SnmpSendMsg(m_session, 0, r.source, r.context, response), SNMPAPI_FAILURE) << SnmpGetLastError(0);
        }
        std::uint16_t answeredFrom = 0;
        const Bytes answer = sender.receive<Bytes>(answeredFrom);
        // One expected message serves both ways of answering, so they have to agree octet for
        // octet.
        EXPECT_EQ(hexText(answer), hexText(message(requestPdu(SNMP_PDU_RESPONSE, 4242, notificationBindings()), 1)));
        EXPECT_EQ(answeredFrom, SnmpGetUdpSettings().trapPort);
    }
}

// A message received in place reads as the same message received with handles,
// and takes none: each case is received both ways, the second with the table full.
TEST_F(LoopbackTest, ReceiveInPlaceGivesWhatTheHandlesGiveWithoutTakingOne)
{
    ASSERT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS) << SnmpGetLastError(0);
    ASSERT_EQ(SnmpSetAcceptV2c(m_session, true), SNMPAPI_SUCCESS);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The first row has a name of 40 arcs, 300 octets of text and an enterprise of 35 arcs, all
    // beyond their inline room. The malformed row announces three octets and has two. A valid trap
    // follows it to show that a refusal leaves nothing that disturbs the next message.
    const Case cases[] = {
        {"v1 trap with leaves beyond their rooms",
         message(
             v1TrapPdu(6, 12, bindings({binding(arcsOfLength(40), octets(std::string(300, 'x')))}), arcsOfLength(35)),
             0, "quibro")},
        {"v2c inform", v2cNotification(SNMP_PDU_INFORM, 4242, notificationBindings())},
        {"response with an error status", message(requestPdu(SNMP_PDU_RESPONSE, 9, numberedBindings(2), 2, 1))},
        {"malformed", fromHex("30 03 02 01")},
        {"v1 trap after the refusal", message(v1TrapPdu(2, 0, numberedBindings(1)))},
    };
    const LoopbackPeer sender;
    const std::uint16_t trapPort = SnmpGetUdpSettings().trapPort;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sender.sendTo(trapPort, c.bytes));
        ASSERT_TRUE(waitForNotification());
        const Received r = receive();
        // Kept at once, since the calls that fill the table end in a failure that sets an error of
        // its own.
        const smiUINT32 handlesError = SnmpGetLastError(m_session);

        // With the table full, a receive that asked for even one handle would fail with
        // SNMPAPI_ALLOC_ERROR, so success below proves that none was taken.
        std::vector<HSNMP_VBL> fillers;
        for (HSNMP_VBL vbl; (vbl = SnmpCreateVbl(m_session, nullptr, nullptr)) != SNMPAPI_FAILURE;) {
            fillers.push_back(vbl);
        }
        // The first datagram was used up by the receive with handles, so the same octets are sent
        // once more.
        ASSERT_TRUE(sender.sendTo(trapPort, c.bytes));
        ASSERT_TRUE(waitForNotification());
        SnmpReceivedMessage m;
        const SNMPAPI_STATUS inPlace = SnmpRecvMsgInPlace(m_session, &m);
        // Read before the fillers are released, so that it still belongs to the receive in place.
        const smiUINT32 inPlaceError = SnmpGetLastError(m_session);
        for (HSNMP_VBL vbl : fillers) SnmpFreeVbl(vbl);

        const smiOID* name = nullptr;
        const smiVALUE* value = nullptr;
        if (r.result == SNMPAPI_FAILURE) {
            EXPECT_EQ(inPlace, SNMPAPI_FAILURE);
            EXPECT_EQ(inPlaceError, handlesError);
            // After a refusal neither reading a binding nor answering may work, not even with the
            // message held from the previous case.
            EXPECT_EQ(SnmpPeekReceivedVb(m_session, 1, &name, &value), SNMPAPI_FAILURE) << "nothing is held";
            EXPECT_EQ(SnmpAnswerReceived(m_session), SNMPAPI_FAILURE);
            continue;
        }
        ASSERT_EQ(inPlace, SNMPAPI_SUCCESS) << inPlaceError;
        smiINT type = 0;
        smiINT32 requestId = 0;
        smiINT status = 0;
        smiINT index = 0;
        HSNMP_VBL vbl = 0;
        ASSERT_EQ(SnmpGetPduData(r.pdu, &type, &requestId, &status, &index, &vbl), SNMPAPI_SUCCESS);
        EXPECT_EQ(m.type, type);
        EXPECT_EQ(m.requestId, requestId);
        EXPECT_EQ(m.errorStatus, status);
        EXPECT_EQ(m.errorIndex, index);
        std::vector<std::string> lines;
        // Bindings are counted from 1, so the last valid index is bindingCount itself and the
        // check after the loop asks for one beyond it.
        for (smiUINT32 i = 1; i <= m.bindingCount; ++i) {
            ASSERT_EQ(SnmpPeekReceivedVb(m_session, i, &name, &value), SNMPAPI_SUCCESS);
            lines.push_back(oidText(*name) + " = " + valueText(*value));
        }
        EXPECT_EQ(SnmpPeekReceivedVb(m_session, m.bindingCount + 1, &name, &value), SNMPAPI_FAILURE);
        EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_INDEX_INVALID);
        EXPECT_EQ(lines, vblText(vbl));

        smiOCTETS community{};
        ASSERT_EQ(SnmpContextToStr(r.context, &community), SNMPAPI_SUCCESS);
        // Compared as hex with explicit lengths, since a community is a counted run of octets and
        // need not be text.
        EXPECT_EQ(hexText(m.community.ptr, m.community.len), hexText(community.ptr, community.len));
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
        // 46 characters is the size of the longest IPv6 address text with its terminator, more
        // than the IPv4 addresses here need.
        char viaHandle[46] = {};
        char inPlaceSender[46] = {};
        ASSERT_EQ(SnmpEntityToStr(r.source, sizeof viaHandle, viaHandle), SNMPAPI_SUCCESS);
        ASSERT_EQ(SnmpReceivedSenderToStr(m_session, sizeof inPlaceSender, inPlaceSender), SNMPAPI_SUCCESS);
        EXPECT_STREQ(inPlaceSender, viaHandle);

        // Everything the first receive handed out is released, both entities included, so each
        // case starts with the same room in the table.
        SnmpFreeVbl(vbl);
        SnmpFreePdu(r.pdu);
        SnmpFreeContext(r.context);
        SnmpFreeEntity(r.source);
        SnmpFreeEntity(r.destination);
    }
}

TEST_F(LoopbackTest, ListenerThatCannotBindFailsWithItsCode)
{
    // Starts from the settings SetUp made and changes the trap port alone, so the listening
    // address stays 127.0.0.1.
    SnmpUdpSettings settings = SnmpGetUdpSettings();
    // Keeps its socket open until the end of the test; freePort would release the port again and
    // the listener could then bind it.
    const LoopbackPeer holder;
    settings.trapPort = holder.port();
    SnmpSetUdpSettings(settings);
    // Registering is where the listener binds its port, so the conflict shows here and not when
    // the settings are stored.
    EXPECT_EQ(SnmpRegister(m_session, m_self, 0, 0, nullptr, 1), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_TL_NOT_AVAILABLE);
}

}  // namespace
}  // namespace snmp::test
