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
#include <vector>

#include "base/core_application.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/snmp_session.h"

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

constexpr const char* kAgentDescription = "Vexmon session agent";
constexpr int kShortTimeout = 20;             // 200 ms
constexpr std::chrono::milliseconds kAgentStartBound{15000};
constexpr int kArrivalBoundMs = 5000;
constexpr std::size_t kTrapCapacity = 20;

std::string textOf(const SnmpVarBind& binding)
{
    std::string text;
    return binding.getOctetsText(text) == kSnmpOk ? text : "(not octets)";
}

// The engine started, a wait object as the window and a target on loopback.
class SessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vexmon::testing::ensureApplication(); }

    void SetUp() override
    {
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        target_.setAddress("127.0.0.1");
        target_.setCommunities("public", "private");
        target_.window = &wait_;
        QObject::connect(&wait_, &vexmon::CWaitEvent::changed, [this] { texts_.push_back(wait_.text()); });
    }

    // Whether the wait showed the text of a string number since the last look.
    bool showedText(int stringNumber)
    {
        const bool showed = texts_.contains(vexmon::loadString(stringNumber));
        texts_.clear();
        return showed;
    }
    void TearDown() override
    {
        session_.reset();
        SnmpCleanup();
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    void openSession()
    {
        session_ = std::make_unique<SnmpSession>();
        ASSERT_EQ(session_->open(target_), kSnmpOk);
    }

    vexmon::CWaitEvent wait_;
    SnmpTarget target_;
    std::unique_ptr<SnmpSession> session_;
    int errorStatus_ = 0;
    int errorIndex_ = 0;
    QStringList texts_;
};

TEST_F(SessionTest, RequestsRefusedBeforeSending)
{
    SnmpTarget noWindow;
    SnmpSession unopened;
    EXPECT_EQ(unopened.open(noWindow), kSnmpObjectError);

    openSession();
    std::array<SnmpVarBind, 1> bindings;
    bindings[0].setName(kSysDescr);
    EXPECT_EQ(session_->get(std::span<SnmpVarBind>(), errorStatus_, errorIndex_), kSnmpInvalidParameter);

    target_.setAddress("");
    EXPECT_EQ(session_->get(bindings, errorStatus_, errorIndex_), kSnmpInvalidParameter);
    target_.setAddress("127.0.0.1");

    target_.setCommunities("", "private");
    EXPECT_EQ(session_->getNext(bindings, errorStatus_, errorIndex_), kSnmpContextError);
    EXPECT_FALSE(session_->hasContext());
    EXPECT_EQ(session_->lastResult(), SNMPAPI_CONTEXT_INVALID);

    EXPECT_EQ(session_->timeout(), SnmpSession::kDefaultTimeout);
    EXPECT_EQ(session_->retries(), SnmpSession::kDefaultRetries);
    EXPECT_TRUE(session_->setRetransmitMode(0));
    EXPECT_FALSE(session_->setRetransmitMode(1));
    EXPECT_EQ(session_->lastResult(), SNMPAPI_MODE_INVALID);
    EXPECT_EQ(session_->retransmitMode(), 0u);
}

// A loopback socket that receives requests and never answers.
class SilentPeerTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(peer_.bound());
        useLoopbackPorts(peer_.port(), freePort());
        openSession();
        session_->setTimeout(kShortTimeout);
        bindings_[0].setName(kSysDescr);
    }

    int datagramsReceived() const { return peer_.discardWaiting(); }

    LoopbackPeer peer_;
    std::array<SnmpVarBind, 1> bindings_;
};

TEST_F(SilentPeerTest, UnansweredRequestIsSentRetriesPlusOneTimes)
{
    struct RetryCase {
        int retries;
        int sent;
    };
    constexpr RetryCase kCases[] = {{2, 3}, {0, 1}};
    for (const RetryCase& row : kCases) {
        SCOPED_TRACE(row.retries);
        session_->setRetries(row.retries);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(session_->get(bindings_, errorStatus_, errorIndex_), kSnmpTimedOut);
        EXPECT_GE(clock.elapsed(), (row.retries + 1) * kShortTimeout * 10);
        EXPECT_EQ(datagramsReceived(), row.sent);
        EXPECT_TRUE(showedText(SnmpSession::kReadingServerText));
    }
    EXPECT_EQ(bindings_[0].syntax(), SNMP_SYNTAX_NULL) << "a failed request leaves the bindings";
}

