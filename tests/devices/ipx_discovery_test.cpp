// Discovery over IPX against vexmon-sim's IPX nodes on loopback: SAP discovery
// of servers in every general-information format, a server whose records fail
// with status 2, SAP with no one answering or no one to ask, servers added by
// address, and bindery discovery through the scripted NetWare library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "devices/ipx_list_manager.h"
#include "devices/netware_access.h"
#include "devices/rutil_records.h"
#include "devices/status_texts.h"
#include "rutil_test_server.h"
#include "sim_process.h"
#include "snmp/snmpapi.h"

namespace vexmon {
namespace {

using namespace std::chrono_literals;
using test::Ipv4;
using test::SimProcess;

// This program's node, and the simulated servers counting up from the next address.
constexpr Ipv4 kHost{127, 43, 0, 1};
constexpr std::uint8_t kFirstServer = 2;
constexpr int kSapTimeoutMs = 300;

Ipv4 server(int number)
{
    return {127, 43, 0, static_cast<std::uint8_t>(kFirstServer + number - 1)};
}

// The device address of simulated server n on network 0.
QString serverAddress(int number)
{
    return QStringLiteral("00000000-00007F2B%1").arg(kFirstServer + number - 1, 4, 16, QLatin1Char('0')).toUpper();
}

std::string binderyEntry(const std::string& name, int number)
{
    return name + "=" + serverAddress(number).toStdString() + ":400B";
}

// The record for a device address; -1 when there is none.
int indexOf(const CZepListManager& manager, const QString& address)
{
    for (int i = 0; i < manager.GetSize(); ++i) {
        if (deviceAddress(manager[i]) == address) return i;
    }
    return -1;
}

QString summary(std::vector<PortStatusPair> ports)
{
    return StatusSummary(ports, "Ready");
}

class IpxDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        smiUINT32 major = 0, minor = 0, level = 0, translate = 0, retransmit = 0;
        ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), SNMPAPI_SUCCESS);
        m_options.sapTimeoutMs = kSapTimeoutMs;
        m_options.oemCodes = {"ZEP"};
    }
    void TearDown() override
    {
        snmp::setIpxTunnelConfig({});
        ::unsetenv("VEXMON_TEST_BINDERY");
        SnmpCleanup();
    }

    // Servers 1 to n on a free tunnel port, each a peer of this program's node.
    bool startServers(int servers, std::vector<std::string> options = {})
    {
        std::vector<Ipv4> addresses{kHost};
        for (int n = 1; n <= servers + 1; ++n) addresses.push_back(server(n));
        m_port = test::freeTunnelPort(addresses);
        if (m_port == 0) return false;
        options.insert(options.end(), {"--servers", std::to_string(servers), "--first-address", "127.43.0.2",
                                       "--ipx-port", std::to_string(m_port)});
        m_sim = std::make_unique<SimProcess>(options);
        useTunnel(servers);
        return m_sim->ready();
    }
    // This node's tunnel with the first `peers` server addresses as its peers.
    void useTunnel(int peers)
    {
        snmp::IpxTunnelConfig config;
        config.enabled = true;
        config.port = m_port;
        config.localAddress = kHost;
        for (int n = 1; n <= peers; ++n) config.peers.push_back({server(n), 0});
        snmp::setIpxTunnelConfig(config);
    }
    int requestsSeen(const std::string& request) const
    {
        const std::string all = m_sim->errors();
        int found = 0;
        const std::string needle = "remote-utility request " + request + " from";
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++found;
        return found;
    }

    CWaitEvent m_wait;
    DiscoveryOptions m_options;
    std::uint16_t m_port = 0;
    std::unique_ptr<SimProcess> m_sim;
};

