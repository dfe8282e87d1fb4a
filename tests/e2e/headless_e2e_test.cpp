// The program as a user runs it: the headless monitor on a loopback high port
// with its own settings file and log folder, traps from Net-SNMP's snmptrap and
// snmpinform over IPv4 and IPv6, the printed lines, the event log read back by
// `vexmon dump`, and the notes and numbered logs of a second start.
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/vexmon_process.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using snmp::test::NetSnmpTrapSender;
using snmp::test::TempDir;

constexpr milliseconds kBound{20000};
constexpr char kListening[] = "listening for traps";
constexpr char kStartLogging[] = "Vexmon\tStart Logging\tNote\t";
constexpr char kStopLogging[] = "Vexmon\tStop Logging\tNote\t";
constexpr char kLogRolled[] = "Vexmon\tLog Rolled\tNote\t";
// The log header's creation time: a SYSTEMTIME whose first field is the year.
constexpr std::streamoff kHeaderCreatedYear = 12;

// A line without its date and time, which follow the user's locale.
std::string withoutTime(const std::string& line)
{
    const auto tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

std::vector<std::string> withoutTimes(const std::vector<std::string>& lines)
{
    std::vector<std::string> result;
    for (const std::string& line : lines) result.push_back(withoutTime(line));
    return result;
}

struct TrapCase {
    const char* name;
    const char* version;
    std::vector<std::string> arguments;
    const char* line;  // the printed line without its time; empty: nothing is printed
};

const std::vector<TrapCase>& trapCases()
{
    static const std::vector<TrapCase> cases{
        {"link down, generic 2",
         "1",
         {"1.3.6.1.4.1.32473", "127.0.0.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"},
         "127.0.0.1\tCommunication link down, interface 3\tWarning\t127.0.0.1"},
        {"no definition", "1", {"1.3.6.1.4.1.32473", "127.0.0.1", "6", "12", ""}, ""},
        {"paper out",
         "1",
         {"1.3.6.1.4.1.32473", "127.0.0.1", "6", "1", "", "1.3.6.1.4.1.32473.6.2.1.0", "i", "2",
          "1.3.6.1.4.1.32473.6.2.2.0", "s", "LPT2"},
         "127.0.0.1\tPaper out on port 2 (LPT2)\tUrgent\t127.0.0.1"},
        {"SNMPv2c is refused", "2c", {"", "1.3.6.1.6.3.1.1.5.1"}, ""},
        {"offline with its label",
         "1",
         {"1.3.6.1.4.1.32473", "127.0.0.1", "6", "3", "", "1.3.6.1.4.1.32473.6.2.1.0", "i", "1",
          "1.3.6.1.4.1.32473.6.2.2.0", "s", "Tray", "1.3.6.1.4.1.32473.6.2.3.0", "i", "2"},
         "127.0.0.1\tPrinter on port 1 (Tray) is Offline\tUrgent\t127.0.0.1"},
        {"a tab in a value stays on its line",
         "1",
         {"1.3.6.1.4.1.32473", "127.0.0.1", "6", "2", "", "1.3.6.1.4.1.32473.6.2.1.0", "i", "4",
          "1.3.6.1.4.1.32473.6.2.2.0", "s", "A\tB"},
         "127.0.0.1\tToner low on port 4 (A B)\tWarning\t127.0.0.1"},
    };
    return cases;
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_snmptrap.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        ASSERT_FALSE(m_dir.path().empty());
        fs::create_directory(logs());
        writeSettings("1");
    }

    fs::path logs() const { return m_dir.path() / "logs"; }
    fs::path settings() const { return m_dir.path() / "vexmon.ini"; }

    // The log in its folder; LogMode 1 overwrites by size, 2 rolls by period.
    void writeSettings(const std::string& logMode, const std::string& extra = "[General]\nMultipleInstance=1\n")
    {
        std::ofstream(settings()) << "[Logging]\nLogFileDirectory=" << logs().string() << "\nLogMode=" << logMode
                                  << "\nRollPeriod=0\n"
                                  << "[Preferences]\nDiscoveryMode=2\n"  // no discovery: nothing leaves the machine
                                  << extra;
    }

    std::vector<std::string> environment() const
    {
        // The single-instance socket lives in the temporary folder: one per test.
        return {"TMPDIR=" + m_dir.path().string(), "QT_QPA_PLATFORM=offscreen"};
    }

    std::unique_ptr<VexmonProcess> startMonitor(std::uint16_t port, const std::string& listen = "127.0.0.1",
                                                const fs::path& settingsFile = {})
    {
        const fs::path file = settingsFile.empty() ? settings() : settingsFile;
        auto monitor = std::make_unique<VexmonProcess>(
            std::vector<std::string>{"--headless", "--settings", file.string(), "--data-dir", VEXMON_SOURCE_DATA_DIR,
                                     "--listen", listen, "--trap-port", std::to_string(port)},
            environment());
        EXPECT_TRUE(monitor->started());
        return monitor;
    }

    // `vexmon dump` of the files; its lines and exit status.
    int dump(const std::vector<fs::path>& files, std::vector<std::string>& lines, std::string* error = nullptr)
    {
        std::vector<std::string> arguments{"dump", "--settings", settings().string(), "--data-dir",
                                           VEXMON_SOURCE_DATA_DIR};
        for (const fs::path& file : files) arguments.push_back(file.string());
        VexmonProcess run(arguments, environment());
        const int status = run.finish(kBound);
        lines = run.outputLines();
        if (error != nullptr) *error = run.error();
        return status;
    }

    // One run: start, the given traps, then SIGTERM. The printed lines.
    std::vector<std::string> runOnce(const std::vector<TrapCase>& traps)
    {
        const std::uint16_t port = snmp::test::freePort();
        auto monitor = startMonitor(port);
        EXPECT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
        std::size_t expected = 1;  // "Start Logging"
        for (const TrapCase& trap : traps) {
            SCOPED_TRACE(trap.name);
            EXPECT_EQ(m_snmptrap.send(port, trap.version, trap.arguments), 0) << m_snmptrap.log();
            if (*trap.line != '\0') ++expected;
        }
        EXPECT_TRUE(monitor->awaitOutputLines(expected, kBound)) << monitor->output() << monitor->error();
        EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();
        return monitor->outputLines();
    }

    TempDir m_dir;
    NetSnmpTrapSender m_snmptrap;
};