TEST_F(SilentPeerTest, CancelThroughTheWaitEndsTheRequest)
{
    session_->setTimeout(100);   // 1 s per attempt, much longer than the cancel takes
    QTimer::singleShot(50, &wait_, &vexmon::CWaitEvent::cancel);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(session_->set(bindings_, errorStatus_, errorIndex_), kSnmpCancelled);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(datagramsReceived(), 1) << "a cancelled request is not sent again";
}

// An snmpd of the test's own; the session asks it until it answers.
class AgentSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        if (!NetSnmpAgent::available()) GTEST_SKIP() << NetSnmpAgent::kMissing;
        SessionTest::SetUp();
        agent_ = std::make_unique<NetSnmpAgent>(kAgentDescription);
        useLoopbackPorts(agent_->port(), freePort());
        ASSERT_TRUE(agent_->started());
        openSession();
        session_->setTimeout(kShortTimeout);
        session_->setRetries(0);
        ASSERT_TRUE(agent_->awaitAnswer(kAgentStartBound, [this] {
            std::array<SnmpVarBind, 1> probe;
            probe[0].setName(kSysDescr);
            return session_->get(probe, errorStatus_, errorIndex_) == kSnmpOk;
        })) << "snmpd did not answer within the bound:\n" << readFile(agent_->log());
        session_->setTimeout(SnmpSession::kDefaultTimeout);
        session_->setRetries(SnmpSession::kDefaultRetries);
    }
    void TearDown() override
    {
        agent_.reset();
        SessionTest::TearDown();
    }

    std::unique_ptr<NetSnmpAgent> agent_;
};

