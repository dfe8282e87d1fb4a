// `vexmon discover` over IPX as a child process against vexmon-sim's IPX
// nodes on loopback: SAP discovery by option and by the settings, one server
// by its address, the bindery through the scripted NetWare library, and the
// runs that cannot take place. The tunnel of every run binds 127.44.0.1 and
// names only the simulated servers as its peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "devices/rutil_test_server.h"
#include "devices/sim_process.h"
#include "e2e/discover_command_fixture.h"
#include "e2e/vexmon_process.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Ipv4;
using test::SimProcess;

// Runs the discover command against simulated IPX servers and compares its exit status, printed
// lines and error text with what those servers should yield. SetUp finds one port that is free on
// the node addresses; startSim hands it to the simulator and writeSettings puts it in the
// command's settings file, so both ends of the tunnel meet on m_port. A test that expects answers
// calls startSim first, then writes the settings, then runs the command. The last test starts no
// simulator.
constexpr auto kBound = 60s;
constexpr int kServers = 3;

// The cast is needed because braces refuse to narrow an int; n must stay within 0 to 255 or it
// wraps.
Ipv4 node(int n)
{
    return {127, 44, 0, static_cast<std::uint8_t>(n)};
}

const std::string kFormat0Line =
    "00000000-00007F2C0002\tSim-1\t1500A\tVexmon-sim A\t0\t00007F2C0002\t100001\t4\t"
    "Printer 1: Ready: Paper jam; Printer 2: Ready: Off line; Printer 3: Not ready; Printer 4: Ready; "
    "General Status: Ready";
// Here the printer count is 2 and two printers follow, against 4 and four in the line above.
const std::string kFormat1Line =
    "00000000-00007F2C0003\tSim-2\tSIM102\tVexmon-sim server\t1\t00007F2C0003\tSIM10002\t2\t"
    "Printer 1: Not ready: Off line; Printer 2: Ready: Paper jam; General Status: Ready";

class IpxDiscoverCommandTest : public DiscoverCommandFixture {
protected:
    IpxDiscoverCommandTest() : DiscoverCommandFixture(kBound) {}
    void SetUp() override
    {
        std::vector<Ipv4> addresses;
        // Runs from 1 to 5: the command's own address, the three servers and one address beyond
        // them.
        for (int n = 1; n <= kServers + 2; ++n) addresses.push_back(node(n));
        m_port = test::freeTunnelPort(addresses);
        ASSERT_NE(m_port, 0);
    }

    bool startSim(std::vector<std::string> options = {})
    {
        // The formats go to the servers in order, as the expected lines show: 0 for Sim-1, 1 for
        // Sim-2.
        options.insert(options.end(), {"--servers", std::to_string(kServers), "--first-address", "127.44.0.2",
                                       "--ipx-port", std::to_string(m_port), "--rutil-formats", "0,1,2"});
        m_sim = std::make_unique<SimProcess>(options);
        return m_sim->ready();
    }

    // The peer list is quoted: QSettings reads an unquoted one with commas as a list.
    void writeSettings(const std::string& peers, const std::string& extra = "", int tunnel = 1)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the command reads it, and a second call replaces the first file. Text in extra must open
        // its own section, or its keys fall under [Timeouts].
        std::ofstream(settings()) << "[Access]\nIpxTunnel=" << tunnel << "\nIpxTunnelPort=" << m_port
                                  << "\nIpxTunnelAddress=127.44.0.1\nIpxPeers=\"" << peers << '"'
                                  << "\n[Timeouts]\nSapTimeout=300\n"
                                  << extra;
    }
    static std::string allPeers() { return "127.44.0.2,127.44.0.3,127.44.0.4"; }

    std::uint16_t m_port = 0;
    // Held by the fixture so that the servers outlive startSim; null in a test that does not call
    // it.
    std::unique_ptr<SimProcess> m_sim;
};

