// Shared by the tests that run `vexmon discover` as a child process: a settings
// file in a folder of the test's own, one run's status, lines and standard error,
// and the addresses those lines name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/vexmon_process.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {

class DiscoverCommandFixture : public ::testing::Test {
protected:
    struct Run {
        int status;
        std::vector<std::string> lines;
        std::string error;
    };

    explicit DiscoverCommandFixture(std::chrono::milliseconds bound) : m_bound(bound) {}

    std::filesystem::path settings() const { return m_dir.path() / "vexmon.ini"; }

    Run discover(const std::vector<std::string>& options = {}, std::vector<std::string> environment = {})
    {
        std::vector<std::string> arguments{"discover", "--settings", settings().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        VexmonProcess program(arguments, environment);
        EXPECT_TRUE(program.started());
        const int status = program.finish(m_bound);
        return {status, program.outputLines(), program.error()};
    }

    // The address that begins each line; every line has the nine fields of a server.
    static std::set<std::string> addresses(const std::vector<std::string>& lines)
    {
        std::set<std::string> found;
        for (const std::string& line : lines) {
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8) << line;
            found.insert(line.substr(0, line.find('\t')));
        }
        return found;
    }

    snmp::test::TempDir m_dir;

private:
    std::chrono::milliseconds m_bound;
};

}  // namespace vexmon::test
