#include "monitor/termination_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexmon {

namespace {

// The write end of the signal pipe; the handler may touch nothing else.
int signalPipeWrite = -1;

void onTerminationSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipeWrite, &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> handler) : m_handler(std::move(handler))
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    m_readEnd.reset(fds[0]);
    m_writeEnd.reset(fds[1]);
    signalPipeWrite = m_writeEnd.get();
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd.get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { signalled(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    signalPipeWrite = -1;
}

void TerminationSignals::signalled()
{
    // Taken out of the pipe, or the notifier would report the same bytes again.
    char bytes[16];
    bool any = false;
    while (::read(m_readEnd.get(), bytes, sizeof bytes) > 0) any = true;
    if (any) m_handler();
}

}  // namespace vexmon
