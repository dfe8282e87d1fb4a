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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) return;
    signalPipeWrite = m_fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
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
    for (int fd : m_fds) {
        if (fd >= 0) ::close(fd);
    }
}

void TerminationSignals::signalled()
{
    // Taken out of the pipe, or the notifier would report the same bytes again.
    char bytes[16];
    bool any = false;
    while (::read(m_fds[0], bytes, sizeof bytes) > 0) any = true;
    if (any) m_handler();
}

}  // namespace vexmon
