// The remote-utility connection over SPX between loopback nodes: records read
// from a scripted server, a refused and an unanswered connect, a server that
// never answers, and a cancel in the progress dialog during each wait.
#include <gtest/gtest.h>

#include <QTimer>

#include <cerrno>
#include <chrono>

#include "base/core_application.h"
#include "base/wait_event.h"
#include "devices/rutil_connection.h"
#include "devices/rutil_records.h"
#include "devices/sap_protocol.h"
#include "rutil_fixture.h"
#include "rutil_test_server.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::GenInfoFixture;
using test::kHostNode;
using test::kServerNode;
using test::kSilentNode;
using test::RutilTestServer;

// Drives a CRutilConnection against loopback nodes that share one tunnel port, and checks what
// Open and Read return and how long they block. SetUp starts SNMP and publishes a tunnel
// configuration for the host node; a test then connects to a scripted server on another node, or
// addresses a node where nothing runs. Open must succeed before a record is read, since the
// record's Read sends its request through the connection. The target's window points at m_wait,
// through which a test cancels a wait in progress.
class RutilConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because cancelAfter() relies on a Qt timer. A fatal assertion further down
        // skips the test body, but TearDown still runs.
        test::ensureApplication();
        smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
        ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), SNMPAPI_SUCCESS);
        m_port = test::freeTunnelPort();
        ASSERT_NE(m_port, 0);
        snmp::setIpxTunnelConfig(snmp::test::ipxTestConfig(kHostNode, m_port));
        m_target.addressFamily = snmp::kAddressFamilyIpx;
        m_target.setCommunities("quibro", "quibro");
        m_target.window = &m_wait;
    }
    void TearDown() override
    {
        snmp::setIpxTunnelConfig({});
        SnmpCleanup();
    }

    // Cancels the wait once this much time has passed.
    void cancelAfter(std::chrono::milliseconds delay)
    {
        // The timer fires only while this thread handles Qt events, so it must be armed before the
        // blocking call it is to interrupt. With m_wait as its context, a late shot is dropped
        // once m_wait is gone.
        QTimer::singleShot(delay, &m_wait, [this] { m_wait.cancel(); });
    }

    std::uint16_t m_port = 0;
    CWaitEvent m_wait;
    snmp::SnmpTarget m_target;
};

TEST_F(RutilConnectionTest, RecordsAreReadOverTheConnection)
{
    GenInfoFixture info(1);
    info.text(1, "1500A").text(115, "KVR7");
    // Two leading octets, then one state octet per port: 1, 2, 0 and 4, hence the PortCount of 4
    // for model 1500.
    Bytes status{0, 0, 1, 2, 0, 4};
    RutilTestServer server(kServerNode, m_port, {info.bytes, status});
    ASSERT_TRUE(server.ready());
    m_target.setAddress(netWareAddressText(server.address()).toStdString());

    CRutilConnection connection;
    ASSERT_EQ(connection.Open(server.address(), m_target), kRutilOk);
    EXPECT_TRUE(connection.isConnected());
    CRutilGenInfo general;
    ASSERT_EQ(general.Read(connection), kRutilOk);
    EXPECT_EQ(fieldText(general.ServerName), "KVR7");
    CRutilErrorInfo ports(1500, 'A');
    ASSERT_EQ(ports.Read(connection), kRutilOk);
    EXPECT_EQ(ports.PortCount, 4);
    EXPECT_EQ(connection.Close(), kRutilOk);
    EXPECT_FALSE(connection.isConnected());

    const auto requests = server.requests();
    // Exactly two: neither opening nor closing the connection adds a request of its own to the
    // list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (Bytes{0x41, 0x00, '.', ',', ':', '1', 0x00}));
    EXPECT_EQ(requests[1], (Bytes{0x50, 0x00}));

    CRutilNovellCnfg closed;
    EXPECT_EQ(closed.Read(connection), kRutilFailed) << "a closed connection carries nothing";
}

