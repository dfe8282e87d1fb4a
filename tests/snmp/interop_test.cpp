// The engine against real peers on loopback: Net-SNMP's snmptrap sends traps
// to our listener, and an snmpd started here answers our requests.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "snmp/net_snmp_peers.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"

namespace {

using namespace snmp::test;
using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr smiUINT32 kSessionMessage = 0xA01;
constexpr auto kArrivalBound = 5s;
// Spent in full whenever a test shows that nothing more arrives, so it adds directly to the run
// time.
constexpr auto kQuietBound = 200ms;
// The agent needs a moment to start; it is asked until it answers, this long at most.
constexpr auto kAgentStartBound = 15s;
// Limits the wait for the answer to a single try, while kAgentStartBound limits the tries
// together.
constexpr auto kAgentRetryInterval = 200ms;
constexpr const char* kAgentDescription = "Vexmon interoperability agent";
constexpr smiINT kNoSuchName = 2;  // SNMPv1 error status

constexpr const char* kSysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr const char* kSnmpTrapEnterprise = "1.3.6.1.6.3.1.1.4.3.0";

// An engine handle released when it goes out of scope.
template <SNMPAPI_STATUS (*Free)(smiUINT32)>
class Owned {
public:
    Owned() = default;
    explicit Owned(smiUINT32 handle) : m_handle(handle) {}
    // The source is left with 0, so its destructor frees nothing and the handle is released once.
    // Vectors of handles rely on this when they grow.
    Owned(Owned&& other) noexcept : m_handle(std::exchange(other.m_handle, 0)) {}
    // Assignment is ruled out, as it would have to release the handle already held. Copying is
    // ruled out too, since declaring a move constructor removes the implicit copy.
    Owned& operator=(Owned&&) = delete;
    ~Owned()
    {
        if (m_handle != 0) Free(m_handle);
    }
    smiUINT32 get() const { return m_handle; }
    // Lets an engine call write the handle in place. Whatever was held before is overwritten
    // without being freed, so use it on an empty object.
    smiUINT32* out() { return &m_handle; }

private:
    smiUINT32 m_handle = 0;
};
using OwnedEntity = Owned<SnmpFreeEntity>;
using OwnedContext = Owned<SnmpFreeContext>;
using OwnedPdu = Owned<SnmpFreePdu>;
using OwnedVbl = Owned<SnmpFreeVbl>;

// One binding as plain values: numbers in decimal, addresses and OIDs dotted,
// octets as they are.
struct Binding {
    std::string name;
    smiUINT32 syntax = 0;
    std::string text;
};

std::string oidText(const smiOID& oid)
{
    std::string text;
    for (smiUINT32 i = 0; i < oid.len; ++i) text += (i == 0 ? "" : ".") + std::to_string(oid.ptr[i]);
    return text;
}

std::string valueText(const smiVALUE& value)
{
    // Syntaxes not listed, such as NULL, give an empty text; a test tells them apart by the syntax
    // kept in Binding.
    switch (value.syntax) {
    case SNMP_SYNTAX_INT: return std::to_string(value.value.sNumber);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: return std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_OID: return oidText(value.value.oid);
    case SNMP_SYNTAX_IPADDR: {
        std::string text;
        for (smiUINT32 i = 0; i < value.value.string.len; ++i) {
            text += (i == 0 ? "" : ".") + std::to_string(value.value.string.ptr[i]);
        }
        return text;
    }
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
        // The length is passed along, so octets of value 0 stay in the text and do not end it.
        return std::string(reinterpret_cast<const char*>(value.value.string.ptr), value.value.string.len);
    default: return {};
    }
}

void freeValue(smiVALUE& value)
{
    // Hands over the union member that matches the syntax; every syntax other than an OID goes
    // through the string member.
    if (value.syntax == SNMP_SYNTAX_OID) {
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &value.value.oid);
    } else {
        SnmpFreeDescriptor(value.syntax, &value.value.string);
    }
}

