/*
 * Checks when a progress line is drawn, redrawn and cleared, without waiting in real time. The
 * fixture hands ProgressLine a clock that reads m_now, and a test moves time by adding to that
 * member. Output goes to a scratch file, which is read back after the object is destroyed, so the
 * final clearing is seen too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "monitor/progress_line.h"

namespace vexmon {
namespace {

using namespace std::chrono_literals;

// What was written to a scratch file, with the escape shown as text.
std::string written(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += c == '\033' ? std::string("<ESC>") : std::string(1, static_cast<char>(c));
    return text;
}

class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_out, nullptr); }
    void TearDown() override { std::fclose(m_out); }

    ProgressLine::Clock::time_point now() const { return m_now; }
    std::function<ProgressLine::Clock::time_point()> clock()
    {
        // Captures the fixture, not a time, so each later call sees the current m_now.
        return [this] { return now(); };
    }

    std::FILE* m_out = std::tmpfile();
    ProgressLine::Clock::time_point m_now{};
};

TEST_F(ProgressLineTest, DrawsOnATerminalOnlyAfterTheFirstSecondAndClearsAtTheEnd)
{
    {
        ProgressLine progress(m_out, true, clock());
        int made = 0;
        const auto text = [&] {
            ++made;
            return QStringLiteral("%1 records").arg(made);
        };
        progress.show(text);
        m_now += 999ms;
        progress.show(text);
        EXPECT_EQ(made, 0) << "a quick job shows nothing, and its text is never made";
        m_now += 1ms;
        progress.show(text);
        // At 1050 ms the line is 50 ms old and stays; at 1100 ms it is 100 ms old and is drawn
        // again. Two texts are made in five calls.
        m_now += 50ms;
        progress.show(text);  // too soon to redraw
        m_now += 50ms;
        progress.show(text);
        EXPECT_EQ(made, 2);
    }
    EXPECT_EQ(written(m_out), "\r<ESC>[K1 records\r<ESC>[K2 records\r<ESC>[K");
}

TEST_F(ProgressLineTest, NothingWhenStandardErrorIsNoTerminal)
{
    {
        ProgressLine progress(m_out, false, clock());
        m_now += 10s;
        progress.show([] { return QStringLiteral("never"); });
        progress.finish();
    }
    EXPECT_EQ(written(m_out), "");
}

}  // namespace
}  // namespace vexmon