TEST_F(AgentSessionTest, GetAndGetNextFillTheBindings)
{
    std::array<SnmpVarBind, 2> bindings;
    bindings[0].setName(kSysDescr);
    bindings[1].setName(kSysObjectId);
    ASSERT_EQ(session_->get(bindings, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_EQ(textOf(bindings[0]), kAgentDescription);
    EXPECT_EQ(bindings[1].syntax(), SNMP_SYNTAX_OID);
    SnmpOid objectId;
    EXPECT_EQ(bindings[1].getOid(objectId), kSnmpOk);
    EXPECT_FALSE(objectId.empty());

    std::array<SnmpVarBind, 1> next;
    next[0].setName("1.3.6.1.2.1.1.1");
    ASSERT_EQ(session_->getNext(next, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_EQ(next[0].name().toString(), kSysDescr);
    EXPECT_EQ(textOf(next[0]), kAgentDescription);
    ASSERT_EQ(session_->getNext(next, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_EQ(next[0].name().toString(), kSysObjectId) << "the answer's name walks on";

    // sysUpTime arrives as TimeTicks and keeps that syntax.
    next[0].setName("1.3.6.1.2.1.1.3");
    ASSERT_EQ(session_->getNext(next, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_EQ(next[0].syntax(), SNMP_SYNTAX_TIMETICKS);
    smiUINT32 ticks = 0;
    EXPECT_EQ(next[0].getUnsigned(ticks), kSnmpOk);
}

TEST_F(AgentSessionTest, SetIsReadBackAndRefusalsMapToTheirCodes)
{
    std::array<SnmpVarBind, 1> location;
    location[0].setName(kSysLocation);
    location[0].setOctets("Rack 7, room 2");
    showedText(SnmpSession::kReadingServerText);
    ASSERT_EQ(session_->set(location, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_TRUE(showedText(SnmpSession::kUpdatingServerText)) << "the reads before kept their text up";

    std::array<SnmpVarBind, 1> readBack;
    readBack[0].setName(kSysLocation);
    ASSERT_EQ(session_->get(readBack, errorStatus_, errorIndex_), kSnmpOk);
    EXPECT_EQ(textOf(readBack[0]), "Rack 7, room 2");

    struct RefusalCase {
        const char* name;
        const char* oid;
        const char* writeCommunity;
        bool isSet;
    };
    constexpr RefusalCase kRefusals[] = {
        {"get of a missing object", "1.3.6.1.2.1.1.99.0", "private", false},
        {"set through a read-only community", kSysLocation, "public", true},
    };
    for (const RefusalCase& row : kRefusals) {
        SCOPED_TRACE(row.name);
        target_.setCommunities("public", row.writeCommunity);
        std::array<SnmpVarBind, 1> bindings;
        bindings[0].setName(row.oid);
        bindings[0].setInteger(5);
        errorStatus_ = errorIndex_ = 0;
        const int result = row.isSet ? session_->set(bindings, errorStatus_, errorIndex_)
                                     : session_->get(bindings, errorStatus_, errorIndex_);
        EXPECT_EQ(result, kSnmpNoSuchName);
        EXPECT_EQ(errorStatus_, 2);
        EXPECT_EQ(errorIndex_, 1);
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
        if (!snmptrap_.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        SessionTest::SetUp();
        trapPort_ = freePort();
        useLoopbackPorts(freePort(), trapPort_);
        openSession();
        const SnmpEntityRef self(session_->handle(), "127.0.0.1");
        ASSERT_TRUE(self.made());
        ASSERT_EQ(session_->registerTraps(1, self.get()), kSnmpOk);
    }
    void TearDown() override
    {
        if (session_) {
            EXPECT_EQ(session_->registerTraps(0), kSnmpOk);
        }
        SessionTest::TearDown();
    }

    // A v1 enterprise-specific trap 12 with `count` INTEGER bindings .1.i = i.
    void sendTrap(int count)
    {
        std::vector<std::string> arguments{kEnterpriseOid, "127.0.0.1", "6", "12", "4242"};
        for (int i = 1; i <= count; ++i) {
            arguments.insert(arguments.end(),
                             {std::string(kEnterpriseOid) + ".1." + std::to_string(i), "i", std::to_string(i)});
        }
        ASSERT_EQ(snmptrap_.send(trapPort_, "1", arguments), 0) << snmptrap_.log();
    }

    NetSnmpTrapSender snmptrap_;
    std::uint16_t trapPort_ = 0;
};

TEST_F(TrapSessionTest, TrapsAreReceivedUpToTheCapacity)
{
    struct TrapCase {
        int ownBindings;
        int result;
        std::size_t count;   // bindings copied
    };
    // The converted form adds sysUpTime.0, snmpTrapOID.0 and snmpTrapEnterprise.0.
    constexpr TrapCase kCases[] = {{2, kSnmpOk, 5}, {17, kSnmpOk, 20}, {21, kSnmpTooManyBindings, 0}};
    for (const TrapCase& row : kCases) {
        SCOPED_TRACE(row.ownBindings);
        sendTrap(row.ownBindings);
        ASSERT_EQ(wait_.PumpMessages(SnmpSession::kNotificationMessage, kArrivalBoundMs),
                  SnmpSession::kNotificationMessage);
        std::array<SnmpVarBind, kTrapCapacity> bindings;
        std::size_t count = 0;
        SnmpNotificationSource from;
        EXPECT_EQ(session_->receiveNotification(bindings, count, from, errorStatus_, errorIndex_), row.result);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(from.address, "127.0.0.1");
        EXPECT_EQ(from.community, "public");
        if (row.result != kSnmpOk) continue;
        EXPECT_EQ(bindings[1].name().toString(), kSnmpTrapOid);
        SnmpOid trapOid;
        ASSERT_EQ(bindings[1].getOid(trapOid), kSnmpOk);
        EXPECT_EQ(trapOid.toString(), std::string(kEnterpriseOid) + ".0.12");
        smiINT last = 0;
        EXPECT_EQ(bindings[count - 2].getInteger(last), kSnmpOk);
        EXPECT_EQ(last, row.ownBindings);
    }
    std::array<SnmpVarBind, 1> none;
    std::size_t count = 0;
    SnmpNotificationSource from;
    EXPECT_EQ(wait_.PumpMessages(SnmpSession::kNotificationMessage, 100), vexmon::CWaitEvent::kWaitTimedOut)
        << "a message was left behind";
    EXPECT_EQ(session_->receiveNotification(none, count, from, errorStatus_, errorIndex_),
              SnmpSession::kNothingReceived);
}

}  // namespace
}  // namespace snmp
