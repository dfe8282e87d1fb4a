// The handle-based engine: handles and their owners, client records, modes,
// object identifiers, contexts, PDUs, VBLs and entities.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "snmp/engine_internal.h"
#include "snmp/engine_test_support.h"
#include "snmp/snmpapi.h"

namespace snmp::test {
namespace {

using detail::TransportKind;

// ---- Start-up, modes, clean-up ----------------------------------------------------------

TEST_F(EngineTest, StartupReportsVersionAndModes)
{
    // The retransmit variable starts at 9 because the expected answer is 0; the others start at 0
    // because 1 is expected. A call that left an output unwritten would therefore fail its check.
    smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 9;
    ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), SNMPAPI_SUCCESS);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 1u);
    EXPECT_EQ(level, 1u);
    EXPECT_EQ(translate, 1u);
    EXPECT_EQ(retransmit, 0u);
}

// A refused mode must not disturb the stored one, so each failed set is followed by a get that
// still yields the earlier value: 1 for translation, 0 for retransmission.
TEST_F(EngineTest, OnlyUntranslatedModeAndNoRetransmitAreAccepted)
{
    EXPECT_EQ(SnmpSetTranslateMode(2), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_MODE_INVALID);
    smiUINT32 mode = 0;
    ASSERT_EQ(SnmpGetTranslateMode(&mode), SNMPAPI_SUCCESS);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(SnmpSetTranslateMode(1), SNMPAPI_SUCCESS);

    EXPECT_EQ(SnmpSetRetransmitMode(1), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_MODE_INVALID);
    // Reset to a value other than the expected 0, so that the getter must write it.
    mode = 7;
    ASSERT_EQ(SnmpGetRetransmitMode(&mode), SNMPAPI_SUCCESS);
    EXPECT_EQ(mode, 0u);
}

TEST_F(EngineTest, RetryIsStoredTimeoutIsNot)
{
    const HSNMP_ENTITY entity = SnmpStrToEntity(m_session, "127.0.0.1");
    ASSERT_NE(entity, 0u);
    ASSERT_EQ(SnmpSetRetry(entity, 3), SNMPAPI_SUCCESS);
    // The timeout is accepted with success although it reads back as 0 below; callers cannot tell
    // from the result that the value is not kept.
    ASSERT_EQ(SnmpSetTimeout(entity, 200), SNMPAPI_SUCCESS);
    // Each output starts at a value that differs from the expected one: 0 against 3 for the retry,
    // 1 against 0 for the timeout.
    smiUINT32 policy = 0, actual = 0;
    smiTIMETICKS timeout = 1, realTime = 1;
    ASSERT_EQ(SnmpGetRetry(entity, &policy, &actual), SNMPAPI_SUCCESS);
    ASSERT_EQ(SnmpGetTimeout(entity, &timeout, &realTime), SNMPAPI_SUCCESS);
    EXPECT_EQ(policy, 3u);
    EXPECT_EQ(actual, 3u);
    EXPECT_EQ(timeout, 0u);
    EXPECT_EQ(realTime, 0u);
    EXPECT_EQ(SnmpSetTimeout(m_session, 200), SNMPAPI_FAILURE);  // a session is no entity
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ENTITY_INVALID);
}

TEST_F(EngineTest, CleanupEndsTheClientAndFreesEveryHandle)
{
    // Two handles besides the session are taken, and the UDP transport is brought up, so that the
    // clean-up has something to release. The handle numbers after the restart show that it did.
    ASSERT_NE(SnmpStrToEntity(m_session, "127.0.0.1"), 0u);
    ASSERT_NE(SnmpCreateVbl(m_session, nullptr, nullptr), 0u);

    EXPECT_EQ(SnmpCleanup(), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_NOT_INITIALIZED);
    // Two kinds of answer after the clean-up: handle 0 asks for the client's error and gets the
    // not-initialized code, while the old session handle is no longer live and gives 0.
    EXPECT_EQ(SnmpGetLastError(m_session), 0u);
    EXPECT_EQ(SnmpOpen(nullptr, kSessionMessage), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpCleanup(), SNMPAPI_FAILURE);
    EXPECT_FALSE(detail::transportInitialised(TransportKind::Udp));

    // All five outputs may be null. Numbering begins again at 1 for the session and 2 for the
    // list, which could not happen if a slot from before the clean-up were still taken.
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpOpen(nullptr, kSessionMessage), 1u);
    EXPECT_EQ(SnmpCreateVbl(1, nullptr, nullptr), 2u);
}

