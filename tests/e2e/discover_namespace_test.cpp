// Discovery with the program's own defaults: a broadcast to 255.255.255.255
// and a multicast to 224.0.1.55 on port 4201. These run only inside a network
// namespace the test makes (unshare -rn): its loopback up, with a broadcast
// route and a multicast route on it, and vexmon-sim taking broadcasts and the
// group there. Where namespaces are not allowed the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "snmp/net_snmp_peers.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using snmp::test::TempDir;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inside the namespace: refuses to go on unless lo is the only interface.
constexpr char kScript[] = R"SH(set -eu
[ "$(ip -o link | wc -l)" -eq 1 ] || { echo "not in a namespace of our own" >&2; exit 3; }
ip link set lo up
ip link set lo multicast on
ip route add broadcast 255.255.255.255 dev lo src 127.0.0.1 table local
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
"$SIM" --servers 3 --segment 0.0.0.0 --multicast-group 224.0.1.55 --port 4201 >"$WORK/sim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q 'discovery port' "$WORK/sim.out" && break; sleep 0.1; done
"$VEXMON" discover --settings "$WORK/discover.ini" >"$WORK/broadcast.out" 2>"$WORK/broadcast.err"
"$VEXMON" discover --settings "$WORK/discover.ini" --multicast >"$WORK/multicast.out" 2>"$WORK/multicast.err"
# The headless monitor's start-up discovery, with the defaults, then its end.
"$VEXMON" --headless --settings "$WORK/monitor.ini" --data-dir "$DATA" --listen 127.0.0.1 --trap-port 10162 \
  >"$WORK/monitor.out" 2>"$WORK/monitor.err" &
monitor=$!
for _ in $(seq 300); do grep -q 'listening for traps' "$WORK/monitor.err" && break; sleep 0.1; done
kill -TERM $monitor
wait $monitor
)SH";

TEST(DiscoveryNamespaceTest, TheRealBroadcastAddressAndGroupInANamespaceOfItsOwn)
{
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed): the real broadcast address "
                        "and multicast group are tested only inside one";
    TempDir work;
    ASSERT_FALSE(work.path().empty());
    // Nothing but the time-out is set: the addresses and the port are the defaults.
    std::ofstream(work.path() / "discover.ini") << "[Timeouts]\nDiscoveryTimeout=400\n";
    fs::create_directory(work.path() / "logs");
    std::ofstream(work.path() / "monitor.ini")
        << "[Timeouts]\nDiscoveryTimeout=400\n[Logging]\nLogFileDirectory=" << (work.path() / "logs").string()
        << "\n[General]\nMultipleInstance=1\n";
    std::ofstream(work.path() / "run.sh") << kScript;
    const std::string command =
        "env SIM=" VEXMON_SIM_PROGRAM " VEXMON=" VEXMON_PROGRAM " DATA=" VEXMON_SOURCE_DATA_DIR " WORK=" +
        work.path().string() + " TMPDIR=" + work.path().string() + " QT_QPA_PLATFORM=offscreen unshare -rn bash " +
        (work.path() / "run.sh").string() + " >" + (work.path() / "run.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << readFile(work.path() / "run.log") << readFile(work.path() / "monitor.err");

    for (const char* kind : {"broadcast", "multicast"}) {
        SCOPED_TRACE(kind);
        std::istringstream out(readFile(work.path() / (std::string(kind) + ".out")));
        std::vector<std::string> names;
        for (std::string line; std::getline(out, line);) names.push_back(line.substr(0, line.find('\t', 10)));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"127.0.0.2\tSim-1", "127.0.0.3\tSim-2", "127.0.0.4\tSim-3"}));
        EXPECT_EQ(readFile(work.path() / (std::string(kind) + ".err")), "");
    }
    const std::string saved = readFile(work.path() / "monitor.ini");
    for (const char* entry : {"DevAddr1=127.0.0.", "DevAddr3=127.0.0.", "DevName2=Sim-"})
        EXPECT_NE(saved.find(entry), std::string::npos) << entry << "\n" << saved;
}

}  // namespace
}  // namespace vexmon::test