// Copies each binding into plain strings and gives the engine's descriptors back at once, so the
// result stays usable after the VBL is freed.
std::vector<Binding> readBindings(HSNMP_VBL vbl)
{
    std::vector<Binding> bindings;
    const smiUINT32 count = SnmpCountVbl(vbl);
    for (smiUINT32 index = 1; index <= count; ++index) {
        smiOID name{};
        smiVALUE value{};
        if (SnmpGetVb(vbl, index, &name, &value) == SNMPAPI_FAILURE) {
            ADD_FAILURE() << "SnmpGetVb " << index << " failed with " << SnmpGetLastError(0);
            // Stopping leaves the list shorter than the count, so a caller's check of the size
            // fails as well.
            break;
        }
        bindings.push_back({oidText(name), value.syntax, valueText(value)});
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        freeValue(value);
    }
    return bindings;
}

// Everything one SnmpRecvMsg handed out.
struct Received {
    // The handles start at 0 and are released with the object. Take a new object for each receive,
    // because the receive writes over the handles without freeing them.
    OwnedEntity source;
    OwnedEntity destination;
    OwnedContext context;
    OwnedPdu pdu;
    OwnedVbl vbl;
    smiINT type = 0;
    smiINT32 requestId = 0;
    smiINT errorStatus = 0;
    smiINT errorIndex = 0;
};

// Free handle slots of the table, counted by taking them all and giving them back.
int freeHandleSlots(HSNMP_SESSION session)
{
    // The loop ends when the engine has no slot left to give. The size is read before the vector
    // is destroyed, and destroying it returns every handle taken, so the count does not change
    // what the next call finds.
    std::vector<OwnedEntity> taken;
    for (;;) {
        const HSNMP_ENTITY entity = SnmpStrToEntity(session, "127.0.0.1");
        if (entity == SNMPAPI_FAILURE) break;
        taken.emplace_back(entity);
    }
    return static_cast<int>(taken.size());
}

// The engine started, one session on a poll target, and the UDP ports of the test.
class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        m_session = SnmpOpen(&m_target, kSessionMessage);
        ASSERT_NE(m_session, SNMPAPI_FAILURE);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed or skipped the test, so there may be no
        // session to close.
        if (m_session != 0) SnmpClose(m_session);
        SnmpCleanup();
        // Puts the default settings back, so that the ports picked for one test do not carry over
        // into the next.
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    // Waits for the session's next message and receives one datagram. Returns
    // SNMPAPI_SUCCESS or the receive's code, 0 when no message came.
    smiUINT32 receive(Received& received, std::chrono::milliseconds bound = kArrivalBound)
    {
        // One notice is consumed for one receive. Calling SnmpRecvMsg without waiting first would
        // leave a notice behind, and the next call would take it for a new datagram.
        const auto message = m_target.waitMessage(bound);
        if (!message) return 0;
        EXPECT_EQ(message->message, kSessionMessage);
        if (SnmpRecvMsg(m_session, received.source.out(), received.destination.out(), received.context.out(),
                        received.pdu.out()) == SNMPAPI_FAILURE) {
            // The code is fetched right after the failure, before another engine call can replace
            // it. The PDU is not unpacked, so type and requestId keep their zeros.
            return SnmpGetLastError(m_session);
        }
        // Unpacks the PDU into plain fields and a VBL handle, which is owned by the result and
        // released apart from the PDU.
        EXPECT_NE(SnmpGetPduData(received.pdu.get(), &received.type, &received.requestId, &received.errorStatus,
                                 &received.errorIndex, received.vbl.out()),
                  SNMPAPI_FAILURE);
        return SNMPAPI_SUCCESS;
    }

    // Sends one request with one binding to the agent; its request id, or 0.
    smiINT32 sendRequest(smiINT type, const std::string& community, const char* oidText,
                         const smiVALUE& value = smiVALUE{SNMP_SYNTAX_NULL, {}})
    {
        smiOID oid{};
        if (SnmpStrToOid(oidText, &oid) == SNMPAPI_FAILURE) return 0;
        const OwnedVbl vbl(SnmpCreateVbl(m_session, &oid, &value));
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
        // smiOCTETS has a pointer to mutable octets, hence the cast. It points into the caller's
        // string, which must stay alive until the context is made.
        smiOCTETS octets{static_cast<smiUINT32>(community.size()),
                         reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
        const OwnedContext context(SnmpStrToContext(m_session, &octets));
        // No port is named here. The agent's port comes from the UDP settings, which the fixture
        // must have set before the first request.
        const OwnedEntity agent(SnmpStrToEntity(m_session, "127.0.0.1"));
        const OwnedPdu pdu(SnmpCreatePdu(m_session, type, 0, 0, 0, vbl.get()));
        // The four handles are checked together; those that were created are released by their
        // owners on this early return.
        if (vbl.get() == 0 || context.get() == 0 || agent.get() == 0 || pdu.get() == 0) return 0;
        const SNMPAPI_STATUS sent = SnmpSendMsg(m_session, 0, agent.get(), context.get(), pdu.get());
        // The PDU was created with request id 0. The id to wait for is what the send returns, and
        // awaitResponse compares it with the id in the answer.
        return sent == SNMPAPI_FAILURE ? 0 : static_cast<smiINT32>(sent);
    }

    // The response to one request; answers to earlier requests are passed over.
    std::unique_ptr<Received> awaitResponse(smiINT32 requestId, std::chrono::milliseconds bound = kArrivalBound)
    {
        using Clock = std::chrono::steady_clock;
        // The bound covers the whole wait and not each message: if a late answer to another
        // request arrives after 1200 ms of 5000, the next wait gets the remaining 3800 ms.
        const Clock::time_point deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            // A new object each time round, so the handles of a message that is passed over are
            // released before the next receive fills its own.
            auto response = std::make_unique<Received>();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (receive(*response, left) == SNMPAPI_SUCCESS && response->requestId == requestId) return response;
        }
        return nullptr;
    }

    static std::string communityOf(const Received& received)
    {
        smiOCTETS community{};
        // The marker text makes a failed conversion show up in the caller's comparison, next to
        // the community it expected.
        if (SnmpContextToStr(received.context.get(), &community) == SNMPAPI_FAILURE) return "(none)";
        std::string text(reinterpret_cast<const char*>(community.ptr), community.len);
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
        return text;
    }

    static std::string senderOf(const Received& received)
    {
        char text[34] = {};
        return SnmpEntityToStr(received.source.get(), sizeof text, text) == SNMPAPI_FAILURE ? "(none)" : text;
    }

    snmp::PollNotificationTarget m_target;
    HSNMP_SESSION m_session = 0;
};