TEST_F(EngineTest, CloseFreesTheSessionsHandlesOnly)
{
    // A second session of the same client, with a list of its own, shows that closing goes by the
    // owning session and not by the client.
    const HSNMP_SESSION other = SnmpOpen(nullptr, kSessionMessage);
    const HSNMP_VBL mine = SnmpCreateVbl(m_session, nullptr, nullptr);
    const HSNMP_VBL theirs = SnmpCreateVbl(other, nullptr, nullptr);
    // The length 6 leaves out the terminating zero of the literal. The cast is needed because the
    // descriptor's pointer is not const, though the text is only meant to be read.
    smiOCTETS community{6, const_cast<smiBYTE*>(reinterpret_cast<const smiBYTE*>("public"))};
    const HSNMP_CONTEXT context = SnmpStrToContext(m_session, &community);
    const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_GET, 0, 0, 0, mine);
    ASSERT_TRUE(other && mine && theirs && context && pdu);

    ASSERT_EQ(SnmpClose(m_session), SNMPAPI_SUCCESS);
    // One handle of each kind made under the closed session is tried, and each must be dead
    // without having been freed by itself.
    EXPECT_EQ(SnmpCountVbl(mine), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpFreeContext(context), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpFreePdu(pdu), SNMPAPI_FAILURE);
    // This free succeeds only if the other session's list outlived the close.
    EXPECT_EQ(SnmpFreeVbl(theirs), SNMPAPI_SUCCESS);
    // A second close finds no session to hold the error, so the code is read with handle 0.
    EXPECT_EQ(SnmpClose(m_session), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
}

TEST(EngineWithoutClientTest, LastErrorIsNotInitialized)
{
    // There is no fixture here, so a client left running by other code in this process is ended
    // first. The result is not checked, since clean-up fails when there was no client.
    SnmpCleanup();
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_NOT_INITIALIZED);
    EXPECT_EQ(SnmpOpen(nullptr, kSessionMessage), SNMPAPI_FAILURE);
    // Even the conversion of a text, which takes no handle, is refused until start-up has run.
    smiOID oid{};
    EXPECT_EQ(SnmpStrToOid("1.3", &oid), SNMPAPI_FAILURE);
}

// ---- Handle table ------------------------------------------------------------------------

TEST_F(EngineTest, SixtyFourthHandleFailsAndAFreedSlotIsReusedLowestFirst)
{
    // The fixture's session holds handle 1, so these 62 lists take 2 to 63 and fill the table. The
    // next request is the sixty-fourth handle.
    for (smiUINT32 expected = 2; expected <= 63; ++expected) {
        ASSERT_EQ(SnmpCreateVbl(m_session, nullptr, nullptr), expected);
    }
    EXPECT_EQ(SnmpCreateVbl(m_session, nullptr, nullptr), SNMPAPI_FAILURE);
    // The error of a failed creation is stored twice, for the client (handle 0) and for the
    // session that asked.
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ALLOC_ERROR);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_ALLOC_ERROR);

    // Slot 40 is freed before 17, yet 17 is handed out first, so slots do not come back in the
    // order they were freed. The PDU taking a list's old slot also shows that all kinds share one
    // table.
    ASSERT_EQ(SnmpFreeVbl(40), SNMPAPI_SUCCESS);
    ASSERT_EQ(SnmpFreeVbl(17), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpCreatePdu(m_session, 0, 0, 0, 0, 0), 17u);
    EXPECT_EQ(SnmpCreateVbl(m_session, nullptr, nullptr), 40u);
    EXPECT_EQ(SnmpCreateVbl(m_session, nullptr, nullptr), SNMPAPI_FAILURE);
}

