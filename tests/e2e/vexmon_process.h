// The vexmon program as a child process of a test: its standard output and
// error read through pipes, so that a test waits for the lines it expects, with
// a bound, instead of sleeping.
//
//   VexmonProcess monitor({"--headless", "--settings", ini, "--trap-port", port}, env);
//   ASSERT_TRUE(monitor.awaitError("listening for traps", kBound)) << monitor.error();
//   ...send traps...
//   ASSERT_TRUE(monitor.awaitOutputLines(3, kBound)) << monitor.output();
//   EXPECT_EQ(monitor.terminate(kBound), 0);
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "base/child_process.h"

namespace vexmon::test {

using std::chrono::milliseconds;

class VexmonProcess {
public:
    // Runs the program with the arguments; `environment` entries (NAME=VALUE)
    // replace the test's own of the same names.
    VexmonProcess(const std::vector<std::string>& commandLine, const std::vector<std::string>& environment)
    {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (::pipe2(err, O_CLOEXEC) != 0) {
            closeBoth(out);
            return;
        }
        std::vector<std::string> arguments{VEXMON_PROGRAM};
        arguments.insert(arguments.end(), commandLine.begin(), commandLine.end());
        m_pid = spawnChild(arguments, environmentWith(environment), out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    VexmonProcess(const VexmonProcess&) = delete;
    VexmonProcess& operator=(const VexmonProcess&) = delete;
    ~VexmonProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        if (m_out >= 0) ::close(m_out);
        if (m_err >= 0) ::close(m_err);
    }

    bool started() const { return m_pid > 0; }
    const std::string& output() const { return m_output; }
    const std::string& error() const { return m_error; }

    std::vector<std::string> outputLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool awaitOutputLines(std::size_t count, milliseconds bound)
    {
        return readUntil(bound, [&] { return outputLines().size() >= count; });
    }
    bool awaitError(const std::string& text, milliseconds bound)
    {
        return readUntil(bound, [&] { return m_error.find(text) != std::string::npos; });
    }

    // Sends SIGTERM and waits for the end. The exit status, or -1.
    int terminate(milliseconds bound)
    {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        return finish(bound);
    }
    // Reads to the end of both streams and reaps the process. The exit status,
    // or -1 when it did not end normally within the bound (it is then killed).
    int finish(milliseconds bound)
    {
        readUntil(bound, [] { return false; });
        if (m_out >= 0 || m_err >= 0) ::kill(m_pid, SIGKILL);
        return reap();
    }

private:
    static void closeBoth(int fds[2])
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // Reads whatever arrives until `done` holds, both streams end or the bound passes.
    template <typename Done>
    bool readUntil(milliseconds bound, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (m_out < 0 && m_err < 0) return false;
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(left));
            if (ready < 0 && errno != EINTR) return false;
            drain(fds[0], m_out, m_output);
            drain(fds[1], m_err, m_error);
        }
        return true;
    }

    static void drain(const pollfd& polled, int& fd, std::string& text)
    {
        if (fd < 0 || (polled.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }

    int reap()
    {
        const int status = reapChild(m_pid);
        m_pid = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_output;
    std::string m_error;
};

}  // namespace vexmon::test