TEST_F(IpxDiscoveryTest, SapFindsEveryServerInEachFormatTwice)
{
    ASSERT_TRUE(startServers(4, {"--rutil-formats", "0,0,1,2"})) << m_sim->failure();
    CIpxListManager manager(m_wait, m_options);
    {
        // The caller's wait shows the search's text.
        WaitScope scope(m_wait, QString());
        ASSERT_EQ(manager.DiscoverSap(kStrSearchSap, "00000000"), kQueryFound);
        EXPECT_EQ(m_wait.text(), loadString(kStrSearchSap));
    }
    EXPECT_EQ(manager.sapQueriesSent(), 4);
    // The general and the nearest query both reach every server.
    EXPECT_EQ(manager.GetSize(), 8);
    manager.RemoveDuplicates();
    ASSERT_EQ(manager.GetSize(), 4);

    struct Expected {
        QString productNumber, productType, serial, dateCode, name, config;
        int ports;
        QString summary;
    };
    const std::vector<Expected> expected = {
        {"1500A", "Vexmon-sim A", "100001", "9401", "Sim-1", "Config-1", 4, summary({{2, 4}, {2, 2}, {1, 1}, {2, 1}})},
        {"1100A", "Vexmon-sim A", "100002", "9612", "Sim-2", "Config-2", 1, summary({{2, 2}})},
        {"SIM103", "Vexmon-sim server", "SIM10003", "251215", "Sim-3", "Config-3", 2, summary({{2, 4}, {1, 5}})},
        {"SIM104", "Vexmon-sim server", "SIM10004", "251215", "Sim-4", "Config-4", 2, summary({{1, 5}, {2, 1}})},
    };
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const int index = indexOf(manager, serverAddress(n));
        ASSERT_GE(index, 0) << serverAddress(n).toStdString();
        const CNWPNIC& record = manager.record(index);
        const Expected& e = expected[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(record.HasResponded, 1u);
        EXPECT_EQ(fieldText(record.ProductNumber), e.productNumber);
        EXPECT_EQ(fieldText(record.ProductType), e.productType);
        EXPECT_EQ(fieldText(record.SerialNumber), e.serial);
        EXPECT_EQ(fieldText(record.DateCode), e.dateCode);
        EXPECT_EQ(fieldText(record.Name), e.name);
        EXPECT_EQ(fieldText(record.ConfigName), e.config);
        EXPECT_EQ(fieldText(record.Mode), "PServer");
        EXPECT_EQ(record.PortCount, e.ports);
        EXPECT_EQ(record.statusSummary(), e.summary);
    }
    // Format 0 asks for the NetWare configuration and the status; the TCP/IP
    // configuration only from date code 9540 on. Each server was queried twice.
    EXPECT_EQ(requestsSeen("41"), 8);
    EXPECT_EQ(requestsSeen("43"), 4);
    EXPECT_EQ(requestsSeen("5F"), 2);
    EXPECT_EQ(requestsSeen("50"), 4);
}

// Status 2 from a server is that server's failure, not a cancel of the run.
TEST_F(IpxDiscoveryTest, AServersStatusTwoDoesNotEndTheRun)
{
    ASSERT_TRUE(startServers(2, {"--rutil-formats", "0,1", "--rutil-error", "1"})) << m_sim->failure();
    CIpxListManager manager(m_wait, m_options);
    ASSERT_EQ(manager.DiscoverSap(kStrSearchSap, "00000000"), kQueryFound);
    manager.RemoveDuplicates();
    ASSERT_EQ(manager.GetSize(), 1);
    EXPECT_EQ(deviceAddress(manager[0]), serverAddress(2));

    CNWPNIC failing;
    const NetWareQueryContext context{m_wait, netWareLibrary(), {}};
    EXPECT_EQ(QueryByAddress(failing, serverAddress(1), context), rutilDeviceStatus(2));
    EXPECT_EQ(failing.HasResponded, 0u);
}

TEST_F(IpxDiscoveryTest, SapWithNoAnswerSendsFourQueries)
{
    m_port = test::freeTunnelPort({kHost, server(1)});
    ASSERT_NE(m_port, 0);
    useTunnel(1);  // a peer without a node
    CIpxListManager manager(m_wait, m_options);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.DiscoverSap(kStrSearchSap, "00000000"), kQueryFound);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2 * std::chrono::milliseconds(kSapTimeoutMs));
    EXPECT_EQ(manager.sapQueriesSent(), 4);
    EXPECT_EQ(manager.GetSize(), 0);
}

