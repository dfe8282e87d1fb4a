/*
 * Rewrites one status line on a stream; show() can be called at every step of a loop, since it
 * returns early until a draw is due.
 */
#include "monitor/progress_line.h"

#include <utility>

namespace vexmon {
namespace {
// Carriage return, then erase to the end of the line.
constexpr char kClearLine[] = "\r\033[K";
}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool terminal, std::function<Clock::time_point()> now)
    : m_out(out), m_terminal(terminal), m_now(std::move(now)), m_started(m_now())
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::show(const std::function<QString()>& text)
{
    if (!m_terminal) return;
    const Clock::time_point now = m_now();
    if (now - m_started < kQuietStart) return;
    // m_drawn is tested first because m_lastDrawn holds no draw time before the first draw; after
    // one, a call 99 ms later returns and one 100 ms later draws.
    if (m_drawn && now - m_lastDrawn < kRedrawEvery) return;
    std::fprintf(m_out, "%s%s", kClearLine, text().toLocal8Bit().constData());
    std::fflush(m_out);
    m_lastDrawn = now;
    m_drawn = true;
}

void ProgressLine::finish()
{
    if (!m_drawn) return;
    std::fputs(kClearLine, m_out);
    std::fflush(m_out);
    m_drawn = false;
}

}  // namespace vexmon
