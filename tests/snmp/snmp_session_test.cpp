// The session layer with the wait object as its window, against real peers on
// loopback: an snmpd started here, snmptrap, and a socket that never answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core_application.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "snmp/engine_test_support.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/snmp_session.h"
#include "snmp/window_messages.h"

namespace snmp {
namespace {

using test::freePort;
using test::kEnterpriseOid;
using test::kSnmpTrapOid;
using test::kSysDescr;
using test::kSysLocation;
using test::kSysObjectId;
using test::LoopbackPeer;
using test::NetSnmpAgent;
using test::NetSnmpTrapSender;
using test::readFile;
using test::useLoopbackPorts;

// Given to the snmpd that a test starts and compared with the sysDescr it returns, so a match also
// shows that the answer came from this agent.
constexpr const char* kAgentDescription = "Vexmon session agent";
// Timeouts are counted in hundredths of a second, so a comparison with a clock in milliseconds has
// to multiply by 10.
constexpr int kShortTimeout = 20;  // 200 ms
constexpr std::chrono::milliseconds kAgentStartBound{15000};
constexpr int kArrivalBoundMs = 5000;
// The trap cases are built around this number: 17 own bindings plus 3 added ones fill it exactly,
// and 21 plus 3 exceed it.
constexpr std::size_t kTrapCapacity = 20;

// A binding of another type yields a fixed text instead of ending the test, so the comparison that
// follows fails and shows what went wrong.
std::string textOf(const SnmpVarBind& binding)
{
    std::string text;
    return binding.getOctetsText(text) == kSnmpOk ? text : "(not octets)";
}

// The engine started, a wait object as the window and a target on loopback.
class SessionTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is constructed, so the application exists before m_wait
    // and before a test starts a timer.
    static void SetUpTestSuite() { vexmon::test::ensureApplication(); }

    void SetUp() override
    {
        // The version details are not wanted, hence the null pointers; what counts is that the
        // engine is up before a session is opened.
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        m_target.setAddress("127.0.0.1");
        m_target.setCommunities("public", "private");
        // The target keeps a plain pointer to the fixture's wait, which therefore has to outlive
        // requests made through this target.
        m_target.window = &m_wait;
        // Collects the texts as they change, because a text put up during a blocking request may
        // have been replaced by the time the test can look.
        QObject::connect(&m_wait, &vexmon::CWaitEvent::changed, [this] { m_texts.push_back(m_wait.text()); });
    }

    // Whether the wait showed the text of a string number since the last look.
    bool showedText(int stringNumber)
    {
        const bool showed = m_texts.contains(vexmon::loadString(stringNumber));
        // Clearing makes a call cover just the span since the previous one, so a text shown by an
        // earlier request cannot satisfy a later check.
        m_texts.clear();
        return showed;
    }
    void TearDown() override
    {
        // The session goes first, while the engine that gave it its handle is still running. The
        // default UDP settings then replace the ports a test chose, so the next test does not
        // inherit them.
        m_session.reset();
        SnmpCleanup();
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    // Kept apart from SetUp so that a fixture or test can first choose the ports and the target's
    // address.
    void openSession()
    {
        m_session = std::make_unique<SnmpSession>();
        ASSERT_EQ(m_session->open(m_target), kSnmpOk);
    }

    vexmon::CWaitEvent m_wait;
    SnmpTarget m_target;
    std::unique_ptr<SnmpSession> m_session;
    int m_errorStatus = 0;
    int m_errorIndex = 0;
    QStringList m_texts;
};

// The session was opened with m_target, and the edits to m_target below are expected to count for
// the next request without reopening. Each edit spoils one thing, so the code returned can be tied
// to its cause.
TEST_F(SessionTest, RequestsRefusedBeforeSending)
{
    SnmpTarget noWindow;
    SnmpSession unopened;
    EXPECT_EQ(unopened.open(noWindow), kSnmpObjectError);

    openSession();
    std::array<SnmpVarBind, 1> bindings;
    bindings[0].setName(kSysDescr);
    EXPECT_EQ(m_session->get(std::span<SnmpVarBind>(), m_errorStatus, m_errorIndex), kSnmpInvalidParameter);

    m_target.setAddress("");
    EXPECT_EQ(m_session->get(bindings, m_errorStatus, m_errorIndex), kSnmpInvalidParameter);
    // The good address is put back so that the next refusal can come from the community alone.
    m_target.setAddress("127.0.0.1");

    // The first community is the one for reading, and getNext needs it. An empty one leaves the
    // session without a context, and lastResult() gives the engine's own code behind
    // kSnmpContextError.
    m_target.setCommunities("", "private");
    EXPECT_EQ(m_session->getNext(bindings, m_errorStatus, m_errorIndex), kSnmpContextError);
    EXPECT_FALSE(m_session->hasContext());
    EXPECT_EQ(m_session->lastResult(), SNMPAPI_CONTEXT_INVALID);

    EXPECT_EQ(m_session->timeout(), SnmpSession::kDefaultTimeout);
    EXPECT_EQ(m_session->retries(), SnmpSession::kDefaultRetries);
    EXPECT_TRUE(m_session->setRetransmitMode(0));
    // A refused mode must leave the earlier one in force, which is why the mode is read back as 0
    // at the end.
    EXPECT_FALSE(m_session->setRetransmitMode(1));
    EXPECT_EQ(m_session->lastResult(), SNMPAPI_MODE_INVALID);
    EXPECT_EQ(m_session->retransmitMode(), 0u);
}

// A loopback socket that receives requests and never answers.
class SilentPeerTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(m_peer.bound());
        // The peer socket is already bound when SetUp runs, so its port can be set as the request
        // port before the session opens.
        useLoopbackPorts(m_peer.port(), freePort());
        openSession();
        m_session->setTimeout(kShortTimeout);
        m_bindings[0].setName(kSysDescr);
    }