TEST_F(HeadlessTest, PrintsShownEventsAndLogsThemWithTheNotes)
{
    const std::uint16_t port = snmp::test::freePort();
    auto monitor = startMonitor(port);
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    ASSERT_TRUE(monitor->awaitOutputLines(1, kBound)) << monitor->error();

    std::vector<std::string> expected{kStartLogging};
    for (const TrapCase& trap : trapCases()) {
        SCOPED_TRACE(trap.name);
        ASSERT_EQ(m_snmptrap.send(port, trap.version, trap.arguments), 0) << m_snmptrap.log();
        if (*trap.line == '\0') continue;
        expected.push_back(trap.line);
        // Waiting for each keeps the expected order independent of the batches.
        ASSERT_TRUE(monitor->awaitOutputLines(expected.size(), kBound)) << monitor->output() << monitor->error();
    }
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();

    EXPECT_EQ(withoutTimes(monitor->outputLines()), expected);
    for (const std::string& line : monitor->outputLines()) EXPECT_NE(line.find('\t'), 0U) << "no time: " << line;
    // Every datagram is accounted for: four built (the undefined one too), one refused.
    EXPECT_NE(monitor->error().find("datagrams 6, refused 1, unusable 0, undefined 1, built 4; delivered 4, shown 4"),
              std::string::npos)
        << monitor->error();

    std::vector<std::string> logged;
    ASSERT_EQ(dump({logs() / "Event1.log"}, logged), 0);
    expected.push_back(kStopLogging);
    EXPECT_EQ(withoutTimes(logged), expected);
    // The log keeps the times the monitor printed.
    ASSERT_EQ(logged.size(), monitor->outputLines().size() + 1);
    for (std::size_t i = 0; i < monitor->outputLines().size(); ++i) EXPECT_EQ(logged[i], monitor->outputLines()[i]);
}

