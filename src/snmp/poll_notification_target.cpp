#include "snmp/poll_notification_target.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace snmp {

bool PollNotificationTarget::watchSocket(int fd, std::uint32_t message)
{
    if (fd < 0) return false;
    if (Watch* watch = findWatch(fd)) {
        watch->message = message;
        watch->armed = true;
    } else {
        m_watches.push_back({fd, message, true});
    }
    return true;
}

void PollNotificationTarget::unwatchSocket(int fd)
{
    std::erase_if(m_watches, [fd](const Watch& watch) { return watch.fd == fd; });
}

void PollNotificationTarget::socketRead(int fd)
{
    if (Watch* watch = findWatch(fd)) watch->armed = true;
}

void PollNotificationTarget::postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    m_queue.push_back({message, wParam, lParam});
}

std::optional<PollNotificationTarget::Message> PollNotificationTarget::waitMessage(std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // Readable sockets are gathered even when messages wait, so that the
        // order of the queue follows the order of arrival.
        pollSockets(m_queue.empty() ? static_cast<int>(std::max<long long>(left.count(), 0)) : 0);
        if (!m_queue.empty()) {
            const Message taken = m_queue.front();
            m_queue.pop_front();
            return taken;
        }
        if (Clock::now() >= deadline) return std::nullopt;
    }
}

bool PollNotificationTarget::isWatching(int fd) const
{
    return std::any_of(m_watches.begin(), m_watches.end(), [fd](const Watch& watch) { return watch.fd == fd; });
}

PollNotificationTarget::Watch* PollNotificationTarget::findWatch(int fd)
{
    const auto found =
        std::find_if(m_watches.begin(), m_watches.end(), [fd](const Watch& watch) { return watch.fd == fd; });
    return found == m_watches.end() ? nullptr : &*found;
}

void PollNotificationTarget::pollSockets(int timeoutMs)
{
    std::vector<pollfd> armed;
    for (const Watch& watch : m_watches) {
        if (watch.armed) armed.push_back({watch.fd, POLLIN, 0});
    }
    // With nothing armed, poll() still waits out the bound; EINTR just ends this round.
    if (::poll(armed.data(), armed.size(), timeoutMs) <= 0) return;
    for (const pollfd& entry : armed) {
        // A descriptor closed without being unwatched would make every poll
        // return at once; it can never become readable again.
        if ((entry.revents & POLLNVAL) != 0) {
            unwatchSocket(entry.fd);
            continue;
        }
        if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        Watch* watch = findWatch(entry.fd);
        watch->armed = false;
        m_queue.push_back({watch->message, static_cast<std::uintptr_t>(watch->fd), kReadEvent});
    }
}

}  // namespace snmp