    // Counting also empties the socket, so a call returns the datagrams that came since the
    // previous call and the cases of a loop do not add up.
    int datagramsReceived() const { return m_peer.discardWaiting(); }

    LoopbackPeer m_peer;
    std::array<SnmpVarBind, 1> m_bindings;
};

// With 2 retries and a timeout of 20 the request goes out three times and takes at least (2 + 1) *
// 20 * 10 = 600 ms. With 0 retries it goes out once and takes at least 200 ms.
TEST_F(SilentPeerTest, UnansweredRequestIsSentRetriesPlusOneTimes)
{
    struct RetryCase {
        int retries;
        int sent;
    };
    constexpr RetryCase kCases[] = {{2, 3}, {0, 1}};
    for (const RetryCase& row : kCases) {
        SCOPED_TRACE(row.retries);
        m_session->setRetries(row.retries);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(m_session->get(m_bindings, m_errorStatus, m_errorIndex), kSnmpTimedOut);
        // There is a lower bound and no upper one, so a slow machine cannot fail the test.
        EXPECT_GE(clock.elapsed(), (row.retries + 1) * kShortTimeout * 10);
        EXPECT_EQ(datagramsReceived(), row.sent);
        EXPECT_TRUE(showedText(SnmpSession::kReadingServerText));
    }
    EXPECT_EQ(m_bindings[0].syntax(), SNMP_SYNTAX_NULL) << "a failed request leaves the bindings";
}

TEST_F(SilentPeerTest, CancelThroughTheWaitEndsTheRequest)
{
    m_session->setTimeout(100);  // 1 s per attempt, much longer than the cancel takes
    // set() blocks this thread, so the timer can fire only because the session handles events
    // while it waits for the answer.
    QTimer::singleShot(50, &m_wait, &vexmon::CWaitEvent::cancel);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(m_session->set(m_bindings, m_errorStatus, m_errorIndex), kSnmpCancelled);
    // Less than one attempt's timeout, which shows that the cancel ended the wait and not the
    // expiry of the first attempt.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(datagramsReceived(), 1) << "a cancelled request is not sent again";
}

// What the session makes of an answer, by the PDU type, error status and bindings
// a scripted peer puts into it.
struct AnswerCase {
    const char* name;
    std::uint8_t type;
    int errorStatus;
    // The test asks with one binding, so any other number in an answer is a mismatch.
    int bindingCount;
    int result;
    int reportedStatus;  // -1: left as it was
};

