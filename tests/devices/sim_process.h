// vexmon-sim as a child process of a test: started with the test's options on
// loopback, ready once it has printed its discovery port, ended by its process
// id when the test is done. Its standard error (the --verbose lines) goes to a
// file the test may read.
//
//   SimProcess sim({"--servers", "5", "--late", "3"});
//   ASSERT_TRUE(sim.ready()) << sim.failure();
//   options.port = sim.port();
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/child_process.h"

namespace vexmon::test {

class SimProcess {
public:
    static constexpr std::chrono::milliseconds kStartBound{10000};

    // A free port is chosen unless the options name one.
    explicit SimProcess(std::vector<std::string> options)
    {
        char pattern[] = "/tmp/vexmon-sim-errXXXXXX";
        const int errorFile = ::mkstemp(pattern);
        m_errorPath = pattern;
        int out[2] = {-1, -1};
        if (errorFile < 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        bool portGiven = false;
        for (const std::string& option : options) portGiven |= option == "--port";
        std::vector<std::string> arguments{VEXMON_SIM_PROGRAM, "--verbose"};
        if (!portGiven) arguments.insert(arguments.end(), {"--port", "0"});
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_pid = spawnChild(arguments, environmentWith({}), out[1], errorFile);
        ::close(out[1]);
        ::close(errorFile);
        m_out = out[0];
        awaitReady();
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess()
    {
        stop();
        if (m_out >= 0) ::close(m_out);
        ::unlink(m_errorPath.c_str());
    }

    bool ready() const { return m_port > 0; }
    int port() const { return m_port; }
    // What the simulator said before it was ready (or failed to be).
    std::string failure() const { return m_output + errors(); }
    std::string errors() const
    {
        std::ifstream in(m_errorPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The number of --verbose request lines that name this many servers.
    int requestsNaming(int servers) const { return count("naming " + std::to_string(servers) + " servers\n"); }
    // The number of datagrams the servers sent (answers and traps).
    int datagramsSent() const { return count(" octets to "); }
    void stop()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        reapChild(m_pid);
        m_pid = -1;
    }

private:
    int count(const std::string& needle) const
    {
        const std::string all = errors();
        int found = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++found;
        return found;
    }

    void awaitReady()
    {
        if (m_pid <= 0) return;
        const auto deadline = std::chrono::steady_clock::now() + kStartBound;
        const std::string marker = "discovery port ";
        while (std::chrono::steady_clock::now() < deadline) {
            const auto at = m_output.find(marker);
            if (at != std::string::npos && m_output.find('\n', at) != std::string::npos) {
                m_port = std::atoi(m_output.c_str() + at + marker.size());
                return;
            }
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got <= 0) return;
            m_output.append(buffer, static_cast<std::size_t>(got));
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_output;
    std::string m_errorPath;
};

}  // namespace vexmon::test