// ---- Traps from snmptrap -------------------------------------------------

struct TrapBinding {
    const char* oid;
    const char* type;      // snmptrap's type letter
    const char* value;     // as given to snmptrap
    smiUINT32 syntax;      // as it must arrive
    // A std::string and not a C string, because the hex case starts with a zero octet, which would
    // end a C string at once.
    std::string readBack;  // valueText of what arrives
};

struct TrapCase {
    const char* name;
    const char* generic;
    const char* specific;
    // Used twice: as an argument to snmptrap and as the text expected from the sysUpTime.0
    // binding.
    const char* upTime;
    std::vector<TrapBinding> bindings;
    const char* trapOid;  // snmpTrapOID.0 after conversion
};

// The expected trap OIDs follow the SNMPv1 to SNMPv2 conversion. Generic 6 gives the enterprise,
// then 0, then the specific number, here 12. Generic 0 to 5 give 1.3.6.1.6.3.1.1.5 followed by the
// number plus 1, so linkDown, which is 2, ends in 3. The last case pins the result for generic 9,
// outside both rules: the OID ends in 0.
const std::vector<TrapCase> kTrapCases{
    {"enterprise-specific with every syntax",
     "6",
     "12",
     "4242",
     {
         {"1.3.6.1.4.1.32473.1.1", "i", "-5", SNMP_SYNTAX_INT, "-5"},
         {"1.3.6.1.4.1.32473.1.2", "u", "4000000000", SNMP_SYNTAX_GAUGE32, "4000000000"},
         {"1.3.6.1.4.1.32473.1.3", "t", "123456", SNMP_SYNTAX_TIMETICKS, "123456"},
         {"1.3.6.1.4.1.32473.1.4", "a", "10.1.2.3", SNMP_SYNTAX_IPADDR, "10.1.2.3"},
         {"1.3.6.1.4.1.32473.1.5", "o", "1.3.6.1.4.1.32473.99.7", SNMP_SYNTAX_OID, "1.3.6.1.4.1.32473.99.7"},
         {"1.3.6.1.4.1.32473.1.6", "s", "Printer jam, tray 2", SNMP_SYNTAX_OCTETS, "Printer jam, tray 2"},
         {"1.3.6.1.4.1.32473.1.7", "x", "00FF7F0A", SNMP_SYNTAX_OCTETS, "\x00\xFF\x7F\x0A"s},
     },
     "1.3.6.1.4.1.32473.0.12"},
    {"linkDown", "2", "0", "99", {{"1.3.6.1.2.1.2.2.1.1.3", "i", "3", SNMP_SYNTAX_INT, "3"}}, "1.3.6.1.6.3.1.1.5.3"},
    {"coldStart without bindings", "0", "0", "0", {}, "1.3.6.1.6.3.1.1.5.1"},
    {"generic out of range", "9", "0", "1", {}, "1.3.6.1.6.3.1.1.5.0"},
};

