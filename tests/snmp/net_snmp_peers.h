// Real Net-SNMP peers for tests on loopback: finding the tools, running them
// as child processes, and an snmpd of the test's own on a high port.
//
//   NetSnmpAgent agent("description");        // "public" read-only, "private" read-write
//   if (!agent.started()) ...;
//   NetSnmpTrapSender snmptrap;
//   ASSERT_EQ(snmptrap.send(port, "1", {...}), 0) << snmptrap.log();
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/child_process.h"
#include "snmp/loopback_peer.h"
#include "snmp/snmpapi.h"

namespace snmp::test {

namespace fs = std::filesystem;

// A Net-SNMP program by name, on the PATH or in /usr/sbin; empty when absent.
inline std::string findTool(const std::string& name)
{
    std::vector<std::string> folders;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string folder; std::getline(list, folder, ':');) folders.push_back(folder);
    }
    folders.insert(folders.end(), {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
    for (const std::string& folder : folders) {
        const std::string candidate = folder + '/' + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vexmon-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty()) fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A child process with MIBS empty (no MIB loading, numeric OIDs only) and its
// output in a log file. Ended by its process id when still running.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const fs::path& log)
    {
        const int logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (logFile < 0) return;
        m_pid = vexmon::test::spawnChild(arguments, vexmon::test::environmentWith({"MIBS="}), logFile, logFile);
        ::close(logFile);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (running()) {
            ::kill(m_pid, SIGTERM);
            wait();
        }
    }

    bool started() const { return m_pid > 0; }
    bool running()
    {
        if (m_pid <= 0) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0) return true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return false;
    }
    // The exit status, or -1 when it did not end normally.
    int wait()
    {
        if (m_pid <= 0) return m_status;
        m_status = vexmon::test::reapChild(m_pid);
        m_pid = -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;  // once reaped
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Objects of MIB-II and SNMPv2-MIB the tests ask for or find in traps.
inline constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
inline constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
inline constexpr const char* kSysLocation = "1.3.6.1.2.1.1.6.0";
inline constexpr const char* kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
// The enterprise of the tests' traps (a number set aside for documentation).
inline constexpr const char* kEnterpriseOid = "1.3.6.1.4.1.32473";

// The engine's UDP ports for a test, listening on loopback only.
inline void useLoopbackPorts(std::uint16_t requestPort, std::uint16_t trapPort)
{
    SnmpUdpSettings settings;
    settings.requestPort = requestPort;
    settings.trapPort = trapPort;
    settings.listenAddress = "127.0.0.1";
    SnmpSetUdpSettings(settings);
}

// An snmpd answering "public" read-only and "private" read-write from
// 127.0.0.1, on udp:127.0.0.1 at a port that was free (with ipv6, from ::1 on
// udp6:[::1]). sysLocation is left out of its configuration so that it stays
// writable. Stopped by its process id.
class NetSnmpAgent {
public:
    static constexpr const char* kMissing = "Net-SNMP's snmpd is not installed (Debian package snmpd)";

    explicit NetSnmpAgent(const std::string& description, bool ipv6 = false) : m_port(freePort())
    {
        const std::string snmpd = findTool("snmpd");
        if (snmpd.empty() || m_dir.path().empty()) return;
        // snmpd writes its own snmpd.conf into the persistent folder: kept apart from ours.
        const fs::path configFolder = m_dir.path() / "config";
        const fs::path persistent = m_dir.path() / "persistent";
        fs::create_directory(configFolder);
        fs::create_directory(persistent);
        const fs::path config = configFolder / "agent.conf";
        const std::string source = ipv6 ? "6 public ::1\n" : " public 127.0.0.1\n";
        const std::string writer = ipv6 ? "6 private ::1\n" : " private 127.0.0.1\n";
        std::ofstream(config) << "rocommunity" << source << "rwcommunity" << writer << "sysDescr " << description
                              << "\n"
                              << "master no\n";
        const std::string endpoint = (ipv6 ? "udp6:[::1]:" : "udp:127.0.0.1:") + std::to_string(m_port);
        m_child = std::make_unique<Child>(std::vector<std::string>{snmpd, "-f", "-Lo", "-C", "-c", config.string(),
                                                                   "-p", (m_dir.path() / "snmpd.pid").string(),
                                                                   "--persistentDir=" + persistent.string(), endpoint},
                                          log());
    }

    static bool available() { return !findTool("snmpd").empty(); }
    std::uint16_t port() const { return m_port; }
    bool started() const { return m_child && m_child->started(); }
    bool running() { return m_child && m_child->running(); }
    fs::path log() const { return m_dir.path() / "snmpd.log"; }

    // Calls `answered` until it says yes, the agent ends or `bound` passes: the
    // agent needs a moment to start.
    template <typename Probe>
    bool awaitAnswer(std::chrono::milliseconds bound, Probe answered)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline && running()) {
            if (answered()) return true;
        }
        return false;
    }

private:
    std::uint16_t m_port;
    TempDir m_dir;
    std::unique_ptr<Child> m_child;  // ended before its folder goes
};

// snmptrap (or snmpinform) with a community, "public" unless told, to a loopback
// port, its output kept in a log. snmpinform sends once and waits a second for
// the acknowledgement; without one it fails.
class NetSnmpTrapSender {
public:
    static constexpr const char* kMissing = "Net-SNMP's snmptrap or snmpinform is not installed (Debian package snmp)";

    explicit NetSnmpTrapSender(const std::string& tool = "snmptrap") : m_tool(findTool(tool)) {}

    bool available() const { return !m_tool.empty(); }

    // Runs the tool with the given SNMP version; its exit status, -1 when it did
    // not start or end normally.
    int send(std::uint16_t port, const std::string& version, const std::vector<std::string>& trapArguments) const
    {
        return sendTo("127.0.0.1:" + std::to_string(port), version, trapArguments);
    }
    // To a destination in the tool's form ("udp6:[::1]:PORT").
    int sendTo(const std::string& destination, const std::string& version,
               const std::vector<std::string>& trapArguments, const std::string& community = "public") const
    {
        const std::unique_ptr<Child> child = start(destination, version, trapArguments, community);
        return child->started() ? child->wait() : -1;
    }
    // Started and left running: an inform waits for its answer, which the test gives.
    std::unique_ptr<Child> start(const std::string& destination, const std::string& version,
                                 const std::vector<std::string>& trapArguments,
                                 const std::string& community = "public") const
    {
        std::vector<std::string> command{m_tool, "-v", version, "-c", community, "-t", "1", "-r", "0", destination};
        command.insert(command.end(), trapArguments.begin(), trapArguments.end());
        return std::make_unique<Child>(command, logPath());
    }

    std::string log() const { return readFile(logPath()); }

private:
    fs::path logPath() const { return m_dir.path() / "snmptrap.log"; }

    std::string m_tool;
    TempDir m_dir;
};

// Whether this system has IPv6 on loopback: a socket can be bound to ::1.
inline bool ipv6LoopbackAvailable()
{
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    ::close(fd);
    return bound;
}
inline constexpr const char* kNoIpv6 = "IPv6 is not available on this system (no ::1 to bind to)";

}  // namespace snmp::test
