// `vexmon discover` as a child process against vexmon-sim on loopback: the
// lines it prints for a broadcast, a multicast and a single-server run, the
// empty runs that still succeed, the run that cannot send, and the settings
// that turn discovery off. The settings of every run point discovery at
// 127.0.0.x.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "devices/sim_process.h"
#include "e2e/discover_command_fixture.h"
#include "e2e/vexmon_process.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SimProcess;

// The longest a test waits for a child process to print or to end.
constexpr auto kBound = 30s;

class DiscoverCommandTest : public DiscoverCommandFixture {
protected:
    DiscoverCommandTest() : DiscoverCommandFixture(kBound) {}

    // Broadcast and multicast both go to the loopback segment of the simulator.
    void writeSettings(int port, const std::string& extra = "")
    {
        // Opening the file replaces what an earlier call wrote, and the temporary stream closes it
        // at the end of the statement, before a child reads it. The extra text lands after
        // [Timeouts], so it has to begin with a section header of its own.
        std::ofstream(settings()) << "[Access]\nBroadcastAddress=127.0.0.1\nMulticastGroup=127.0.0.1\nDiscoveryPort="
                                  << port << "\n[Timeouts]\nDiscoveryTimeout=400\n"
                                  << extra;
    }
};

TEST_F(DiscoverCommandTest, OneLinePerServerFoundByBroadcastOrMulticast)
{
    SimProcess sim({"--servers", "4", "--versions", "1,2,3", "--twice", "all", "--vendors", "KVR,KVR,KVR,XYZ"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    writeSettings(sim.port());
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--multicast"}}) {
        const Run run = discover(options);
        EXPECT_EQ(run.status, 0) << run.error;
        EXPECT_EQ(run.error, "");
        // Comparing sets leaves the order of the answers open.
        EXPECT_EQ(addresses(run.lines), (std::set<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
        const std::set<std::string> lines(run.lines.begin(), run.lines.end());
        EXPECT_EQ(lines.count("127.0.0.4\tSim-3\tSIM103\tVexmon-sim server\t3\t02:00:5E:10:00:03\tSIM10003\t2\t"
                              "Printer 1: Ready: Paper jam; Printer 2: Not ready: Door open; General Status: Ready"),
                  1u)
            << run.lines.size();
        EXPECT_EQ(lines.count("127.0.0.2\tSim-1\tSIM101\tVexmon-sim server\t1\t02:00:5E:10:00:01\t1048577\t2\t"
                              "Printer 1: Ready; Printer 2: Not ready: Off line; General Status: Ready"),
                  1u);
    }
}

TEST_F(DiscoverCommandTest, TargetAsksOneServer)
{
    SimProcess sim({"--servers", "3"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    writeSettings(sim.port());
    const Run found = discover({"--target", "127.0.0.3"});
    EXPECT_EQ(found.status, 0) << found.error;
    ASSERT_EQ(found.lines.size(), 1u);
    // Sixteen characters cover the first two fields: 9 for the address, 5 for the name and 2 tabs.
    EXPECT_EQ(found.lines[0].substr(0, 16), "127.0.0.3\tSim-2\t");

    const Run silent = discover({"--target", "127.0.0.50"});
    EXPECT_EQ(silent.status, 0) << silent.error;
    EXPECT_TRUE(silent.lines.empty());
    EXPECT_EQ(silent.error, "");
}

TEST_F(DiscoverCommandTest, NothingFoundPrintsNothing)
{
    // No simulator is started, so no server answers on this port.
    writeSettings(snmp::test::freePort());
    const Run run = discover();
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.error, "");
}

TEST_F(DiscoverCommandTest, ARequestThatCannotBeSentEndsWithTheErrorBox)
{
    // Written directly because writeSettings() always puts in 127.0.0.1. The 999 exceeds the 255
    // that a part of an IPv4 address can hold, so the request has no valid destination.
    std::ofstream(settings()) << "[Access]\nBroadcastAddress=999.0.0.1\nDiscoveryPort=" << snmp::test::freePort()
                              << "\n";
    const Run run = discover();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.error.find("Error sending discovery request."), std::string::npos) << run.error;
    EXPECT_NE(run.error.find("EV7018"), std::string::npos) << run.error;
}

TEST_F(DiscoverCommandTest, DiscoveryOffInTheSettingsAsksNobody)
{
    SimProcess sim({"--servers", "2"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    writeSettings(sim.port(), "[Preferences]\nDiscoveryMode=2\n");
    const Run off = discover();
    EXPECT_EQ(off.status, 0);
    EXPECT_TRUE(off.lines.empty());
    // The status stays 0, and standard error names the setting that kept the run from asking.
    EXPECT_NE(off.error.find("DiscoveryMode=2"), std::string::npos) << off.error;
    // An explicit request still asks.
    const Run asked = discover({"--multicast"});
    EXPECT_EQ(asked.lines.size(), 2u) << asked.error;
    // Reaps the simulator, so its log no longer grows when the requests are counted.
    sim.stop();
    // Two runs were made but one request is expected, the one from --multicast: the first run must
    // send nothing.
    EXPECT_EQ(sim.requestsNaming(0), 1) << sim.errors();
}

// The headless monitor's start-up discovery names the simulated servers, and
// their traps arrive under those names; the device list is saved at the end.
TEST_F(DiscoverCommandTest, TheMonitorNamesTheServersItFoundAtStartUp)
{
    // The simulator starts first and must be told where its traps go, so the port is chosen before
    // either process exists and then given to both.
    const std::uint16_t trapPort = snmp::test::freePort();
    SimProcess sim({"--servers", "2", "--trap-to", "127.0.0.1:" + std::to_string(trapPort), "--trap-rate", "20"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    fs::create_directory(m_dir.path() / "logs");
    writeSettings(sim.port(), "[Logging]\nLogFileDirectory=" + (m_dir.path() / "logs").string() +
                                  "\n[General]\nMultipleInstance=1\n");
    VexmonProcess monitor({"--headless", "--settings", settings().string(), "--data-dir", VEXMON_SOURCE_DATA_DIR,
                           "--listen", "127.0.0.1", "--trap-port", std::to_string(trapPort)},
                          {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + m_dir.path().string()});
    // The monitor may be ended only after enough lines have arrived, as the names are judged by
    // them.
    ASSERT_TRUE(monitor.awaitOutputLines(5, kBound)) << monitor.output() << monitor.error();
    EXPECT_EQ(monitor.terminate(kBound), 0) << monitor.error();
    std::set<std::string> devices;
    for (const std::string& line : monitor.outputLines()) {
        const auto first = line.find('\t');
        const std::string device = line.substr(first + 1, line.find('\t', first + 1) - first - 1);
        if (device != "Vexmon") devices.insert(device + " " + line.substr(line.rfind('\t') + 1));
    }
    // Repeated traps of one server collapse in the set. A trap shown under anything but its
    // server's name would add an entry and fail.
    EXPECT_EQ(devices, (std::set<std::string>{"Sim-1 127.0.0.2", "Sim-2 127.0.0.3"})) << monitor.output();
    // Has to come after terminate(), because the device list is written when the monitor ends.
    std::ifstream saved(settings());
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DevAddr2=127.0.0.3"), std::string::npos) << text;
}

TEST_F(DiscoverCommandTest, BadOptionsAreUsageErrors)
{
    // The settings are valid, so the options alone can cause the refusal.
    writeSettings(snmp::test::freePort());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"discover", "--target", "printer.example"}, "--target needs a dotted IPv4 address"},
        {{"--multicast"}, "--target and --multicast belong to discover"},
        {{"discover", "extra"}, "unexpected argument 'extra'"},
        {{"--bindery"}, "--ipx and --bindery belong to discover"},
        {{"discover", "--ipx", "--bindery"}, "give one"},
        {{"discover", "--ipx", "--target", "192.0.2.7"}, "--target with --ipx needs NETWORK-NODE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--settings", settings().string()});
        VexmonProcess program(arguments, {"QT_QPA_PLATFORM=offscreen"});
        // Status 2 sets usage errors apart from the 1 of a failed send and the 0 of an empty run.
        EXPECT_EQ(program.finish(kBound), 2);
        EXPECT_NE(program.error().find(c.message), std::string::npos) << program.error();
    }
}

}  // namespace
}  // namespace vexmon::test