TEST_F(IpxDiscoveryTest, SapCannotRunWithoutTheTunnelOrItsPeers)
{
    CIpxListManager off(m_wait, m_options);
    EXPECT_EQ(off.DiscoverSap(kStrSearchSap, "00000000"), kQueryCancelled);
    m_port = test::freeTunnelPort({kHost});
    useTunnel(0);
    CIpxListManager alone(m_wait, m_options);
    EXPECT_EQ(alone.DiscoverSap(kStrSearchSap, "00000000"), kQueryCancelled);
    EXPECT_EQ(alone.sapQueriesSent(), 0);
}

TEST_F(IpxDiscoveryTest, AServerIsAddedByItsAddressHoweverItIsTyped)
{
    ASSERT_TRUE(startServers(2, {"--rutil-formats", "1"})) << m_sim->failure();
    CIpxListManager manager(m_wait, m_options);
    // Short, lower-case parts are padded and upper-cased.
    const int index = manager.FindOrQuery("0-7f2b0003");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(deviceAddress(manager[index]), serverAddress(2));
    EXPECT_EQ(fieldText(manager.record(index).Name), "Sim-2");
    // A text in a record's slots finds that record without asking again.
    EXPECT_EQ(manager.FindOrQuery("Sim-2"), 0);
    EXPECT_EQ(manager.FindOrQuery(serverAddress(2).section('-', 1)), 0);
    EXPECT_EQ(requestsSeen("41"), 1);
    EXPECT_EQ(manager.FindOrQuery("00000000-00007F2B00FE"), -1) << "no server there";
    EXPECT_EQ(manager.FindOrQuery("00000000-00007F2B000G"), -1) << "not an address, and no bindery";
    EXPECT_EQ(manager.GetSize(), 1);
}

// A server of a model whose status layout is unknown is kept, by SAP discovery
// and when added by its address, without port status; the diagnostic file says why.
TEST_F(IpxDiscoveryTest, AServerOfAnUnknownModelIsKeptWithoutPortStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previousDirectory = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
    openSettingsStore()->setValue(QStringLiteral("General/Log"), 1);
    reloadDiagnosticLogSetting();
    const auto restore = qScopeGuard([&] {
        setSettingsFile(QString());
        reloadDiagnosticLogSetting();
        QDir::setCurrent(previousDirectory);
    });

    ASSERT_TRUE(startServers(2, {"--rutil-formats", "0", "--unknown-model", "1"})) << m_sim->failure();
    CIpxListManager manager(m_wait, m_options);
    ASSERT_EQ(manager.DiscoverSap(kStrSearchSap, "00000000"), kQueryFound);
    manager.RemoveDuplicates();
    ASSERT_EQ(manager.GetSize(), 2);
    const int index = indexOf(manager, serverAddress(1));
    ASSERT_GE(index, 0);
    const CNWPNIC& unknown = manager.record(index);
    EXPECT_EQ(unknown.HasResponded, 1u);
    EXPECT_EQ(fieldText(unknown.ProductNumber), "1600A");
    EXPECT_EQ(fieldText(unknown.Name), "Sim-1");
    EXPECT_EQ(fieldText(unknown.ConfigName), "Config-1");
    EXPECT_EQ(unknown.PortCount, 0);
    EXPECT_EQ(manager.record(1 - index).PortCount, 1) << "the known model (1100A) reads its port";
    // Its status record is not asked for: each server was queried twice, the status of the known one only.
    EXPECT_EQ(requestsSeen("50"), 2);

    CNWPNIC added;
    const NetWareQueryContext context{m_wait, netWareLibrary(), {}};
    EXPECT_EQ(QueryByAddress(added, serverAddress(1), context), kQueryFound);
    EXPECT_EQ(added.HasResponded, 1u);
    EXPECT_EQ(added.PortCount, 0);

    QFile diagnostic(dir.filePath(QStringLiteral("MirandolIP.log")));
    ASSERT_TRUE(diagnostic.open(QIODevice::ReadOnly));
    const QString notes = QString::fromUtf8(diagnostic.readAll());
    const QString note =
        loadString(kStrRutilUnknownModel).arg(QStringLiteral("Sim-1 at ") + serverAddress(1), QStringLiteral("1600A"));
    EXPECT_EQ(notes.count(note + u'\n'), 3) << notes.toStdString();
}