// With "Access"/"AcceptV2c" set, a monitor listening on "::" takes SNMPv2c traps
// and informs (snmpinform gets its answer) from IPv6 and IPv4 senders, shown by
// their own address; `vexmon dump` reads the same events back from the log.
TEST_F(HeadlessTest, DualStackMonitorTakesV2cTrapsAndInforms)
{
    if (!snmp::test::ipv6LoopbackAvailable()) GTEST_SKIP() << snmp::test::kNoIpv6;
    const NetSnmpTrapSender snmpinform("snmpinform");
    if (!snmpinform.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
    writeSettings("1", "[Access]\nAcceptV2c=1\n[General]\nMultipleInstance=1\n");
    const std::uint16_t port = snmp::test::freePort();
    const std::string ipv6 = "udp6:[::1]:" + std::to_string(port);
    const std::string ipv4 = "udp:127.0.0.1:" + std::to_string(port);
    const std::vector<std::string> paperOut{
        "", "1.3.6.1.4.1.32473.0.1", "1.3.6.1.4.1.32473.6.2.1.0", "i", "2", "1.3.6.1.4.1.32473.6.2.2.0", "s", "LPT2"};
    const std::vector<std::string> linkDown{"", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"};
    struct Case {
        const char* name;
        const NetSnmpTrapSender& tool;
        std::string destination;
        const char* version;
        std::vector<std::string> arguments;
        const char* line;
    };
    const std::vector<Case> cases{
        {"v2c trap over IPv6", m_snmptrap, ipv6, "2c", paperOut, "::1\tPaper out on port 2 (LPT2)\tUrgent\t::1"},
        {"v2c inform over IPv4", snmpinform, ipv4, "2c", paperOut,
         "127.0.0.1\tPaper out on port 2 (LPT2)\tUrgent\t127.0.0.1"},
        {"v2c inform over IPv6", snmpinform, ipv6, "2c", linkDown,
         "::1\tCommunication link down, interface 3\tWarning\t::1"},
        {"v1 trap over IPv6",
         m_snmptrap,
         ipv6,
         "1",
         {"1.3.6.1.4.1.32473", "127.0.0.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"},
         "::1\tCommunication link down, interface 3\tWarning\t::1"},
    };
    auto monitor = startMonitor(port, "::");
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    std::vector<std::string> expected{kStartLogging};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.tool.sendTo(c.destination, c.version, c.arguments), 0) << c.tool.log() << monitor->error();
        expected.push_back(c.line);
        ASSERT_TRUE(monitor->awaitOutputLines(expected.size(), kBound)) << monitor->output() << monitor->error();
    }
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();
    EXPECT_EQ(withoutTimes(monitor->outputLines()), expected);
    EXPECT_NE(monitor->error().find("datagrams 4, refused 0, unusable 0, undefined 0, built 4"), std::string::npos)
        << monitor->error();

    std::vector<std::string> logged;
    ASSERT_EQ(dump({logs() / "Event1.log"}, logged), 0);
    expected.push_back(kStopLogging);
    EXPECT_EQ(withoutTimes(logged), expected);
}

