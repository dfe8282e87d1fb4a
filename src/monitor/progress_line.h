// Progress of a long command-line job on standard error, as one line that is
// rewritten in place: only on a terminal, and only once the job has taken more
// than a second, so that scripts and quick runs see nothing of it.
//
//   ProgressLine progress(stderr, isatty(STDERR_FILENO) != 0);
//   for (...) progress.show([&] { return QStringLiteral("Event1.log: %1 events").arg(count); });
//   progress.finish();                        // clears the line before any other output
#pragma once

#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>

namespace vexmon {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kQuietStart{1000};
    static constexpr std::chrono::milliseconds kRedrawEvery{100};

    // `now` stands in for the clock in tests.
    ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now = &Clock::now);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    // Draws the text when it is time to; the text is made only then.
    void show(const std::function<QString()>& text);
    // Clears a drawn line.
    void finish();

private:
    std::FILE* m_out;
    bool m_terminal;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_started;
    Clock::time_point m_lastDrawn;
    bool m_drawn = false;
};

}  // namespace vexmon