TEST_F(EngineTest, HandlesOfTheWrongKindAreRefused)
{
    // One live handle of the wrong kind is passed to several calls. The error depends on the call
    // as well as the handle: freeing the list as a PDU reports the entity code, while duplicating
    // it as a PDU reports the PDU code.
    const HSNMP_VBL vbl = SnmpCreateVbl(m_session, nullptr, nullptr);
    EXPECT_EQ(SnmpFreePdu(vbl), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_ENTITY_INVALID);
    EXPECT_EQ(SnmpCreateVbl(vbl, nullptr, nullptr), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
    EXPECT_EQ(SnmpDuplicateVbl(m_session, m_session), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_VBL_INVALID);
    EXPECT_EQ(SnmpDuplicatePdu(m_session, vbl), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_PDU_INVALID);
    // 64 and 0 lie just outside the handle range of 1 to 63.
    EXPECT_EQ(SnmpCountVbl(64), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpCountVbl(0), SNMPAPI_FAILURE);
}

// Reads one byte from a pipe, waiting at most five seconds; -1 when none came.
int readByte(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    unsigned char byte = 0;
    // Poll also returns 1 when the other end has hung up; the read then delivers no byte, and that
    // ends in -1 as well. A byte received is 0 to 255, so it can't be mistaken for the failure.
    if (::poll(&ready, 1, 5000) != 1 || ::read(fd, &byte, 1) != 1) return -1;
    return byte;
}

void writeByte(int fd, int value)
{
    const auto byte = static_cast<unsigned char>(value);
    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // and fails at its next read.
    ASSERT_EQ(::write(fd, &byte, 1), 1);
}

// A process inherits the table of the process it was forked from; the slots of
// that process stay live while it runs and free themselves once it has ended.
TEST(EngineOwnerTest, SlotsOfAnEndedProcessAreFreedOnLookup)
{
    // The child inherits the table as it is at the fork, so it is emptied first.
    SnmpCleanup();
    // The pipes force one order: the grandchild reports while the child runs, the parent lets the
    // child end and reaps it, and only then does the grandchild look again.
    int toChild[2], toGrandchild[2], fromGrandchild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toGrandchild), 0);
    ASSERT_EQ(::pipe(fromGrandchild), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
        // The child owns this slot. The grandchild forked below has a copy of the table in which
        // the owner is still the child, so it can watch a slot whose owner ends.
        const HSNMP_SESSION session = SnmpOpen(nullptr, kSessionMessage);
        if (::fork() == 0) {
            const auto report = [&](smiUINT32 value) {
                const auto byte = static_cast<unsigned char>(value);
                return ::write(fromGrandchild[1], &byte, 1) == 1;
            };
            report(SnmpGetLastError(session));  // owner runs: live, last error 1
            // Blocks until the parent has reaped the owner. If no signal comes within the time
            // limit, the grandchild ends without a second report and the parent's last check
            // fails.
            if (readByte(toGrandchild[0]) < 0) ::_exit(1);
            report(SnmpGetLastError(session));  // owner ended: not live, 0
            ::_exit(0);
        }
        // Keeps the owner alive until the parent has the first report. Both forked processes leave
        // with _exit, so they don't run the exit handlers or flush the buffers copied from the
        // test process.
        readByte(toChild[0]);
        ::_exit(0);
    }

    EXPECT_EQ(readByte(fromGrandchild[0]), 1);
    writeByte(toChild[1], 1);
    int status = 0;
    // The wait must come before the grandchild is released: until it is reaped, an ended child
    // stays a zombie and its process id is still in use.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    writeByte(toGrandchild[1], 1);
    // Here 0 is the byte that was sent; a missing report would give -1.
    EXPECT_EQ(readByte(fromGrandchild[0]), 0);
    for (int fd : {toChild[0], toChild[1], toGrandchild[0], toGrandchild[1], fromGrandchild[0], fromGrandchild[1]}) {
        ::close(fd);
    }
}

// ---- Object identifiers ------------------------------------------------------------------