// A server in "RPrinter" mode is asked over SNMP for its printer, with its first access text as community.
TEST_F(IpxDiscoveryTest, AnRPrintersNameGainsItsPrinter)
{
    ASSERT_TRUE(startServers(2, {"--rutil-formats", "1,2", "--rprinter", "2"})) << m_sim->failure();
    CIpxListManager manager(m_wait, m_options);
    ASSERT_EQ(manager.FindOrQuery(serverAddress(1)), 0);
    ASSERT_EQ(manager.FindOrQuery(serverAddress(2)), 1);
    EXPECT_EQ(fieldText(manager.record(0).Mode), "PServer");
    EXPECT_EQ(fieldText(manager.record(0).Name), "Sim-1");
    EXPECT_EQ(fieldText(manager.record(1).Mode), "RPrinter");
    EXPECT_EQ(fieldText(manager.record(1).Name), "Sim-2-Printer-2");
}

TEST_F(IpxDiscoveryTest, BinderyScanQueriesServersOfKnownVendors)
{
    ASSERT_TRUE(startServers(2, {"--rutil-formats", "0,1"})) << m_sim->failure();
    const std::string bindery = binderyEntry("KVR100001", 1) + "," + binderyEntry("ZEP100002", 2) + "," +
                                binderyEntry("kvr100002", 2) + "," + binderyEntry("KV", 1) + "," +
                                binderyEntry("XYZ100001", 1) + "," + binderyEntry("KVR100009", 3);
    ASSERT_EQ(::setenv("VEXMON_TEST_BINDERY", bindery.c_str(), 1), 0);
    NetWareLibrary library(QStringLiteral(VEXMON_NW_CLIENT_LIBRARY));
    ASSERT_EQ(library.Open(), kNwClientPresent);
    CNWListManager manager(m_wait, m_options, library);
    {
        WaitScope scope(m_wait, QString());
        EXPECT_EQ(manager.DiscoverBindery(kStrSearchBindery), 1);
        EXPECT_EQ(m_wait.text(), loadString(kStrSearchBindery));
    }

    // The compiled-in PS- objects, the lower-case, the short and the foreign names are skipped.
    ASSERT_EQ(manager.GetSize(), 3);
    EXPECT_EQ(fieldText(manager.record(0).SerialNumber), "100001");
    EXPECT_EQ(fieldText(manager.record(0).OemPrefix), "");
    EXPECT_EQ(deviceAddress(manager[0]), serverAddress(1));
    EXPECT_EQ(manager[0].HasResponded, 1u);
    EXPECT_EQ(fieldText(manager.record(0).ProductNumber), "1500A");
    EXPECT_EQ(fieldText(manager.record(1).SerialNumber), "100002") << "the bindery's serial is kept";
    EXPECT_EQ(fieldText(manager.record(1).OemPrefix), "ZEP");
    EXPECT_EQ(fieldText(manager.record(1).Name), "Sim-2");
    EXPECT_EQ(manager[1].HasResponded, 1u);
    // A server that does not answer is kept, unanswered.
    EXPECT_EQ(fieldText(manager.record(2).SerialNumber), "100009");
    EXPECT_EQ(manager[2].HasResponded, 0u);

    // By serial number through the bindery; an unknown one has no address.
    CIpxListManager bySerial(m_wait, m_options, library);
    EXPECT_EQ(bySerial.QueryServer("100002", false), kQueryFound);
    EXPECT_EQ(bySerial.QueryServer("424242", false), kQueryNoAnswer);
    EXPECT_EQ(bySerial.GetSize(), 1);
}

TEST_F(IpxDiscoveryTest, WithoutTheNetWareLibraryTheBinderyIsEmpty)
{
    NetWareLibrary missing(QStringLiteral("/nonexistent/libvexmon-netware.so"));
    EXPECT_EQ(missing.Open(), 0u);
    CNWListManager manager(m_wait, m_options, missing);
    EXPECT_EQ(manager.DiscoverBindery(kStrSearchBindery), 1);
    EXPECT_EQ(manager.GetSize(), 0);
    EXPECT_EQ(manager.FindOrQuery("100001"), -1);
}

}  // namespace
}  // namespace vexmon
