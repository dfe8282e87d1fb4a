// Start-up discovery: the monitor's start asks vexmon-sim on loopback (the
// settings point broadcast and multicast there) and merges what it finds into
// the device list; a mode that means no discovery sends nothing. And the
// discovery settings as read for each run.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "devices/ip_pnic.h"
#include "devices/reply_fixture.h"
#include "devices/rutil_test_server.h"
#include "devices/sim_process.h"
#include "events/trap_msg.h"
#include "monitor/discover_command.h"
#include "monitor/headless.h"
#include "monitor/monitor.h"
#include "snmp/loopback_peer.h"

namespace vexmon {
namespace {

using test::SimProcess;

// Each test runs the real start against a settings file of its own, holding two devices, and
// compares the device list that results. Tests change single settings through set() before they
// call startAndList().
class StartupDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_settings = m_dir.filePath(QStringLiteral("vexmon.ini"));
        QSettings store(m_settings, QSettings::IniFormat);
        store.setValue(QStringLiteral("Logging/LogFileDirectory"), m_dir.path());
        store.setValue(QStringLiteral("Access/BroadcastAddress"), QStringLiteral("127.0.0.1"));
        store.setValue(QStringLiteral("Access/MulticastGroup"), QStringLiteral("127.0.0.1"));
        store.setValue(QStringLiteral("Timeouts/DiscoveryTimeout"), 400);
        // A device the user named and chose ports of, and one discovery will not find.
        store.setValue(QStringLiteral("Devices/DevName1"), QStringLiteral("Second floor"));
        // This is also the address of the simulator's second server, which makes the stored device
        // a known one when discovery finds it.
        store.setValue(QStringLiteral("Devices/DevAddr1"), QStringLiteral("127.0.0.3"));
        // Differs on purpose from the three ports the simulator reports, so the list shows whose
        // number was kept. The next three values differ from one another too, so swapped fields
        // would be noticed.
        store.setValue(QStringLiteral("Devices/DevNumPort1"), 4);
        store.setValue(QStringLiteral("Devices/DevLog1"), 5);
        store.setValue(QStringLiteral("Devices/DevDisplay1"), 1);
        store.setValue(QStringLiteral("Devices/DevReport1"), 3);
        // Only a name and an address are stored, so the remaining fields are expected to read as
        // 0.
        store.setValue(QStringLiteral("Devices/DevName2"), QStringLiteral("Router"));
        store.setValue(QStringLiteral("Devices/DevAddr2"), QStringLiteral("10.9.9.9"));
        setSettingsFile(m_settings);
        setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
    }
    void TearDown() override
    {
        setDataDirectory(QString());
        setSettingsFile(QString());
    }

    void set(const QString& key, const QVariant& value)
    {
        // The object lives only for this call, and its destructor writes the value to the file
        // before the next start reads it.
        QSettings store(m_settings, QSettings::IniFormat);
        store.setValue(key, value);
    }

    std::vector<CDevice> startAndList()
    {
        std::FILE* printed = std::tmpfile();
        Monitor monitor(TransportOverrides{snmp::test::freePort(), QStringLiteral("127.0.0.1")});
        HeadlessView view(monitor.config(), printed);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // with a result does not allow.
        EXPECT_TRUE(monitor.start(&view));
        // Copied out while the monitor still exists, since the list belongs to its configuration.
        std::vector<CDevice> devices(monitor.config().Devices.begin(), monitor.config().Devices.end());
        monitor.closeForExit();
        std::fclose(printed);
        return devices;
    }

    QTemporaryDir m_dir;
    QString m_settings;
    test::ScriptedPresenter m_presenter;
};

TEST_F(StartupDiscoveryTest, FoundServersJoinTheDeviceListAndKnownOnesTakeTheirNames)
{
    for (int mode : {kDiscoveryBroadcast, kDiscoveryMulticast}) {
        SCOPED_TRACE(mode);
        // A new simulator for each mode, so the request count below covers one start only.
        SimProcess sim({"--servers", "3", "--ports", "3"});
        ASSERT_TRUE(sim.ready()) << sim.failure();
        set(QStringLiteral("Access/DiscoveryPort"), sim.port());
        set(QStringLiteral("Preferences/DiscoveryMode"), mode);
        const std::vector<CDevice> expected = {
            CDevice(QStringLiteral("Sim-2"), QStringLiteral("127.0.0.3"), 5, 1, 3, 4),
            CDevice(QStringLiteral("Router"), QStringLiteral("10.9.9.9"), 0, 0, 0, 0),
            CDevice(QStringLiteral("Sim-1"), QStringLiteral("127.0.0.2"), 0, 0, 0, 3),
            CDevice(QStringLiteral("Sim-3"), QStringLiteral("127.0.0.4"), 0, 0, 0, 3),
        };
        EXPECT_EQ(startAndList(), expected);
        sim.stop();
        EXPECT_EQ(sim.requestsNaming(0), 1) << sim.errors();
    }
    EXPECT_TRUE(m_presenter.boxes.empty());
}