TEST_F(EngineTest, StrToOidReadsDecimalComponents)
{
    struct Case {
        const char* text;
        smiUINT32 result;  // count, or 0 for SNMPAPI_OID_INVALID
        const char* dotted;
    };
    // An empty component counts as 0 wherever it stands: "1.3." gives 1, 3, 0 and ".5" gives 0, 5.
    // The empty text has no component at all and is refused. 4294967295 is the largest value of 32
    // bits, so 4294967296 fails.
    const Case cases[] = {
        {"1.3.6.1.4.1.32473", 7, "1.3.6.1.4.1.32473"},
        {"1.3.", 3, "1.3.0"},
        {"1..2", 3, "1.0.2"},
        {".5", 2, "0.5"},
        {"7", 1, "7"},
        {"1.4294967295", 2, "1.4294967295"},
        {"abc", 0, ""},
        {"1.x", 0, ""},
        {"1.3 ", 0, ""},
        {"", 0, ""},
        {"x.1", 0, ""},
        {"1.4294967296", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The length starts at 99 so that the 0 expected after a failure must have been written by
        // the call.
        smiOID oid{99, nullptr};
        EXPECT_EQ(SnmpStrToOid(c.text, &oid), c.result);
        if (c.result == 0) {
            EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);
            EXPECT_EQ(oid.len, 0u);
            EXPECT_EQ(oid.ptr, nullptr);
        } else {
            EXPECT_EQ(oidText(oid), c.dotted);
        }
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    }
}