// A loopback peer that answers each request with a prepared message.
class ScriptedPeerTest : public SessionTest {
protected:
    // No case puts this value into a message, so finding it afterwards shows that the session did
    // not write the variable.
    static constexpr int kUntouched = -1;

    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(m_peer.bound());
        useLoopbackPorts(m_peer.port(), freePort());
        openSession();
        // The peer thread takes one datagram per case. A repeated request would stay in the socket
        // and be taken for the request of the next case.
        m_session->setRetries(0);
    }

    // A message of the case's PDU: request id 7, error index 1 beside a non-zero status.
    static test::Bytes answer(const AnswerCase& c)
    {
        return test::message(test::requestPdu(c.type, 7, test::numberedBindings(c.bindingCount), c.errorStatus,
                                              c.errorStatus == 0 ? 0 : 1));
    }

    LoopbackPeer m_peer;
};

// The GET row decides the order: it carries status 2, which would give kSnmpNoSuchName if the
// status were looked at first, yet kSnmpWrongPduType is expected and the status stays unreported.
// Status 9 has no code of its own and comes back as the result unchanged.
TEST_F(ScriptedPeerTest, AnAnswerIsCheckedForItsTypeBeforeItsErrorStatus)
{
    const AnswerCase kCases[] = {
        {"genErr", SNMP_PDU_RESPONSE, 5, 1, kSnmpGenErr, 5},
        {"a status beyond SNMPv1's", SNMP_PDU_RESPONSE, 9, 1, 9, 9},
        {"not a response, with a status", SNMP_PDU_GET, 2, 1, kSnmpWrongPduType, kUntouched},
        {"one binding too many", SNMP_PDU_RESPONSE, 0, 2, kSnmpCountMismatch, kUntouched},
        {"the answer", SNMP_PDU_RESPONSE, 0, 1, kSnmpOk, kUntouched},
    };
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::array<SnmpVarBind, 1> bindings;
        bindings[0].setName(kSysDescr);
        m_errorStatus = m_errorIndex = kUntouched;
        // get() blocks until it is answered, so the peer has to answer from another thread.
        // Capturing the row by reference holds because the thread is joined before the loop moves
        // on. If nothing arrives, the peer sends nothing and get() is left to time out.
        std::thread peer([this, &c] {
            std::uint16_t sender = 0;
            if (!m_peer.receive(sender).empty()) m_peer.sendTo(sender, answer(c));
        });
        const int result = m_session->get(bindings, m_errorStatus, m_errorIndex);
        // A std::thread destroyed while still joinable ends the program, so the join comes before
        // the end of the loop body.
        peer.join();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m_errorStatus, c.reportedStatus);
        EXPECT_EQ(m_errorIndex, c.reportedStatus == kUntouched ? kUntouched : 1);
        if (c.result == kSnmpOk) {
            smiINT value = 0;
            EXPECT_EQ(bindings[0].getInteger(value), kSnmpOk);
            // The first numbered binding carries the value 1, which shows that the answer was
            // copied over the null value sent.
            EXPECT_EQ(value, 1);
        } else {
            EXPECT_EQ(bindings[0].syntax(), SNMP_SYNTAX_NULL) << "a refused answer leaves the bindings";
        }
    }
}

// The reverse of the order used for answers. Neither message is a trap, so both have the wrong
// type, but the one with status 2 must be reported as kSnmpNoSuchName and only the one without a
// status as a wrong type.
TEST_F(ScriptedPeerTest, ANotificationIsCheckedForItsErrorStatusBeforeItsType)
{
    const std::uint16_t trapPort = freePort();
    // SetUp picked a trap port without keeping its number. A known one is set here, before
    // registerTraps, so that the peer can send to it.
    useLoopbackPorts(m_peer.port(), trapPort);
    const SnmpEntityRef self(m_session->handle(), "127.0.0.1");
    ASSERT_TRUE(self.made());
    ASSERT_EQ(m_session->registerTraps(1, self.get()), kSnmpOk);

    const AnswerCase kCases[] = {
        {"a response with a status", SNMP_PDU_RESPONSE, 2, 1, kSnmpNoSuchName, 2},
        {"a response without", SNMP_PDU_RESPONSE, 0, 1, kSnmpWrongPduType, kUntouched},
    };
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        m_errorStatus = m_errorIndex = kUntouched;
        ASSERT_TRUE(m_peer.sendTo(trapPort, answer(c)));
        // The wait returns the number of the message that arrived, so receiving starts only once
        // the session has announced something.
        ASSERT_EQ(m_wait.PumpMessages(snmp::kSessionMessage, kArrivalBoundMs), snmp::kSessionMessage);
        std::array<SnmpVarBind, kTrapCapacity> bindings;
        std::size_t count = 0;
        SnmpNotificationSource from;
        EXPECT_EQ(m_session->receiveNotification(bindings, count, from, m_errorStatus, m_errorIndex), c.result);
        EXPECT_EQ(m_errorStatus, c.reportedStatus);
        // A refused PDU hands over no bindings, although the sender's address and community are
        // filled in.
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(from.address, "127.0.0.1") << "the sender is known before the PDU is judged";
        EXPECT_EQ(from.community, "public");
    }
    EXPECT_EQ(m_session->registerTraps(0), kSnmpOk);
}

