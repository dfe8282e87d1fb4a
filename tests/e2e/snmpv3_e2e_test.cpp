// SNMPv3 end to end: the headless monitor with a users file, traps and informs
// from Net-SNMP shown and logged as any event, refusals counted by cause, a
// users file that others may read refused, and no secret in any output.
#include <sys/stat.h>

#include <gtest/gtest.h>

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
using snmp::test::Child;
using snmp::test::findTool;
using snmp::test::TempDir;

// Starts the monitor with a file of two SNMPv3 users, sends it notifications with the Net-SNMP
// tools and checks the printed lines, the refusal counters and the files left behind. SetUp writes
// the settings and users files, startMonitor launches the process and send runs one tool to its
// end. Tests wait for kListening before they send, since a trap sent earlier would be lost. A
// refused trap prints nothing, so sendMarker follows it with a plain v1 trap whose line shows that
// the monitor has got past it. The counters are read after terminate().
constexpr milliseconds kBound{20000};
constexpr char kListening[] = "listening for traps";
// The passphrases are unusual strings, so a hit in the search for them can hardly be chance.
// Net-SNMP demands at least eight characters.
constexpr char kAuthSecret[] = "auth-secret-7Qz";
constexpr char kPrivSecret[] = "priv-secret-9Kw";
constexpr char kWrongSecret[] = "wrong-secret-3Xv";
// Uptime (empty), trap OID, then name, type and value triples. The OID ending in .0.1 is the v2
// form of enterprise 1.3.6.1.4.1.32473 with specific trap 1.
const std::vector<std::string> kPaperOut{
    "", "1.3.6.1.4.1.32473.0.1", "1.3.6.1.4.1.32473.6.2.1.0", "i", "2", "1.3.6.1.4.1.32473.6.2.2.0", "s", "LPT2"};
// The two variables fill the text: 2 is the port and LPT2 the name in brackets.
constexpr char kPaperOutLine[] = "127.0.0.1\tPaper out on port 2 (LPT2)\tUrgent\t127.0.0.1";