TEST_F(RutilConnectionTest, OpenOnlyWhenTheServerAcknowledged)
{
    // A node whose tunnel runs but whose remote-utility socket has no listener refuses.
    RutilTestServer refusing(kServerNode, m_port, {}, false);
    ASSERT_TRUE(refusing.ready());
    CRutilConnection connection;
    // A refusal comes back as the system's error code, while the unanswered connect below ends in
    // kRutilTimedOut.
    EXPECT_EQ(connection.Open(refusing.address(), m_target), ECONNREFUSED);
    EXPECT_FALSE(connection.isConnected());

    // No node at all: nothing acknowledges within the connect wait.
    const snmp::IpxAddress nobody{snmp::test::kTestNetwork, snmp::ipxNodeOfIpv4(kSilentNode), snmp::kIpxSocketRutil};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Open(nobody, m_target), kRutilTimedOut);
    EXPECT_FALSE(connection.isConnected());
    EXPECT_LE(std::chrono::steady_clock::now() - started, 4500ms);
}

TEST_F(RutilConnectionTest, WithoutTheTunnelTheConnectFailsAsAMissingProtocol)
{
    snmp::setIpxTunnelConfig({});
    CRutilConnection connection;
    const snmp::IpxAddress server{snmp::test::kTestNetwork, snmp::ipxNodeOfIpv4(kServerNode), snmp::kIpxSocketRutil};
    EXPECT_EQ(connection.Open(server, m_target), EAFNOSUPPORT);
}

TEST_F(RutilConnectionTest, AServerThatNeverAnswersFailsTheTransaction)
{
    RutilTestServer server(kServerNode, m_port, {std::nullopt});
    ASSERT_TRUE(server.ready());
    CRutilConnection connection;
    ASSERT_EQ(connection.Open(server.address(), m_target), kRutilOk);
    const auto started = std::chrono::steady_clock::now();
    CRutilGenInfo general;
    EXPECT_EQ(general.Read(connection), kRutilFailed);
    const auto waited = std::chrono::steady_clock::now() - started;
    // An unanswered request is reported as kRutilFailed, not as the kRutilTimedOut of a connect.
    // The lower bound shows that Read waited almost five seconds instead of giving up at once.
    EXPECT_GE(waited, 4900ms);
    EXPECT_LE(waited, 7000ms);
}

TEST_F(RutilConnectionTest, ACancelEndsEachWait)
{
    struct Case {
        const char* what;
        std::chrono::milliseconds after;  // the settling pause lasts 50 ms
        bool connectToNobody;
    };
    // 10 ms falls inside the 50 ms pause and 300 ms well past it, so the last case is cancelled
    // while the reply is awaited.
    for (const Case& c :
         {Case{"connect", 200ms, true}, Case{"settling pause", 10ms, false}, Case{"reply", 300ms, false}}) {
        SCOPED_TRACE(c.what);
        RutilTestServer server(kServerNode, m_port, {std::nullopt});
        ASSERT_TRUE(server.ready());
        CRutilConnection connection;
        const auto started = std::chrono::steady_clock::now();
        if (c.connectToNobody) {
            cancelAfter(c.after);
            const snmp::IpxAddress nobody{snmp::test::kTestNetwork, snmp::ipxNodeOfIpv4(kSilentNode),
                                          snmp::kIpxSocketRutil};
            EXPECT_EQ(connection.Open(nobody, m_target), kRutilCancelled);
        } else {
            // The round before cancelled the same m_wait, so this also requires that an old cancel
            // does not spoil a new Open.
            ASSERT_EQ(connection.Open(server.address(), m_target), kRutilOk);
            // Armed only after Open, so that the delay counts from the start of Read and
            // connecting uses up none of the 10 ms.
            cancelAfter(c.after);
            CRutilGenInfo general;
            EXPECT_EQ(general.Read(connection), kRutilCancelled);
        }
        EXPECT_LE(std::chrono::steady_clock::now() - started, 2000ms);
    }
}

}  // namespace
}  // namespace vexmon