// An snmpd of the test's own; the session asks it until it answers.
class AgentSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        if (!NetSnmpAgent::available()) GTEST_SKIP() << NetSnmpAgent::kMissing;
        SessionTest::SetUp();
        m_agent = std::make_unique<NetSnmpAgent>(kAgentDescription);
        useLoopbackPorts(m_agent->port(), freePort());
        ASSERT_TRUE(m_agent->started());
        openSession();
        m_session->setTimeout(kShortTimeout);
        m_session->setRetries(0);
        // The agent needs time to start, so it is probed with short single attempts until one
        // succeeds or the bound of 15 s runs out. The defaults are restored afterwards, so the
        // tests themselves run with normal timeouts.
        ASSERT_TRUE(m_agent->awaitAnswer(kAgentStartBound,
                                         [this] {
                                             std::array<SnmpVarBind, 1> probe;
                                             probe[0].setName(kSysDescr);
                                             return m_session->get(probe, m_errorStatus, m_errorIndex) == kSnmpOk;
                                         }))
            << "snmpd did not answer within the bound:\n"
            << readFile(m_agent->log());
        m_session->setTimeout(SnmpSession::kDefaultTimeout);
        m_session->setRetries(SnmpSession::kDefaultRetries);
    }
    void TearDown() override
    {
        m_agent.reset();
        SessionTest::TearDown();
    }

    std::unique_ptr<NetSnmpAgent> m_agent;
};

// The request side takes an IPv6 address: an snmpd on udp6:[::1] answers.
TEST_F(SessionTest, RequestsGoToAnIpv6Agent)
{
    if (!NetSnmpAgent::available()) GTEST_SKIP() << NetSnmpAgent::kMissing;
    if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << test::kNoIpv6;
    NetSnmpAgent agent(kAgentDescription, true);
    ASSERT_TRUE(agent.started());
    useLoopbackPorts(agent.port(), freePort());
    // The address must be in place before the session opens, and the agent must listen on IPv6, so
    // this test builds its own agent instead of using AgentSessionTest.
    m_target.setAddress("::1");
    openSession();
    m_session->setTimeout(kShortTimeout);
    m_session->setRetries(0);
    std::array<SnmpVarBind, 1> bindings;
    ASSERT_TRUE(agent.awaitAnswer(kAgentStartBound,
                                  [&] {
                                      // The binding outlives the probe: the attempt that succeeds
                                      // leaves the answer in it, and that answer is checked after
                                      // the wait.
                                      bindings[0].setName(kSysDescr);
                                      return m_session->get(bindings, m_errorStatus, m_errorIndex) == kSnmpOk;
                                  }))
        << "snmpd did not answer over IPv6 within the bound:\n"
        << readFile(agent.log());
    EXPECT_EQ(textOf(bindings[0]), kAgentDescription);
}