// Cuts at the first tab only, so the remaining fields keep their tabs; a line without a tab comes
// back whole.
std::string withoutTime(const std::string& line)
{
    const auto tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SnmpV3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both tools are needed, as an inform is sent by its own program.
        if (findTool("snmptrap").empty() || findTool("snmpinform").empty()) GTEST_SKIP() << "Net-SNMP is missing";
        fs::create_directory(logs());
        std::ofstream(m_dir.path() / "vexmon.ini")
            << "[Logging]\nLogFileDirectory=" << logs().string() << "\n[Preferences]\nDiscoveryMode=2\n"
            << "[General]\nMultipleInstance=1\n";
        // The two users differ in their protocols, SHA-256 with AES and SHA with DES, and share
        // their passphrases, so one pair of secrets serves both.
        std::ofstream(users()) << "[ops]\nAuthProtocol=SHA-256\nAuthPassphrase=" << kAuthSecret
                               << "\nPrivProtocol=AES\nPrivPassphrase=" << kPrivSecret << "\n\n[desk]\n"
                               << "AuthProtocol=SHA\nAuthPassphrase=" << kAuthSecret
                               << "\nPrivProtocol=DES\nPrivPassphrase=" << kPrivSecret << "\n";
        // Replaces whatever the umask gave with 0600, because the monitor refuses a users file
        // that others may read.
        fs::permissions(users(), fs::perms::owner_read | fs::perms::owner_write);
    }

    fs::path logs() const { return m_dir.path() / "logs"; }
    fs::path users() const { return m_dir.path() / "usm-users.ini"; }

    // Returns without waiting for the monitor to be ready; that is left to the caller.
    std::unique_ptr<VexmonProcess> startMonitor(std::uint16_t port)
    {
        return std::make_unique<VexmonProcess>(
            std::vector<std::string>{"--headless", "--settings", (m_dir.path() / "vexmon.ini").string(), "--data-dir",
                                     VEXMON_SOURCE_DATA_DIR, "--listen", "127.0.0.1", "--trap-port",
                                     std::to_string(port), "--usm-users", users().string()},
            std::vector<std::string>{"TMPDIR=" + m_dir.path().string(), "QT_QPA_PLATFORM=offscreen"});
    }

    // snmptrap or snmpinform -v 3 with authPriv; its exit status.
    int send(const char* tool, std::uint16_t port, const std::string& user, const char* auth, const char* priv,
             const char* authSecret, const std::vector<std::string>& more = {})
    {
        // Net-SNMP keeps its engine ID and boot count in this directory, so a fresh one for each
        // call (net-snmp-1, net-snmp-2 and so on) makes each sender start without state from the
        // last. The search for secrets skips paths by this prefix, so the two must agree.
        const fs::path persistent = m_dir.path() / ("net-snmp-" + std::to_string(++m_sent));
        fs::create_directory(persistent);
        // The privacy passphrase is fixed; only the authentication one can be made wrong. One
        // second and two retries bound the wait of an inform, while a trap waits for no answer.
        std::vector<std::string> arguments{findTool(tool),
                                           "--persistentDir=" + persistent.string(),
                                           "-v",
                                           "3",
                                           "-u",
                                           user,
                                           "-l",
                                           "authPriv",
                                           "-a",
                                           auth,
                                           "-A",
                                           authSecret,
                                           "-x",
                                           priv,
                                           "-X",
                                           kPrivSecret,
                                           "-t",
                                           "1",
                                           "-r",
                                           "2",
                                           "127.0.0.1:" + std::to_string(port)};
        // These come first because uptime and trap OID are positional; more can only add whole
        // triples after them.
        arguments.insert(arguments.end(), kPaperOut.begin(), kPaperOut.end());
        arguments.insert(arguments.end(), more.begin(), more.end());
        Child child(arguments, m_dir.path() / "net-snmp.log");
        return child.wait();
    }

    // A v1 trap whose line shows that everything sent before it was taken in.
    void sendMarker(std::uint16_t port, VexmonProcess& monitor, std::size_t lines)
    {
        // Version 1 with a community does not depend on the users file, so the marker gets through
        // even when no SNMPv3 user is accepted.
        Child child({findTool("snmptrap"), "-v", "1", "-c", "public", "127.0.0.1:" + std::to_string(port),
                     "1.3.6.1.4.1.32473", "127.0.0.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"},
                    m_dir.path() / "net-snmp.log");
        EXPECT_EQ(child.wait(), 0);
        // lines is the total printed since the start, including the opening line, not the number
        // of new ones.
        EXPECT_TRUE(monitor.awaitOutputLines(lines, kBound)) << monitor.output() << monitor.error();
    }

    TempDir m_dir;
    int m_sent = 0;
};