TEST_F(EngineTest, OidToStrNeedsRoomForTheTerminatingZero)
{
    Oid oid{1, 3, 6, 1};
    char text[16] = "unchanged";
    EXPECT_EQ(SnmpOidToStr(oid.get(), 7, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_EQ(SnmpOidToStr(oid.get(), 8, text), 8u);
    EXPECT_STREQ(text, "1.3.6.1");

    Oid empty{};
    EXPECT_EQ(SnmpOidToStr(empty.get(), sizeof text, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);
}

TEST_F(EngineTest, OidCompare)
{
    struct Case {
        std::vector<smiUINT32> a;
        std::vector<smiUINT32> b;
        smiUINT32 maxLength;
        smiINT expected;
    };
    // A maximum of 0 means no limit. Otherwise only that many components count: 1.3 and 1.3.6 are
    // equal up to 2, but with a maximum of 5 both end before the limit and the shorter one is
    // lower.
    const Case cases[] = {
        {{1, 3, 6}, {1, 3, 6}, 0, 0},     {{1, 3, 6}, {1, 3, 7}, 0, -1},
        {{1, 3, 7}, {1, 3, 6}, 0, 1},     {{1, 3}, {1, 3, 6}, 0, -1},          // equal prefix: the shorter is below
        {{1, 3, 6}, {1, 3}, 0, 1},        {{1, 3, 6, 1}, {1, 3, 6, 2}, 3, 0},  // maximum reached before the difference
        {{1, 3}, {1, 3, 6}, 2, 0},        {{1, 3}, {1, 3, 6}, 5, -1},          // maximum beyond both: lengths decide
        {{1, 4294967295u}, {1, 1}, 0, 1},                                      // sub-identifiers compare unsigned
        {{2}, {1, 3, 6}, 1, 1},
    };
    for (const Case& c : cases) {
        // The loop variable refers to the array element itself, so the difference of the addresses
        // is the index of the case.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Oid a(c.a);
        Oid b(c.b);
        // 42 is none of the three possible results, so an unwritten output shows.
        smiINT result = 42;
        ASSERT_EQ(SnmpOidCompare(a.get(), b.get(), c.maxLength, &result), SNMPAPI_SUCCESS);
        EXPECT_EQ(result, c.expected);
    }
    Oid a{1, 3};
    Oid empty{};
    smiINT result = 0;
    EXPECT_EQ(SnmpOidCompare(a.get(), empty.get(), 0, &result), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);
}

TEST_F(EngineTest, OidCopyIsDeepAndRefusesAnEmptySource)
{
    Oid source{1, 3, 6, 1, 2};
    smiOID copy{};
    // The result of a copy is its number of components, here 5.
    ASSERT_EQ(SnmpOidCopy(source.get(), &copy), 5u);
    EXPECT_NE(copy.ptr, source.get()->ptr);
    EXPECT_EQ(oidText(copy), "1.3.6.1.2");
    ASSERT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OID, &copy), SNMPAPI_SUCCESS);
    // Freeing also clears the pointer, which lets the same descriptor be used again below.
    EXPECT_EQ(copy.ptr, nullptr);

    Oid empty{};
    EXPECT_EQ(SnmpOidCopy(empty.get(), &copy), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_OID_INVALID);
}

// ---- Contexts and PDUs -------------------------------------------------------------------

TEST_F(EngineTest, ContextHoldsUpTo256Octets)
{
    struct Case {
        smiUINT32 length;
        smiUINT32 error;  // 0: accepted
    };
    // The two lengths at the limit and the empty text fail with different codes: 257 octets are
    // too many, 0 octets are no context.
    const Case cases[] = {{1, 0}, {256, 0}, {257, SNMPAPI_OUTPUT_TRUNCATED}, {0, SNMPAPI_CONTEXT_INVALID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<smiBYTE> text(c.length);
        // The letters run through the alphabet and start again, so octets lost or moved on the way
        // back would change the comparison.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<smiBYTE>('a' + i % 26);
        const smiOCTETS community{c.length, text.data()};
        const HSNMP_CONTEXT context = SnmpStrToContext(m_session, &community);
        if (c.error != 0) {
            EXPECT_EQ(context, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(m_session), c.error);
            // Handle 2 is the lowest free slot only if the refused call gave its slot back;
            // accepted contexts are freed at the end of their round for the same reason.
            EXPECT_EQ(SnmpCreateVbl(m_session, nullptr, nullptr), 2u) << "a refused context keeps no slot";
            SnmpFreeVbl(2);
            continue;
        }
        ASSERT_NE(context, SNMPAPI_FAILURE);
        smiOCTETS back{};
        ASSERT_EQ(SnmpContextToStr(context, &back), SNMPAPI_SUCCESS);
        EXPECT_EQ(std::vector<smiBYTE>(back.ptr, back.ptr + back.len), text);
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &back);
        SnmpFreeContext(context);
    }
}

TEST_F(EngineTest, PduDefaultsTypeAndTakesRequestIdsFromTwo)
{
    struct Case {
        smiINT type;
        smiINT32 requestId;
        smiINT expectedType;
        smiINT32 expectedId;
    };
    // Zero asks for a default: type 0 becomes GETNEXT and id 0 takes the next number. The rows
    // depend on their order, since the counter runs on: 2, 3, then 77 given by the caller, then 4.
    const Case cases[] = {
        {0, 0, SNMP_PDU_GETNEXT, 2},
        {0, 0, SNMP_PDU_GETNEXT, 3},
        {SNMP_PDU_SET, 77, SNMP_PDU_SET, 77},  // an explicit id leaves the counter alone
        {SNMP_PDU_GET, 0, SNMP_PDU_GET, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedId);
        // No list with handle 33 exists here; creation stores the number as given and does not
        // look it up.
        const HSNMP_PDU pdu = SnmpCreatePdu(m_session, c.type, c.requestId, 1, 2, 33);
        ASSERT_NE(pdu, SNMPAPI_FAILURE);
        smiINT type = 0, status = 0, index = 0;
        smiINT32 id = 0;
        HSNMP_VBL vbl = 0;
        ASSERT_EQ(SnmpGetPduData(pdu, &type, &id, &status, &index, &vbl), SNMPAPI_SUCCESS);
        EXPECT_EQ(type, c.expectedType);
        EXPECT_EQ(id, c.expectedId);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(vbl, 33u);
    }
}

TEST_F(EngineTest, SetAndDuplicatePdu)
{
    const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_GET, 10, 3, 4, 20);
    const smiINT zeroType = 0;
    const smiINT32 zeroId = 0;
    const HSNMP_VBL vbl = 21;
    // Type and id are passed as pointers to 0, status and index as null pointers. Only the copy is
    // read afterwards, so the checks cover the effect of setting and duplicating together.
    ASSERT_EQ(SnmpSetPduData(pdu, &zeroType, &zeroId, nullptr, nullptr, &vbl), SNMPAPI_SUCCESS);
    const HSNMP_PDU copy = SnmpDuplicatePdu(m_session, pdu);
    ASSERT_NE(copy, SNMPAPI_FAILURE);
    // Status and index start at -1, so that the expected 0 must have been written; the PDU was
    // created with 3 and 4.
    smiINT type = 0, status = -1, index = -1;
    smiINT32 id = 0;
    HSNMP_VBL copiedVbl = 0;
    ASSERT_EQ(SnmpGetPduData(copy, &type, &id, &status, &index, &copiedVbl), SNMPAPI_SUCCESS);
    EXPECT_EQ(type, SNMP_PDU_GETNEXT);
    // The explicit id 10 did not move the counter, so the first number it gives out is 2.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(copiedVbl, 21u);
}