TEST_F(IpxDiscoverCommandTest, SapByOptionOrBySettingsPrintsEachServerOnce)
{
    ASSERT_TRUE(startSim()) << m_sim->failure();
    const std::set<std::string> everyServer{"00000000-00007F2C0002", "00000000-00007F2C0003", "00000000-00007F2C0004"};
    struct Case {
        const char* what;
        std::string extra;
        std::vector<std::string> options;
    };
    // The first case leaves protocol and mode out of the file, so the option alone selects IPX;
    // the second passes no option, so the file alone does.
    const std::vector<Case> cases = {
        {"--ipx", "", {"--ipx"}},
        {"settings: IPX, SAP", "[Preferences]\nProtocol=1\nDiscoveryMode=0\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(allPeers(), c.extra);
        const Run run = discover(c.options);
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(addresses(run.lines), everyServer);
        const std::set<std::string> lines(run.lines.begin(), run.lines.end());
        EXPECT_EQ(lines.count(kFormat0Line), 1u);
        EXPECT_EQ(lines.count(kFormat1Line), 1u);
        // The servers' access texts (their SNMP communities) are never printed.
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.find("public"), std::string::npos) << line;
            EXPECT_EQ(line.find("private"), std::string::npos) << line;
        }
    }
}

TEST_F(IpxDiscoverCommandTest, TargetAsksOneServerAtItsAddress)
{
    ASSERT_TRUE(startSim()) << m_sim->failure();
    writeSettings(allPeers());
    // The short, lower-case form must be widened to 00000000-00007F2C0003. All three servers are
    // peers, yet only the one asked may be printed.
    const Run found = discover({"--ipx", "--target", "0-7f2c0003"});
    EXPECT_EQ(found.status, 0) << found.error;
    EXPECT_EQ(found.lines, std::vector<std::string>{kFormat1Line});

    // GG is not hexadecimal. A malformed argument ends with status 2, unlike the status 1 of a run
    // that cannot take place.
    const Run refused = discover({"--ipx", "--target", "0-7F2C00GG"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.error.find("NETWORK-NODE"), std::string::npos) << refused.error;
}

TEST_F(IpxDiscoverCommandTest, BinderyThroughTheNetWareLibrary)
{
    ASSERT_TRUE(startSim()) << m_sim->failure();
    // No peers are named: the server list has to come from the library, where a SAP run with the
    // same settings would fail.
    writeSettings("");
    // OTHER1 points at a live server, 00007F2C0003, but is expected to be missing from the output,
    // so the entries must be selected by name and not by whether the node answers.
    const std::vector<std::string> environment = {
        std::string("VEXMON_NETWARE_LIBRARY=") + VEXMON_NW_CLIENT_LIBRARY,
        "VEXMON_TEST_BINDERY=KVR100001=00000000-00007F2C0002:400B,ZEP100003=00000000-00007F2C0004:400B,"
        "OTHER1=00000000-00007F2C0003:400B"};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--bindery"}, std::vector<std::string>{}}) {
        // Only the second pass, without options, needs the settings to choose the bindery.
        if (options.empty()) writeSettings("", "[Preferences]\nProtocol=1\nDiscoveryMode=1\n");
        const Run run = discover(options, environment);
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(addresses(run.lines), (std::set<std::string>{"00000000-00007F2C0002", "00000000-00007F2C0004"}));
        // Counted in the list itself, so a server printed twice fails here.
        EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), kFormat0Line), 1);
    }
}

TEST_F(IpxDiscoverCommandTest, RunsThatCannotTakePlace)
{
    struct Case {
        const char* what;
        int tunnel;
        std::string peers;
        std::vector<std::string> options;
        std::string error;
    };
    // The last column is a piece of the error text that names the cause. The third case passes no
    // environment, so no NetWare library is named to the command.
    const std::vector<Case> cases = {
        {"tunnel off", 0, allPeers(), {"--ipx"}, "IPX"},
        {"no peers", 1, "", {"--ipx"}, "IpxPeers"},
        {"no NetWare client", 1, "", {"--bindery"}, "NetWare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.peers, "", c.tunnel);
        const Run run = discover(c.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.lines.empty());
        EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
    }
}

}  // namespace
}  // namespace vexmon::test
