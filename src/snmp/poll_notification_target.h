// A notification target without a window system, for tests and tools: it
// watches sockets with poll() and keeps posted messages in a queue.
//
//   PollNotificationTarget target;
//   HSNMP_SESSION session = SnmpOpen(&target, 0xA01);
//   ...
//   while (auto message = target.waitMessage(std::chrono::seconds(5))) {
//       if (message->message == 0xA01) SnmpRecvMsg(session, ...);
//   }
//
// As with an asynchronous select on a window, a socket gets no second message
// until its owner has read from it (the transport calls socketRead); the socket
// is then watched again, so a socket still holding data after the owner's read
// yields the next message. One message per datagram, never a flood.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "snmp/notification_target.h"

namespace snmp {

class PollNotificationTarget final : public NotificationTarget {
public:
    struct Message {
        std::uint32_t message = 0;
        std::uintptr_t wParam = 0;  // the socket, for a socket's message
        std::intptr_t lParam = 0;   // kReadEvent, for a socket's message
    };
    // The event code of a socket's message, as FD_READ of an asynchronous select.
    static constexpr std::intptr_t kReadEvent = 1;

    bool watchSocket(int fd, std::uint32_t message) override;
    void unwatchSocket(int fd) override;
    void socketRead(int fd) override;
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The oldest message, waiting at most `bound` for one; nullopt when none came.
    std::optional<Message> waitMessage(std::chrono::milliseconds bound);
    bool isWatching(int fd) const;

private:
    struct Watch {
        int fd;
        std::uint32_t message;
        bool armed;  // false from the socket's message until the owner reads it
    };

    Watch* findWatch(int fd);
    // Queues a message for each armed socket that is readable, waiting up to timeoutMs.
    void pollSockets(int timeoutMs);

    std::vector<Watch> m_watches;
    std::deque<Message> m_queue;
};

}  // namespace snmp