TEST_F(AgentSessionTest, GetAndGetNextFillTheBindings)
{
    std::array<SnmpVarBind, 2> bindings;
    bindings[0].setName(kSysDescr);
    bindings[1].setName(kSysObjectId);
    ASSERT_EQ(m_session->get(bindings, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_EQ(textOf(bindings[0]), kAgentDescription);
    EXPECT_EQ(bindings[1].syntax(), SNMP_SYNTAX_OID);
    SnmpOid objectId;
    EXPECT_EQ(bindings[1].getOid(objectId), kSnmpOk);
    EXPECT_FALSE(objectId.empty());

    std::array<SnmpVarBind, 1> next;
    // This names the object without its instance, so the next name in order is the instance
    // itself, sysDescr.0.
    next[0].setName("1.3.6.1.2.1.1.1");
    ASSERT_EQ(m_session->getNext(next, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_EQ(next[0].name().toString(), kSysDescr);
    EXPECT_EQ(textOf(next[0]), kAgentDescription);
    // The previous answer replaced the name in the binding, so passing the same binding again asks
    // for what follows sysDescr.0.
    ASSERT_EQ(m_session->getNext(next, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_EQ(next[0].name().toString(), kSysObjectId) << "the answer's name walks on";

    // sysUpTime arrives as TimeTicks and keeps that syntax.
    next[0].setName("1.3.6.1.2.1.1.3");
    ASSERT_EQ(m_session->getNext(next, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_EQ(next[0].syntax(), SNMP_SYNTAX_TIMETICKS);
    // The value depends on how long the agent has run, so only the success of the conversion is
    // checked.
    smiUINT32 ticks = 0;
    EXPECT_EQ(next[0].getUnsigned(ticks), kSnmpOk);
}

TEST_F(AgentSessionTest, SetIsReadBackAndRefusalsMapToTheirCodes)
{
    std::array<SnmpVarBind, 1> location;
    location[0].setName(kSysLocation);
    location[0].setOctets("Rack 7, room 2");
    // Called for its side effect: it drops the texts gathered while SetUp probed the agent, so the
    // next look sees those of the set alone.
    showedText(SnmpSession::kReadingServerText);
    ASSERT_EQ(m_session->set(location, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_TRUE(showedText(SnmpSession::kUpdatingServerText)) << "the reads before kept their text up";

    // A fresh binding is used, so the text can come from nowhere but the agent.
    std::array<SnmpVarBind, 1> readBack;
    readBack[0].setName(kSysLocation);
    ASSERT_EQ(m_session->get(readBack, m_errorStatus, m_errorIndex), kSnmpOk);
    EXPECT_EQ(textOf(readBack[0]), "Rack 7, room 2");

    struct RefusalCase {
        const char* name;
        const char* oid;
        // Matters for the set row, as a get goes out with the read community.
        const char* writeCommunity;
        bool isSet;
    };
    constexpr RefusalCase kRefusals[] = {
        {"get of a missing object", "1.3.6.1.2.1.1.99.0", "private", false},
        {"set through a read-only community", kSysLocation, "public", true},
    };
    for (const RefusalCase& row : kRefusals) {
        SCOPED_TRACE(row.name);
        m_target.setCommunities("public", row.writeCommunity);
        std::array<SnmpVarBind, 1> bindings;
        bindings[0].setName(row.oid);
        // A marker value: if it is still 5 after the refusal, the session left the caller's
        // bindings alone.
        bindings[0].setInteger(5);
        m_errorStatus = m_errorIndex = 0;
        const int result = row.isSet ? m_session->set(bindings, m_errorStatus, m_errorIndex)
                                     : m_session->get(bindings, m_errorStatus, m_errorIndex);
        EXPECT_EQ(result, kSnmpNoSuchName);
        EXPECT_EQ(m_errorStatus, 2);
        // Error indexes count from 1, so this points at the first and only binding.
        EXPECT_EQ(m_errorIndex, 1);
        EXPECT_EQ(bindings[0].name().toString(), row.oid) << "the bindings were changed";
        smiINT value = 0;
        EXPECT_EQ(bindings[0].getInteger(value), kSnmpOk);
        EXPECT_EQ(value, 5);
    }
}

// Traps from snmptrap through receive notification, the wait object as window.
class TrapSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        if (!m_snmptrap.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        SessionTest::SetUp();
        m_trapPort = freePort();
        // This fixture sends no requests, so the first port is just an unused one; the trap port
        // is kept for snmptrap and has to be set before traps are registered.
        useLoopbackPorts(freePort(), m_trapPort);
        openSession();
        const SnmpEntityRef self(m_session->handle(), "127.0.0.1");
        ASSERT_TRUE(self.made());
        ASSERT_EQ(m_session->registerTraps(1, self.get()), kSnmpOk);
    }
    void TearDown() override
    {
        // The session is missing when SetUp skipped the test, and then there is no registration to
        // withdraw.
        if (m_session) {
            EXPECT_EQ(m_session->registerTraps(0), kSnmpOk);
        }
        SessionTest::TearDown();
    }

    // A v1 enterprise-specific trap 12 with `count` INTEGER bindings .1.i = i.
    void sendTrap(int count)
    {
        // In order: the enterprise, the agent address, generic type 6 for enterprise-specific,
        // specific type 12 and the uptime in ticks.
        std::vector<std::string> arguments{kEnterpriseOid, "127.0.0.1", "6", "12", "4242"};
        for (int i = 1; i <= count; ++i) {
            // snmptrap takes three arguments per binding: the name, the type letter, here i for
            // INTEGER, and the value.
            arguments.insert(arguments.end(),
                             {std::string(kEnterpriseOid) + ".1." + std::to_string(i), "i", std::to_string(i)});
        }
        ASSERT_EQ(m_snmptrap.send(m_trapPort, "1", arguments), 0) << m_snmptrap.log();
    }

    NetSnmpTrapSender m_snmptrap;
    std::uint16_t m_trapPort = 0;
};

// Two own bindings give 2 + 3 = 5, 17 give 20 and just fit, and 21 give 24, which is over the
// capacity: the trap is then refused whole, with a count of 0, not cut to 20.
TEST_F(TrapSessionTest, TrapsAreReceivedUpToTheCapacity)
{
    struct TrapCase {
        int ownBindings;
        int result;
        std::size_t count;  // bindings copied
    };
    // The converted form adds sysUpTime.0, snmpTrapOID.0 and snmpTrapEnterprise.0.
    constexpr TrapCase kCases[] = {{2, kSnmpOk, 5}, {17, kSnmpOk, 20}, {21, kSnmpTooManyBindings, 0}};
    for (const TrapCase& row : kCases) {
        SCOPED_TRACE(row.ownBindings);
        sendTrap(row.ownBindings);
        ASSERT_EQ(m_wait.PumpMessages(snmp::kSessionMessage, kArrivalBoundMs), snmp::kSessionMessage);
        std::array<SnmpVarBind, kTrapCapacity> bindings;
        std::size_t count = 0;
        SnmpNotificationSource from;
        EXPECT_EQ(m_session->receiveNotification(bindings, count, from, m_errorStatus, m_errorIndex), row.result);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(from.address, "127.0.0.1");
        EXPECT_EQ(from.community, "public");
        // A refused trap has no bindings to look at, but its source was still checked above.
        if (row.result != kSnmpOk) continue;
        EXPECT_EQ(bindings[1].name().toString(), kSnmpTrapOid);
        SnmpOid trapOid;
        ASSERT_EQ(bindings[1].getOid(trapOid), kSnmpOk);
        // The converted trap OID is the enterprise followed by 0 and the specific type, here 12.
        EXPECT_EQ(trapOid.toString(), std::string(kEnterpriseOid) + ".0.12");
        smiINT last = 0;
        // The added enterprise binding comes last, so the last own one is second from the end.
        // With 2 own bindings the count is 5, and index 3 holds the value 2.
        EXPECT_EQ(bindings[count - 2].getInteger(last), kSnmpOk);
        EXPECT_EQ(last, row.ownBindings);
    }
    std::array<SnmpVarBind, 1> none;
    std::size_t count = 0;
    SnmpNotificationSource from;
    // The last trap sent was the refused one, so this also shows that a refusal uses up its
    // notification instead of leaving it to be announced again.
    EXPECT_EQ(m_wait.PumpMessages(snmp::kSessionMessage, 100), vexmon::CWaitEvent::kWaitTimedOut)
        << "a message was left behind";
    // Receiving without an announced message must return at once with its own code, separate from
    // the error codes.
    EXPECT_EQ(m_session->receiveNotification(none, count, from, m_errorStatus, m_errorIndex),
              SnmpSession::kNothingReceived);
}

}  // namespace
}  // namespace snmp
