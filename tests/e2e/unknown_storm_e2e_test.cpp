// The headless program with the unknown-trap printing and the storm guard
// turned on from its command line and settings file: an unknown trap from
// Net-SNMP's snmptrap printed on standard error, a burst over the storm limit
// summed up in an event that the log keeps and `vexmon dump` reads back with
// the sample trapdef.ini.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/vexmon_process.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
namespace ber = snmp::test;
using snmp::test::NetSnmpTrapSender;
using snmp::test::TempDir;

constexpr milliseconds kBound{20000};
constexpr int kStormLimit = 2;
constexpr int kBurst = 20;

// "Paper Out" of the sample trapdef.ini.
std::vector<std::uint8_t> paperOut()
{
    return ber::message(
        ber::v1TrapPdu(6, 1,
                       ber::bindings({ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0}, ber::integer(2)),
                                      ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 2, 0}, ber::octets("LPT2"))})));
}

// The number after `label` in the text; -1 when the label is not there.
long numberAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}

TEST(UnknownAndStormTest, UnknownTrapsArePrintedAndAStormIsSummedUpInALoggedEvent)
{
    const NetSnmpTrapSender snmptrap;
    if (!snmptrap.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
    const TempDir dir;
    const fs::path logs = dir.path() / "logs";
    fs::create_directory(logs);
    const fs::path settings = dir.path() / "vexmon.ini";
    std::ofstream(settings) << "[Logging]\nLogFileDirectory=" << logs.string() << "\nLogMode=1\n"
                            << "[Preferences]\nDiscoveryMode=2\n"
                            << "[Access]\nStormLimit=" << kStormLimit << "\n[General]\nMultipleInstance=1\n";
    const std::vector<std::string> environment{"TMPDIR=" + dir.path().string(), "QT_QPA_PLATFORM=offscreen"};
    const std::uint16_t port = snmp::test::freePort();
    VexmonProcess monitor({"--headless", "--print-unknown", "--settings", settings.string(), "--data-dir",
                           VEXMON_SOURCE_DATA_DIR, "--listen", "127.0.0.1", "--trap-port", std::to_string(port)},
                          environment);
    ASSERT_TRUE(monitor.awaitError("listening for traps", kBound)) << monitor.error();

    ASSERT_EQ(
        snmptrap.send(port, "1",
                      {"1.3.6.1.4.1.32473.77", "127.0.0.1", "6", "3", "", "1.3.6.1.4.1.32473.77.1.0", "s", "Hello"}),
        0)
        << snmptrap.log();
    ASSERT_TRUE(monitor.awaitError("vexmon: unknown trap\t", kBound)) << monitor.error();
    const std::size_t unknownAt = monitor.error().find("vexmon: unknown trap\t");
    const std::string unknownLine =
        monitor.error().substr(unknownAt, monitor.error().find('\n', unknownAt) - unknownAt);
    const std::string unknownEnd = "\t127.0.0.1\tpublic\t1.3.6.1.4.1.32473.77.0.3\t1.3.6.1.4.1.32473.77.1.0 = Hello";
    EXPECT_EQ(unknownLine.substr(unknownLine.size() - std::min(unknownLine.size(), unknownEnd.size())), unknownEnd);

    // The burst leaves in far less than a second: the guard's report covers all of it.
    const snmp::test::LoopbackPeer sender;
    const std::vector<std::uint8_t> trap = paperOut();
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(sender.sendTo(port, trap));
    const auto stormLine = [&monitor]() -> std::string {
        for (const std::string& line : monitor.outputLines()) {
            if (line.find("\tStorm from 127.0.0.1: ") != std::string::npos) return line;
        }
        return {};
    };
    while (stormLine().empty() && monitor.awaitOutputLines(monitor.outputLines().size() + 1, kBound)) {}
    const std::string storm = stormLine();
    ASSERT_FALSE(storm.empty()) << monitor.output() << monitor.error();
    EXPECT_NE(storm.find(" traps suppressed\tWarning\t127.0.0.1"), std::string::npos) << storm;

    // Once the first storm has ended, a second burst, and the end before the storm's first report
    // (a second after it began; its admitted traps are printed 900 ms after they came): the end reports it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::size_t linesBefore = monitor.outputLines().size();
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(sender.sendTo(port, trap));
    ASSERT_TRUE(monitor.awaitOutputLines(linesBefore + 1, kBound)) << monitor.output() << monitor.error();
    EXPECT_EQ(monitor.terminate(kBound), 0) << monitor.error();
    const long heldBack = numberAfter(monitor.error(), "held back by the storm guard ");
    EXPECT_EQ(numberAfter(monitor.error(), "undefined "), 1) << monitor.error();

    VexmonProcess dump(
        {"dump", "--settings", settings.string(), "--data-dir", VEXMON_SOURCE_DATA_DIR, (logs / "Event1.log").string()},
        environment);
    ASSERT_EQ(dump.finish(kBound), 0) << dump.error();
    std::vector<std::string> storms;
    long reported = 0;
    int paperOutLogged = 0;
    for (const std::string& line : dump.outputLines()) {
        paperOutLogged += line.find("\tPaper out on port 2 (LPT2)\t") != std::string::npos ? 1 : 0;
        if (line.find("\tStorm from 127.0.0.1: ") == std::string::npos) continue;
        storms.push_back(line);
        reported += numberAfter(line, "Storm from 127.0.0.1: ");
    }
    // The first report as printed; every trap held back is in a logged report, every other one logged itself.
    ASSERT_GE(storms.size(), 2U) << dump.output();
    EXPECT_EQ(storms.front(), storm);
    EXPECT_EQ(reported, heldBack);
    EXPECT_EQ(paperOutLogged + reported, 2 * kBurst) << dump.output();
    // Only the limit passes within a second (the unknown trap of the same sender counted with it).
    EXPECT_LE(paperOutLogged, 4 * kStormLimit) << dump.output();
}

}  // namespace
}  // namespace vexmon::test