TEST_F(SnmpV3Test, TrapAndInformBecomeEventsRefusalsAreCountedAndNoSecretIsWritten)
{
    const std::uint16_t port = snmp::test::freePort();
    auto monitor = startMonitor(port);
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    ASSERT_TRUE(monitor->awaitOutputLines(1, kBound)) << monitor->error();

    EXPECT_EQ(send("snmptrap", port, "ops", "SHA-256", "AES", kAuthSecret), 0)
        << readAll(m_dir.path() / "net-snmp.log");
    ASSERT_TRUE(monitor->awaitOutputLines(2, kBound)) << monitor->output() << monitor->error();
    // An inform is acknowledged, so status 0 here also shows that the monitor's answer was
    // accepted by the sender.
    EXPECT_EQ(send("snmpinform", port, "desk", "SHA", "DES", kAuthSecret), 0) << readAll(m_dir.path() / "net-snmp.log");
    ASSERT_TRUE(monitor->awaitOutputLines(3, kBound)) << monitor->output() << monitor->error();
    // Still 0 with the wrong passphrase: a trap gets no reply, so the tool cannot know that it was
    // refused.
    EXPECT_EQ(send("snmptrap", port, "ops", "SHA-256", "AES", kWrongSecret), 0);
    sendMarker(port, *monitor, 4);
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();

    const std::vector<std::string> lines = monitor->outputLines();
    // Opening line, trap, inform and marker. A fifth line would mean the wrong passphrase was let
    // in or an inform was shown twice.
    ASSERT_EQ(lines.size(), 4u) << monitor->output();
    EXPECT_EQ(withoutTime(lines[1]), kPaperOutLine);
    EXPECT_EQ(withoutTime(lines[2]), kPaperOutLine);
    // The inform's discovery is one refusal (unknown engine), the wrong passphrase another.
    EXPECT_NE(monitor->error().find("refused by SNMPv3 security 2 (unknown user 0, unknown engine 1, wrong digest 1, "
                                    "decryption failed 0, not in time window 0, unsupported security level 0)"),
              std::string::npos)
        << monitor->error();

    // The log holds them as any event, read back by dump.
    VexmonProcess dump({"dump", "--settings", (m_dir.path() / "vexmon.ini").string(), "--data-dir",
                        VEXMON_SOURCE_DATA_DIR, (logs() / "Event1.log").string()},
                       {"TMPDIR=" + m_dir.path().string()});
    EXPECT_EQ(dump.finish(kBound), 0) << dump.error();
    const std::vector<std::string> logged = dump.outputLines();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(withoutTime(logged[1]), kPaperOutLine);

    // No passphrase in anything the monitor wrote: its output, its logs, its settings.
    std::string written = monitor->output() + monitor->error() + dump.output() + dump.error();
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
        // Left out are the users file, which holds the passphrases by design, and what the
        // Net-SNMP tools wrote; the rest is searched.
        if (entry.is_regular_file() && entry.path() != users() && entry.path().filename() != "net-snmp.log" &&
            entry.path().string().find("net-snmp-") == std::string::npos) {
            written += readAll(entry.path());
        }
    }
    for (const char* secret : {kAuthSecret, kPrivSecret}) EXPECT_EQ(written.find(secret), std::string::npos) << secret;
}

// A relay's notification names its agent in snmpTrapAddress.0: the event is the agent's.
TEST_F(SnmpV3Test, ForwardedTrapShowsItsAgent)
{
    const std::uint16_t port = snmp::test::freePort();
    auto monitor = startMonitor(port);
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    EXPECT_EQ(send("snmptrap", port, "ops", "SHA-256", "AES", kAuthSecret, {"1.3.6.1.6.3.18.1.3.0", "a", "192.0.2.7"}),
              0);
    ASSERT_TRUE(monitor->awaitOutputLines(2, kBound)) << monitor->output() << monitor->error();
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();
    // Index 1 exists because the wait for two lines was asserted. The agent replaces the sender in
    // both the first and the last field.
    EXPECT_EQ(withoutTime(monitor->outputLines()[1]), "192.0.2.7\tPaper out on port 2 (LPT2)\tUrgent\t192.0.2.7");
}

TEST_F(SnmpV3Test, UsersFileOthersMayReadIsRefusedAndNoV3UserIsAccepted)
{
    // Adds to the owner's rights, turning 0600 into 0644, and does so before the monitor starts
    // and reads the file.
    fs::permissions(users(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    const std::uint16_t port = snmp::test::freePort();
    auto monitor = startMonitor(port);
    ASSERT_TRUE(monitor->awaitError(kListening, kBound)) << monitor->error();
    // Checked without a further wait, so the complaint must be written before the listening
    // message.
    EXPECT_NE(monitor->error().find("may be read or written by group or others"), std::string::npos)
        << monitor->error();
    EXPECT_EQ(send("snmptrap", port, "ops", "SHA-256", "AES", kAuthSecret), 0);
    // Two lines in total, the opening one and the marker: the SNMPv3 trap sent before it has added
    // none.
    sendMarker(port, *monitor, 2);
    EXPECT_EQ(monitor->terminate(kBound), 0) << monitor->error();
    // Refused as SNMPv3 is without users: with the malformed messages.
    EXPECT_EQ(monitor->outputLines().size(), 2u) << monitor->output();
    // The two datagrams are the SNMPv3 trap and the marker, and only the first is refused.
    EXPECT_NE(monitor->error().find("datagrams 2, refused 1,"), std::string::npos) << monitor->error();
    EXPECT_EQ((monitor->error() + monitor->output()).find(kAuthSecret), std::string::npos);
}

}  // namespace
}  // namespace vexmon::test