class SnmptrapInteropTest : public InteropTest {
protected:
    void SetUp() override
    {
        // The skip returns before the engine is started; TearDown then finds a session of 0.
        if (!m_snmptrap.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        InteropTest::SetUp();
        m_trapPort = freePort();
        // The ports are set before SnmpRegister asks for traps, so that the listener is on the
        // port that sendTrap aims at.
        useLoopbackPorts(freePort(), m_trapPort);
        const OwnedEntity self(SnmpStrToEntity(m_session, "127.0.0.1"));
        // The zeros and the null name leave the registration open to any sender, community and
        // trap; the final 1 turns it on.
        ASSERT_EQ(SnmpRegister(m_session, self.get(), 0, 0, nullptr, 1), SNMPAPI_SUCCESS);
    }

    // Runs snmptrap of the given SNMP version to our listener.
    void sendTrap(const char* version, const std::vector<std::string>& trapArguments)
    {
        ASSERT_EQ(m_snmptrap.send(m_trapPort, version, trapArguments), 0) << m_snmptrap.log();
    }

    NetSnmpTrapSender m_snmptrap;
    std::uint16_t m_trapPort = 0;
};

// Sends each case as a real SNMPv1 trap and checks that the engine hands it out as an SNMPv2 trap:
// uptime and trap OID come first, then the bindings as sent, then the enterprise.
TEST_F(SnmptrapInteropTest, V1TrapsReadBackInSnmpV2Form)
{
    for (const TrapCase& trap : kTrapCases) {
        SCOPED_TRACE(trap.name);
        std::vector<std::string> arguments{kEnterpriseOid, "127.0.0.1", trap.generic, trap.specific, trap.upTime};
        for (const TrapBinding& binding : trap.bindings) {
            arguments.insert(arguments.end(), {binding.oid, binding.type, binding.value});
        }
        sendTrap("1", arguments);

        Received received;
        ASSERT_EQ(receive(received), SNMPAPI_SUCCESS);
        EXPECT_EQ(received.type, SNMP_PDU_TRAP);
        // An SNMPv1 trap carries no request id, so the engine supplies one; the test expects 1 for
        // every case.
        EXPECT_EQ(received.requestId, 1);
        EXPECT_EQ(communityOf(received), "public");
        EXPECT_EQ(senderOf(received), "127.0.0.1");

        const std::vector<Binding> bindings = readBindings(received.vbl.get());
        // Three bindings are added by the conversion: the case with seven bindings comes back with
        // ten, coldStart with three. The size is asserted fatally because the indexing below
        // depends on it.
        ASSERT_EQ(bindings.size(), trap.bindings.size() + 3);
        EXPECT_EQ(bindings[0].name, kSysUpTime);
        EXPECT_EQ(bindings[0].syntax, SNMP_SYNTAX_TIMETICKS);
        EXPECT_EQ(bindings[0].text, trap.upTime);
        EXPECT_EQ(bindings[1].name, kSnmpTrapOid);
        EXPECT_EQ(bindings[1].syntax, SNMP_SYNTAX_OID);
        EXPECT_EQ(bindings[1].text, trap.trapOid);
        for (std::size_t i = 0; i < trap.bindings.size(); ++i) {
            SCOPED_TRACE(trap.bindings[i].oid);
            // The first two places hold the uptime and the trap OID, so sent binding i is found at
            // i + 2.
            const Binding& got = bindings[i + 2];
            EXPECT_EQ(got.name, trap.bindings[i].oid);
            EXPECT_EQ(got.syntax, trap.bindings[i].syntax);
            EXPECT_EQ(got.text, trap.bindings[i].readBack);
        }
        EXPECT_EQ(bindings.back().name, kSnmpTrapEnterprise);
        EXPECT_EQ(bindings.back().syntax, SNMP_SYNTAX_OID);
        EXPECT_EQ(bindings.back().text, kEnterpriseOid);
    }
}

TEST_F(SnmptrapInteropTest, V2cTrapIsRefusedUnlessAcceptedAndLeavesNothingBehind)
{
    // Counted before the trap is sent, so that the same count after the refused receive shows that
    // no slot stayed taken.
    const int freeSlots = freeHandleSlots(m_session);
    sendTrap("2c", {"", "1.3.6.1.4.1.32473.0.1", "1.3.6.1.4.1.32473.1.1", "i", "7"});

    Received refused;
    EXPECT_EQ(receive(refused), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_EQ(refused.source.get(), 0u);
    EXPECT_EQ(refused.destination.get(), 0u);
    EXPECT_EQ(refused.context.get(), 0u);
    EXPECT_EQ(refused.pdu.get(), 0u);
    EXPECT_EQ(freeHandleSlots(m_session), freeSlots) << "the refused receive kept a handle";

    // The session refused it, not the decoder: the same octets decode (a stored
    // SNMPv2c event is read back whatever the session takes).
    std::array<smiBYTE, SNMP_MAX_MESSAGE> octets{};
    smiUINT32 length = 0;
    ASSERT_NE(SnmpGetRecvBuffer(octets.data(), &length), SNMPAPI_FAILURE);
    ASSERT_GT(length, 0u);
    const smiOCTETS message{length, octets.data()};
    {
        OwnedContext context;
        OwnedPdu pdu;
        // Success is the number of octets decoded, so equality with length also shows that the
        // whole datagram was one message. The inner block releases context and PDU before the
        // quiet wait.
        EXPECT_EQ(SnmpDecodeMsg(m_session, nullptr, nullptr, context.out(), pdu.out(), &message), length);
        smiINT type = 0;
        HSNMP_VBL vbl = 0;
        ASSERT_EQ(SnmpGetPduData(pdu.get(), &type, nullptr, nullptr, nullptr, &vbl), SNMPAPI_SUCCESS);
        EXPECT_EQ(type, SNMP_PDU_TRAP);
        // The uptime and the trap OID travel as bindings in SNMPv2c, so the single one given to
        // snmptrap makes three.
        EXPECT_EQ(SnmpCountVbl(vbl), 3);
        SnmpFreeVbl(vbl);
    }

    EXPECT_FALSE(m_target.waitMessage(kQuietBound)) << "the refused datagram was not consumed";
}

// ---- Requests to snmpd ---------------------------------------------------

// An snmpd of its own on a loopback high port, answering "public" read-only
// and "private" read-write. sysLocation is left out of its configuration so
// that it stays writable.
class AgentInteropTest : public InteropTest {
protected:
    void SetUp() override
    {
        if (!NetSnmpAgent::available()) GTEST_SKIP() << NetSnmpAgent::kMissing;
        InteropTest::SetUp();
        m_agent = std::make_unique<NetSnmpAgent>(kAgentDescription);
        // The agent must exist first, since its port goes into the settings that sendRequest
        // depends on. The awaitAnswer call below sends the first request.
        useLoopbackPorts(m_agent->port(), freePort());
        ASSERT_TRUE(m_agent->started());
        // Asks for sysDescr.0 until the agent answers.
        ASSERT_TRUE(m_agent->awaitAnswer(kAgentStartBound,
                                         [this] {
                                             const smiINT32 id = sendRequest(SNMP_PDU_GET, "public", kSysDescr);
                                             // A failed send counts as no answer without waiting.
                                             // An answer that comes after its try ended has an
                                             // older id, and later calls of awaitResponse pass
                                             // over it.
                                             return id != 0 && awaitResponse(id, kAgentRetryInterval) != nullptr;
                                         }))
            << "snmpd did not answer within the bound:\n"
            << readFile(log());
    }
    void TearDown() override
    {
        // The agent is stopped first, while the engine is still running. After a skipped SetUp the
        // pointer is null and the reset does nothing.
        m_agent.reset();
        InteropTest::TearDown();
    }

    fs::path log() const { return m_agent->log(); }

    std::unique_ptr<NetSnmpAgent> m_agent;
};

struct RequestCase {
    const char* name;
    smiINT type;
    const char* community;
    const char* oid;
    smiINT errorStatus;
    smiINT errorIndex;
    // Differs from the requested OID for GetNext, which answers with the name of the object it
    // found.
    const char* answerOid;
    smiUINT32 answerSyntax;
    const char* answerText;  // nullptr: not compared
};

// GetNext on 1.3.6.1.2.1.1.1, without the instance, finds sysDescr.0; from sysDescr.0 it moves on
// to the next object, whose value is the agent's own and is not compared. SNMPv1 answers a missing
// object with an error and returns the binding as it was sent, hence the same name with a NULL
// value.
constexpr RequestCase kRequestCases[] = {
    {"Get", SNMP_PDU_GET, "public", kSysDescr, 0, 0, kSysDescr, SNMP_SYNTAX_OCTETS, kAgentDescription},
    {"GetNext into the object", SNMP_PDU_GETNEXT, "public", "1.3.6.1.2.1.1.1", 0, 0, kSysDescr, SNMP_SYNTAX_OCTETS,
     kAgentDescription},
    {"GetNext to the next object", SNMP_PDU_GETNEXT, "public", kSysDescr, 0, 0, kSysObjectId, SNMP_SYNTAX_OID, nullptr},
    {"Get of a missing object", SNMP_PDU_GET, "public", "1.3.6.1.2.1.1.99.0", kNoSuchName, 1, "1.3.6.1.2.1.1.99.0",
     SNMP_SYNTAX_NULL, nullptr},
};

TEST_F(AgentInteropTest, RequestsComeBackDecoded)
{
    for (const RequestCase& request : kRequestCases) {
        SCOPED_TRACE(request.name);
        const smiINT32 id = sendRequest(request.type, request.community, request.oid);
        // A fatal check, because 0 means that nothing was sent and waiting for an answer would
        // only run into the bound.
        ASSERT_NE(id, 0) << "send failed with " << SnmpGetLastError(m_session);
        const std::unique_ptr<Received> response = awaitResponse(id);
        ASSERT_TRUE(response) << readFile(log());
        EXPECT_EQ(response->type, SNMP_PDU_RESPONSE);
        EXPECT_EQ(communityOf(*response), request.community);
        EXPECT_EQ(senderOf(*response), "127.0.0.1");
        EXPECT_EQ(response->errorStatus, request.errorStatus);
        EXPECT_EQ(response->errorIndex, request.errorIndex);
        const std::vector<Binding> bindings = readBindings(response->vbl.get());
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(bindings[0].name, request.answerOid);
        EXPECT_EQ(bindings[0].syntax, request.answerSyntax);
        if (request.answerText != nullptr) {
            EXPECT_EQ(bindings[0].text, request.answerText);
        }
    }
}

TEST_F(AgentInteropTest, SetOfAWritableValueIsReadBack)
{
    const std::string location = "Rack 7, room 2";
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_OCTETS;
    // The value points into location, which therefore has to outlive both Set requests of this
    // test.
    value.value.string = {static_cast<smiUINT32>(location.size()),
                          reinterpret_cast<smiBYTE*>(const_cast<char*>(location.data()))};
    const smiINT32 setId = sendRequest(SNMP_PDU_SET, "private", kSysLocation, value);
    ASSERT_NE(setId, 0);
    const std::unique_ptr<Received> setResponse = awaitResponse(setId);
    ASSERT_TRUE(setResponse) << readFile(log());
    EXPECT_EQ(setResponse->errorStatus, 0);

    // Read back in a request of its own and through the other community, so the check does not
    // rest on the Set response repeating what it was sent.
    const smiINT32 getId = sendRequest(SNMP_PDU_GET, "public", kSysLocation);
    const std::unique_ptr<Received> getResponse = awaitResponse(getId);
    ASSERT_TRUE(getResponse);
    const std::vector<Binding> bindings = readBindings(getResponse->vbl.get());
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].text, location);

    // Through the read-only community the agent refuses with v1's noSuchName on binding 1.
    const smiINT32 refusedId = sendRequest(SNMP_PDU_SET, "public", kSysLocation, value);
    const std::unique_ptr<Received> refused = awaitResponse(refusedId);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorStatus, kNoSuchName);
    EXPECT_EQ(refused->errorIndex, 1);
}

}  // namespace