// ---- Variable-binding lists --------------------------------------------------------------

class VblTest : public EngineTest {
protected:
    void SetUp() override
    {
        // Must run first, because the list below is created under the session that the base
        // fixture sets up.
        EngineTest::SetUp();
        smiVALUE one{};
        one.syntax = SNMP_SYNTAX_INT;
        one.value.sNumber = 1;
        m_vbl = SnmpCreateVbl(m_session, m_first.get(), &one);
        ASSERT_NE(m_vbl, SNMPAPI_FAILURE);
        smiVALUE text{};
        text.syntax = SNMP_SYNTAX_OCTETS;
        text.value.string = {2, m_ab};
        // Index 0 appends, so the list now has two bindings: an integer 1 and the octets "ab".
        ASSERT_EQ(SnmpSetVb(m_vbl, 0, m_second.get(), &text), SNMPAPI_SUCCESS);
    }

    HSNMP_VBL m_vbl = 0;
    Oid m_first{1, 3, 6, 1, 9, 1};
    Oid m_second{1, 3, 6, 1, 9, 2};
    smiBYTE m_ab[2] = {'a', 'b'};
};

TEST_F(VblTest, GetVbIndexIsOneBased)
{
    // Each entry reads as name, syntax number and value. Octets appear in hexadecimal, so "ab" is
    // 61 62.
    EXPECT_EQ(vblText(m_vbl), (std::vector<std::string>{"1.3.6.1.9.1 = 2:1", "1.3.6.1.9.2 = 4:61 62"}));
    // With two bindings the valid indexes are 1 and 2; these are the neighbours on either side.
    for (smiUINT32 index : {0u, 3u}) {
        SCOPED_TRACE(index);
        smiOID name{};
        smiVALUE value{};
        EXPECT_EQ(SnmpGetVb(m_vbl, index, &name, &value), SNMPAPI_FAILURE);
        EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_INDEX_INVALID);
        EXPECT_EQ(name.ptr, nullptr);
    }
}

TEST_F(VblTest, SetVbReplacesAppendsAndRefusesBeyondTheCount)
{
    Oid name{1, 3, 6, 1, 9, 3};
    Oid target{1, 3, 6, 1, 4, 1, 32473};
    smiVALUE oidValue{};
    oidValue.syntax = SNMP_SYNTAX_OID;
    // Copies only the descriptor, so the components still belong to the target object, which has
    // to outlive the calls that use this value.
    oidValue.value.oid = *target.get();
    ASSERT_EQ(SnmpSetVb(m_vbl, 1, name.get(), &oidValue), SNMPAPI_SUCCESS);
    EXPECT_EQ(vblText(m_vbl), (std::vector<std::string>{"1.3.6.1.9.3 = 6:1.3.6.1.4.1.32473", "1.3.6.1.9.2 = 4:61 62"}));

    // Index 3 is one past the two bindings and does not append; only index 0 does that, as the
    // next call shows.
    EXPECT_EQ(SnmpSetVb(m_vbl, 3, name.get(), &oidValue), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_INDEX_INVALID);
    ASSERT_EQ(SnmpSetVb(m_vbl, 0, name.get(), &oidValue), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpCountVbl(m_vbl), 3u);
}