TEST_F(StartupDiscoveryTest, AModeOtherThanBroadcastOrMulticastSendsNothing)
{
    SimProcess sim({"--servers", "2"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    set(QStringLiteral("Access/DiscoveryPort"), sim.port());
    // Besides 2, a negative and a larger number are tried, so neither may be taken for a known
    // mode.
    for (int mode : {2, -1, 7}) {
        set(QStringLiteral("Preferences/DiscoveryMode"), mode);
        const std::vector<CDevice> devices = startAndList();
        ASSERT_EQ(devices.size(), 2u) << mode;
        EXPECT_EQ(devices[0].Name, QStringLiteral("Second floor"));
    }
    sim.stop();
    // Checked once after all three starts, so a request from any of them would show.
    EXPECT_EQ(sim.errors().find("request"), std::string::npos) << sim.errors();
}

// Over IPX, SAP queries to the tunnel's peers find the simulated servers, which
// join the list by their IPX addresses as over IP; mode 2 asks no one.
TEST_F(StartupDiscoveryTest, OverIpxSapFindsTheServersAndTheyJoinTheDeviceList)
{
    const std::vector<test::Ipv4> nodes = {{127, 45, 0, 1}, {127, 45, 0, 2}, {127, 45, 0, 3}};
    // The program and both simulated servers use the same port on different loopback addresses, so
    // it has to be free on all three. 0 means that none was found.
    const std::uint16_t tunnelPort = test::freeTunnelPort(nodes);
    ASSERT_NE(tunnelPort, 0);
    SimProcess sim({"--servers", "2", "--first-address", "127.45.0.2", "--ipx-port", std::to_string(tunnelPort)});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    set(QStringLiteral("Preferences/Protocol"), kProtocolIpx);
    set(QStringLiteral("Access/IpxTunnel"), 1);
    set(QStringLiteral("Access/IpxTunnelPort"), tunnelPort);
    set(QStringLiteral("Access/IpxTunnelAddress"), QStringLiteral("127.45.0.1"));
    set(QStringLiteral("Access/IpxPeers"), QStringLiteral("127.45.0.2,127.45.0.3"));
    // Long enough for the simulator's answers on a loaded machine (the sanitizers, tests side by side).
    set(QStringLiteral("Timeouts/SapTimeout"), 1000);
    struct Case {
        int mode;
        std::vector<std::pair<QString, QString>> devices;  // name and address, in list order
    };
    const std::vector<std::pair<QString, QString>> stored = {{"Second floor", "127.0.0.3"}, {"Router", "10.9.9.9"}};
    std::vector<std::pair<QString, QString>> found = stored;
    found.insert(found.end(), {{"Sim-1", "00000000-00007F2D0002"}, {"Sim-2", "00000000-00007F2D0003"}});
    // Mode 2 runs first, against the stored list alone, so a server appearing there could not be
    // left over from the broadcast run.
    for (const Case& c : {Case{2, stored}, Case{kDiscoveryBroadcast, found}}) {
        SCOPED_TRACE(c.mode);
        set(QStringLiteral("Preferences/DiscoveryMode"), c.mode);
        std::vector<std::pair<QString, QString>> listed;
        for (const CDevice& device : startAndList()) listed.emplace_back(device.Name, device.Address);
        EXPECT_EQ(listed, c.devices);
    }
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(m_presenter.boxes.empty()) << m_presenter.boxes.front().text.toStdString();
}

TEST_F(StartupDiscoveryTest, WithIpxTheMissingProtocolIsNamed)
{
    // This workstation has no NetWare client; the IPX layer is off unless a case turns it on.
    set(QStringLiteral("Preferences/Protocol"), 1);
    struct Case {
        int mode;
        int tunnel;
        QString text;
    };
    // Without the tunnel, the two modes complain about different layers, IPX for broadcast and
    // NetWare for multicast. The third case has the tunnel on but no Access/IpxPeers entry, and
    // expects the text about missing peers.
    const std::vector<Case> cases = {
        {kDiscoveryBroadcast, 0, QStringLiteral("Cannot initialize IPX on the network;")},
        {kDiscoveryMulticast, 0, QStringLiteral("Cannot initialize NetWare on the network;")},
        // The tunnel is on, but a SAP query would reach no one.
        {kDiscoveryBroadcast, 1, loadString(kStrNoIpxPeers)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The boxes of the case before are dropped, because the check below looks at the first
        // one.
        m_presenter.boxes.clear();
        set(QStringLiteral("Access/IpxTunnel"), c.tunnel);
        set(QStringLiteral("Access/IpxTunnelAddress"), QStringLiteral("127.45.0.1"));
        set(QStringLiteral("Access/IpxTunnelPort"), snmp::test::freePort());
        set(QStringLiteral("Preferences/DiscoveryMode"), c.mode);
        // The failed protocol must not cost the user the stored devices: both are still listed.
        EXPECT_EQ(startAndList().size(), 2u) << "the list as it was";
        ASSERT_FALSE(m_presenter.boxes.empty());
        EXPECT_EQ(m_presenter.boxes.front().text, c.text);
    }
}

// A server's texts cannot break the line: tabs and line ends become spaces.
TEST(DiscoveredLineTest, OneLineOfNineFieldsWhateverTheServerSays)
{
    test::ensureApplication();
    test::ReplyFixture reply(3);
    // Tabs and line ends are planted in most of the texts. In the expected line "Front\tdesk\r\n"
    // becomes "Front desk" and two spaces, one for each character of the line end. In the general
    // status the line feed becomes "; " instead, so "Toner\tlow\nsoon" reads "Toner low; soon".
    reply.text(4, "47\t11")
        .text(12, "Model\nTwo")
        .mac({0x00, 0x40, 0xAF, 0x01, 0x02, 0x03})
        .addresses({192, 0, 2, 9}, {255, 255, 255, 0}, {192, 0, 2, 1})
        .text(60, "S\r1")
        .text(84, "Front\tdesk\r\n")
        .text(276, "Toner\tlow\nsoon")
        .ports({{2, 1, "LPT\t1"}, {1, 3, "LPT2"}});
    CWaitEvent wait;
    CIpPNIC record(wait, DiscoveryOptions{});
    ASSERT_TRUE(record.FillFromReply(reply.datagram()));
    EXPECT_EQ(discoveredLine(record).toStdString(),
              "192.0.2.9\tFront desk  \t47 11\tModel Two\t3\t00:40:AF:01:02:03\tS 1\t2\t"
              "Printer 1: Ready; Printer 2: Not ready: Paper out; General Status: Toner low; soon");
}

TEST(DiscoveryOptionsTest, TheDefaultsAndTheStoredValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessSettings process;
    process.oemCodes = {QStringLiteral("ZEP")};
    {
        // The file does not exist, so the store is empty and the reader has to fall back on its
        // defaults.
        const QSettings empty(dir.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
        const DiscoveryOptions defaults = readDiscoveryOptions(process, empty);
        EXPECT_EQ(defaults.port, 4201);
        EXPECT_EQ(defaults.timeoutMs, 1000);
        EXPECT_EQ(defaults.multicastHops, 8);
        EXPECT_EQ(defaults.broadcastAddress, QStringLiteral("255.255.255.255"));
        EXPECT_EQ(defaults.multicastGroup, QStringLiteral("224.0.1.55"));
        EXPECT_EQ(defaults.oemCodes, QStringList{QStringLiteral("ZEP")});
    }
    QSettings stored(dir.filePath(QStringLiteral("stored.ini")), QSettings::IniFormat);
    stored.setValue(QStringLiteral("Access/MulticastHops"), 2);
    stored.setValue(QStringLiteral("Access/BroadcastAddress"), QStringLiteral("127.0.0.1"));
    stored.setValue(QStringLiteral("Access/MulticastGroup"), QStringLiteral("127.0.0.5"));
    // The port and the timeout reach the options through `process`, while the hops and the two
    // addresses are read from the store, which is why they are set in different places.
    process.discoveryPort = 14201;
    process.discoveryTimeoutMs = 250;
    const DiscoveryOptions options = readDiscoveryOptions(process, stored);
    EXPECT_EQ(options.port, 14201);
    EXPECT_EQ(options.timeoutMs, 250);
    EXPECT_EQ(options.multicastHops, 2);
    EXPECT_EQ(options.broadcastAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(options.multicastGroup, QStringLiteral("127.0.0.5"));
    // discoveryPort is an int and can hold values that are no port. Each of these lies outside 1
    // to 65535 and is expected to give the default 4201 again.
    for (int port : {0, 70000, -5}) {
        process.discoveryPort = port;
        EXPECT_EQ(readDiscoveryOptions(process, stored).port, 4201) << port;
    }
}

}  // namespace
}  // namespace vexmon