// A second start as the settings say: overwrite-by-size continues the same
// file; roll-by-period rolls a log made on an earlier day to the next number.
TEST_F(HeadlessTest, SecondStartContinuesOrRollsTheNumberedLog)
{
    const TrapCase& linkDown = trapCases().front();
    struct Case {
        const char* name;
        const char* logMode;
        bool backdate;                                // the first log was made a year ago
        std::vector<std::vector<std::string>> files;  // the lines of Event1.log, Event2.log, ...
    };
    const std::vector<Case> cases{
        {"overwrite by size continues",
         "1",
         false,
         {{kStartLogging, linkDown.line, kStopLogging, kStartLogging, linkDown.line, kStopLogging}}},
        {"roll by day rolls on the next day",
         "2",
         true,
         {{kStartLogging, linkDown.line, kStopLogging}, {kLogRolled, kStartLogging, linkDown.line, kStopLogging}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(logs());
        fs::create_directory(logs());
        writeSettings(c.logMode);

        runOnce({linkDown});
        if (c.backdate) {
            std::fstream header(logs() / "Event1.log", std::ios::in | std::ios::out | std::ios::binary);
            char year[2];
            header.seekg(kHeaderCreatedYear);
            header.read(year, 2);
            const quint16 earlier = qFromLittleEndian<quint16>(year) - 1;
            qToLittleEndian(earlier, year);
            header.seekp(kHeaderCreatedYear);
            header.write(year, 2);
        }
        runOnce({linkDown});

        std::vector<fs::path> present;
        for (const auto& entry : fs::directory_iterator(logs())) present.push_back(entry.path().filename());
        EXPECT_EQ(present.size(), c.files.size());
        for (std::size_t n = 0; n < c.files.size(); ++n) {
            std::vector<std::string> logged;
            EXPECT_EQ(dump({logs() / ("Event" + std::to_string(n + 1) + ".log")}, logged), 0);
            EXPECT_EQ(withoutTimes(logged), c.files[n]) << "Event" << n + 1 << ".log";
        }
    }
}

// One copy per settings: a second headless copy on the same settings (named by
// another path to the same file) asks the first to come forward and fails; one
// on other settings, with its own log folder and port, runs beside it.
TEST_F(HeadlessTest, SecondCopyOnTheSameSettingsEndsOneOnOtherSettingsRuns)
{
    writeSettings("1", "[General]\nMultipleInstance=0\n");
    auto first = startMonitor(snmp::test::freePort());
    ASSERT_TRUE(first->awaitError(kListening, kBound)) << first->error();

    const fs::path sameSettings = m_dir.path() / "logs" / ".." / "vexmon.ini";
    auto second = startMonitor(snmp::test::freePort(), "127.0.0.1", sameSettings);
    EXPECT_EQ(second->finish(kBound), 1);
    EXPECT_NE(second->error().find("vexmon: another copy is running with the settings " +
                                   fs::canonical(settings()).string() +
                                   "; it was asked to come forward, and this "
                                   "one ends"),
              std::string::npos)
        << second->error();
    EXPECT_TRUE(second->outputLines().empty()) << second->output();
    EXPECT_TRUE(first->awaitError("another copy was started", kBound)) << first->error();

    const fs::path otherLogs = m_dir.path() / "other-logs";
    fs::create_directory(otherLogs);
    const fs::path otherSettings = m_dir.path() / "other.ini";
    std::ofstream(otherSettings) << "[Logging]\nLogFileDirectory=" << otherLogs.string()
                                 << "\n[Preferences]\nDiscoveryMode=2\n[General]\nMultipleInstance=0\n";
    auto other = startMonitor(snmp::test::freePort(), "127.0.0.1", otherSettings);
    ASSERT_TRUE(other->awaitError(kListening, kBound)) << other->error();
    EXPECT_EQ(other->error().find("another copy"), std::string::npos) << other->error();
    EXPECT_EQ(other->terminate(kBound), 0);
    EXPECT_TRUE(fs::exists(otherLogs / "Event1.log"));
    EXPECT_EQ(first->terminate(kBound), 0);
}

// A port held by another program: message 2101, and the monitor runs on and logs.
TEST_F(HeadlessTest, HeldPortIsReportedAndTheMonitorRunsOn)
{
    const snmp::test::LoopbackPeer holder;
    auto monitor = startMonitor(holder.port());
    ASSERT_TRUE(monitor->awaitError("SNMP Initialization Error - Exit Vexmon", kBound)) << monitor->error();
    ASSERT_TRUE(monitor->awaitError("--trap-port", kBound)) << monitor->error();
    ASSERT_TRUE(monitor->awaitOutputLines(1, kBound));
    EXPECT_EQ(monitor->terminate(kBound), 0);
    EXPECT_EQ(withoutTimes(monitor->outputLines()), std::vector<std::string>{kStartLogging});

    std::vector<std::string> logged;
    ASSERT_EQ(dump({logs() / "Event1.log"}, logged), 0);
    EXPECT_EQ(withoutTimes(logged), (std::vector<std::string>{kStartLogging, kStopLogging}));
}

// A foreign file, a cut-off log, a log whose chain does not add up and a FIFO:
// the error box text on standard error, a failing status, and the rows that
// could be read (the next file still follows).
TEST_F(HeadlessTest, DumpReportsForeignAndDamagedFiles)
{
    runOnce({trapCases().front()});
    const fs::path good = logs() / "Event1.log";
    const fs::path foreign = m_dir.path() / "foreign.log";
    std::ofstream(foreign) << "not an event log, but long enough to hold a header of fifty-two bytes";

    // The last record (Stop Logging) loses its tail.
    const fs::path damaged = m_dir.path() / "damaged.log";
    fs::copy_file(good, damaged);
    fs::resize_file(damaged, fs::file_size(good) - 4);

    // The second record's type word made an end-of-block marker: the block ends
    // early, and the chain says no block follows.
    const fs::path shortened = m_dir.path() / "shortened.log";
    fs::copy_file(good, shortened);
    {
        constexpr std::streamoff kFirstRecord = 52 + 24;
        constexpr std::streamoff kNoteSize = 18;
        std::fstream file(shortened, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kFirstRecord + kNoteSize);
        file.write("\x03\x00", 2);
        ASSERT_TRUE(file.good());
    }

    // Nothing writes to it: a read that blocked would end only at the bound.
    const fs::path fifo = m_dir.path() / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::vector<fs::path> files;
        int status;
        std::vector<std::string> lines;
        const char* error;
    };
    const std::string linkDown = trapCases().front().line;
    const std::vector<Case> cases{
        {"a good log", {good}, 0, {kStartLogging, linkDown, kStopLogging}, ""},
        {"a foreign file, then a good log",
         {foreign, good},
         1,
         {kStartLogging, linkDown, kStopLogging},
         "Unable to open event log file."},
        {"a damaged log", {damaged}, 1, {kStartLogging, linkDown}, "Unable to read event log."},
        {"a chain that ends early",
         {shortened},
         1,
         {kStartLogging},
         "Unable to decode an event that was retrieved from the event log."},
        {"a FIFO, then a good log",
         {fifo, good},
         1,
         {kStartLogging, linkDown, kStopLogging},
         "The file could not be accessed."},
        {"a missing file", {m_dir.path() / "none.log"}, 1, {}, "The file could not be located."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        std::string error;
        EXPECT_EQ(dump(c.files, lines, &error), c.status);
        EXPECT_EQ(withoutTimes(lines), c.lines);
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

// A settings file written by hand is plain INI: its [General] section's view
// selection method (by device address: the device shows port 2 only) hides the
// offline trap of port 1 but still logs it, and the saved file keeps that one
// [General] section.
TEST_F(HeadlessTest, GeneralSectionOfAHandWrittenSettingsFileTakesEffect)
{
    writeSettings("1", "[General]\nMultipleInstance=1\nViewSelectionMethod=2\n"
                       "[Devices]\nDevName1=127.0.0.1\nDevAddr1=127.0.0.1\nDevLog1=0\nDevDisplay1=2\n"
                       "DevReport1=0\nDevNumPort1=4\n");
    const TrapCase& offlinePort1 = trapCases()[4];
    const TrapCase& paperOutNoPort = trapCases()[2];
    const std::uint16_t port = snmp::test::freePort();
    auto monitor = startMonitor(port);
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    for (const TrapCase* trap : {&offlinePort1, &paperOutNoPort})
        ASSERT_EQ(m_snmptrap.send(port, trap->version, trap->arguments), 0) << m_snmptrap.log();
    ASSERT_TRUE(monitor->awaitOutputLines(2, kBound)) << monitor->output() << monitor->error();
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();
    EXPECT_EQ(withoutTimes(monitor->outputLines()), (std::vector<std::string>{kStartLogging, paperOutNoPort.line}));

    std::vector<std::string> logged;
    ASSERT_EQ(dump({logs() / "Event1.log"}, logged), 0);
    EXPECT_EQ(withoutTimes(logged),
              (std::vector<std::string>{kStartLogging, offlinePort1.line, paperOutNoPort.line, kStopLogging}));

    std::ifstream saved(settings());
    std::vector<std::string> lines;
    for (std::string line; std::getline(saved, line);) lines.push_back(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[General]"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[%General]"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ViewSelectionMethod=2"), 1);
}

// `vexmon report` over logs the monitor wrote: the wizard's file order with a
// file reached twice counted once, both text forms, the report filter and
// --all-events, and each status.
TEST_F(HeadlessTest, ReportCountsLoggedEventsAndEndsWithItsStatus)
{
    runOnce(trapCases());
    const fs::path good = logs() / "Event1.log";
    const fs::path damaged = m_dir.path() / "damaged.log";
    fs::copy_file(good, damaged);
    fs::resize_file(damaged, fs::file_size(good) - 4);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> lines;
        const char* error;  // part of standard error; empty: nothing there
        const char* notInError = "No events matched";
    };
    const std::vector<std::string> byName{"Event\tEvents",      "Link Down\t1", "Paper Out\t1",
                                          "Printer Offline\t1", "Toner Low\t1", "Totals\t4"};
    const std::string folder = logs().string();
    const std::vector<Case> cases{
        {"a folder's logs", {"events by name", folder}, 0, byName, ""},
        {"a file named twice and reached through its folder",
         {"Events by Name", good.string(), folder + "/../logs//Event1.log", folder},
         0,
         byName,
         "A duplicate log file"},
        {"the comma form",
         {"--format", "comma", "Events by Device", good.string()},
         0,
         {"\"Device\",\"Events\",\"Paper Out\",\"Toner Low\",\"Offline\"", "\"127.0.0.1\",\"4\",\"1\",\"1\",\"1\"",
          "\"Totals\",\"4\",\"1\",\"1\",\"1\""},
         ""},
        {"a missing file is named and skipped",
         {"Events by Name", (m_dir.path() / "none.log").string(), good.string()},
         0,
         byName,
         "none.log: the file does not exist"},
        {"an unknown report", {"No Such Report", good.string()}, 1, {}, "no report named 'No Such Report'"},
        {"a damaged log", {"Events by Name", damaged.string()}, 1, {}, "Unable to read event log."},
        {"a bad form", {"--format", "csv", "Events by Name", good.string()}, 1, {}, "--format needs tab or comma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"report", "--settings", settings().string(), "--data-dir",
                                           VEXMON_SOURCE_DATA_DIR};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        VexmonProcess run(arguments, environment());
        EXPECT_EQ(run.finish(kBound), c.status) << run.error();
        EXPECT_EQ(run.outputLines(), c.lines);
        if (*c.error != '\0') {
            EXPECT_NE(run.error().find(c.error), std::string::npos) << run.error();
        } else {
            EXPECT_EQ(run.error(), "");
        }
        EXPECT_EQ(run.error().find(c.notInError), std::string::npos) << run.error();
    }

    // The report filter by community names, with none listed, passes nothing.
    writeSettings("1", "[General]\nMultipleInstance=1\nReportSelectionMethod=1\n");
    for (const bool allEvents : {false, true}) {
        SCOPED_TRACE(allEvents ? "--all-events" : "report filter");
        std::vector<std::string> arguments{"report",     "--settings",           settings().string(),
                                           "--data-dir", VEXMON_SOURCE_DATA_DIR, "Events by Name",
                                           good.string()};
        if (allEvents) arguments.push_back("--all-events");
        VexmonProcess run(arguments, environment());
        EXPECT_EQ(run.finish(kBound), allEvents ? 0 : 2) << run.error();
        EXPECT_EQ(run.outputLines(), allEvents ? byName : std::vector<std::string>{});
        EXPECT_EQ(run.error().find("No events matched the report filter.") != std::string::npos, !allEvents)
            << run.error();
    }
}

}  // namespace
}  // namespace vexmon::test