TEST_F(VblTest, ThirtyThirdBindingIsRefused)
{
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    // The fixture supplies two bindings, so thirty more bring the list to its limit of 32.
    for (smiUINT32 count = 3; count <= 32; ++count) {
        ASSERT_EQ(SnmpSetVb(m_vbl, 0, m_first.get(), &null), SNMPAPI_SUCCESS);
    }
    EXPECT_EQ(SnmpSetVb(m_vbl, 0, m_first.get(), &null), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_EQ(SnmpCountVbl(m_vbl), 32u);
    EXPECT_EQ(SnmpSetVb(m_vbl, 32, m_first.get(), &null), SNMPAPI_SUCCESS) << "replacing still works";
}

TEST_F(VblTest, SetVbRefusesBadArguments)
{
    smiVALUE unknown{};
    unknown.syntax = 0x99;
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    struct Case {
        const smiOID* name;
        const smiVALUE* value;
        smiUINT32 error;
    };
    // Index 1 is valid in each case, so the failure must come from the name or the value. A
    // missing value has its own code, different from that of an unknown syntax.
    const Case cases[] = {
        {m_first.get(), &unknown, SNMPAPI_SYNTAX_INVALID},
        {nullptr, &null, SNMPAPI_OID_INVALID},
        {m_first.get(), nullptr, SNMPAPI_OTHER_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(SnmpSetVb(m_vbl, 1, c.name, c.value), SNMPAPI_FAILURE);
        EXPECT_EQ(SnmpGetLastError(m_session), c.error);
    }
    // The first binding was the target of all three calls and must be unchanged, so a refused
    // replacement does not destroy the old entry.
    EXPECT_EQ(vblText(m_vbl), (std::vector<std::string>{"1.3.6.1.9.1 = 2:1", "1.3.6.1.9.2 = 4:61 62"}));
}

TEST_F(VblTest, DeleteVbMovesLaterEntriesDown)
{
    EXPECT_EQ(SnmpDeleteVb(m_vbl, 0), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_INDEX_INVALID);
    EXPECT_EQ(SnmpDeleteVb(m_vbl, 3), SNMPAPI_FAILURE);
    ASSERT_EQ(SnmpDeleteVb(m_vbl, 1), SNMPAPI_SUCCESS);
    EXPECT_EQ(vblText(m_vbl), (std::vector<std::string>{"1.3.6.1.9.2 = 4:61 62"}));
    // The same index works again because the second binding moved down to 1. The list is then
    // empty, but its handle can still be counted.
    ASSERT_EQ(SnmpDeleteVb(m_vbl, 1), SNMPAPI_SUCCESS);
    EXPECT_EQ(SnmpCountVbl(m_vbl), 0u);
}

TEST_F(VblTest, DuplicateVblIsIndependent)
{
    const HSNMP_VBL copy = SnmpDuplicateVbl(m_session, m_vbl);
    ASSERT_NE(copy, SNMPAPI_FAILURE);
    // Taken before the source is changed, as the copy must match this state and not the later one.
    const std::vector<std::string> before = vblText(m_vbl);
    ASSERT_EQ(SnmpDeleteVb(m_vbl, 1), SNMPAPI_SUCCESS);
    // Freeing the source altogether shows that the copy shares no storage with it: its names and
    // values can still be read.
    ASSERT_EQ(SnmpFreeVbl(m_vbl), SNMPAPI_SUCCESS);
    EXPECT_EQ(vblText(copy), before);
    EXPECT_EQ(SnmpDuplicateVbl(99, copy), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
}

// ---- Entities ----------------------------------------------------------------------------

TEST_F(EngineTest, StrToEntityChoosesTheTransportByTheText)
{
    struct Case {
        const char* text;
        TransportKind transport;
        bool resolves;
    };
    // "COM" with a single digit is a serial port, while "COM12" is still sent to the serial
    // transport and refused there. The match depends on case: "com1" falls through to IPX, which
    // cannot read it either.
    const Case cases[] = {
        {"10.0.0.5", TransportKind::Udp, true},  {"COM1", TransportKind::Serial, true},
        {"COM12", TransportKind::Serial, false}, {"0000ABCD-00C0F0123456", TransportKind::Ipx, true},
        {"com1", TransportKind::Ipx, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting up again with a client already running begins afresh. The loop relies on this:
        // only the transport of the current case may be up, and the session must get handle 1 for
        // the slot check below to find 2.
        ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
        const HSNMP_SESSION session = SnmpOpen(nullptr, kSessionMessage);
        const HSNMP_ENTITY entity = SnmpStrToEntity(session, c.text);
        // Checks all three transports, so one brought up needlessly fails as surely as the right
        // one left down.
        for (TransportKind kind : {TransportKind::Udp, TransportKind::Ipx, TransportKind::Serial}) {
            EXPECT_EQ(detail::transportInitialised(kind), kind == c.transport) << static_cast<int>(kind);
        }
        if (!c.resolves) {
            EXPECT_EQ(entity, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(session), SNMPAPI_ENTITY_UNKNOWN);
            EXPECT_EQ(SnmpCreateVbl(session, nullptr, nullptr), 2u) << "the refused entity keeps no slot";
            continue;
        }
        char text[32] = {};
        ASSERT_EQ(SnmpEntityToStr(entity, sizeof text, text), SNMPAPI_SUCCESS);
        EXPECT_STREQ(text, c.text);
    }
}

// IPv6 texts go to the UDP transport and come back in their standard form; an
// IPv4-mapped one is the IPv4 address.
TEST_F(EngineTest, IpEntitiesTakeBothFamiliesInTheirStandardText)
{
    struct Case {
        const char* text;
        const char* standard;  // null: no entity
    };
    // The first text shows both steps of the standard form: letters become lower case and the run
    // of zero groups shrinks to "::". The address with eight full groups has nothing to shorten.
    const Case cases[] = {
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {"::1", "::1"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"fe80::1:2:3:4", "fe80::1:2:3:4"},
        {"1111:2222:3333:4444:5555:6666:7777:8888", "1111:2222:3333:4444:5555:6666:7777:8888"},
        {"2001:db8::g", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HSNMP_ENTITY entity = SnmpStrToEntity(m_session, c.text);
        if (c.standard == nullptr) {
            EXPECT_EQ(entity, SNMPAPI_FAILURE);
            EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_ENTITY_UNKNOWN);
            continue;
        }
        ASSERT_NE(entity, SNMPAPI_FAILURE);
        // The transport is not visible through the API, so the test reads it from the entity's
        // internal record.
        EXPECT_EQ(detail::findRecord<detail::EntityRecord>(entity)->transport, TransportKind::Udp);
        // The longest text here has eight groups of four digits and seven colons: 39 characters
        // and the zero.
        char text[46] = {};
        ASSERT_EQ(SnmpEntityToStr(entity, sizeof text, text), SNMPAPI_SUCCESS);
        EXPECT_STREQ(text, c.standard);
        SnmpFreeEntity(entity);
    }
    // The all-zero address is accepted as an entity; the failure comes only when its text is asked
    // for.
    const HSNMP_ENTITY none = SnmpStrToEntity(m_session, "::");
    ASSERT_NE(none, SNMPAPI_FAILURE);
    char text[46] = {};
    EXPECT_EQ(SnmpEntityToStr(none, sizeof text, text), SNMPAPI_FAILURE) << "no address, as 0.0.0.0";
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_ENTITY_UNKNOWN);
}

TEST_F(EngineTest, EntityToStrReportsTheTransportsCode)
{
    const HSNMP_ENTITY entity = SnmpStrToEntity(m_session, "192.0.2.10");
    char text[16] = {};
    EXPECT_EQ(SnmpEntityToStr(entity, 10, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_OUTPUT_TRUNCATED);
    const HSNMP_ENTITY none = SnmpStrToEntity(m_session, "0.0.0.0");
    ASSERT_NE(none, SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpEntityToStr(none, sizeof text, text), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(m_session), SNMPAPI_ENTITY_UNKNOWN);
    // Handle 99 is no session, so the error can only be read from the client with handle 0.
    EXPECT_EQ(SnmpStrToEntity(99, "10.0.0.5"), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(0), SNMPAPI_SESSION_INVALID);
}

}  // namespace
}  // namespace snmp::test
