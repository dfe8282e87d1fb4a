// Starting and reaping a program as a child process of a test; the wrappers of the
// programs the tests run (vexmon, vexmon-sim, Net-SNMP's tools) are built on it.
//
//   const pid_t pid = spawnChild({program, "--option"}, environmentWith({"TMPDIR=/x"}), out, err);
//   ...
//   const int status = reapChild(pid);   // the exit status, or -1
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vexmon::test {

// This process's environment with each NAME=VALUE of `overrides` in place of its own NAME.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides)
{
    std::vector<std::string> environment = overrides;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view entryText(*entry);
        const std::string_view prefix = entryText.substr(0, entryText.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : overrides) replaced |= std::string_view(given).starts_with(prefix);
        if (!replaced) environment.emplace_back(*entry);
    }
    return environment;
}

// Starts arguments[0] with the arguments and the environment, its standard output and error
// on the given descriptors (-1: this process's own). The process id, or -1 when it did not start.
inline pid_t spawnChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int out,
                        int err)
{
    const auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child to end: its exit status, or -1 when it did not exit normally.
inline int reapChild(pid_t pid)
{
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(pid, &status, 0);
    } while (ended == -1 && errno == EINTR);
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vexmon::test
