// What the engine knows of a window: something that can watch a socket and be
// posted a message.
//
// A transport asks its session's target to watch a socket; from then on the
// target posts the session's message each time the socket has data, and the
// owner answers one message by reading one datagram (SnmpRecvMsg). Like an
// asynchronous select on a window, a target posts no second message for a
// socket until the first has been handled, so a burst of datagrams yields one
// message per datagram, never a flood of messages for one datagram.
#pragma once

#include <cstdint>

namespace snmp {

class NotificationTarget {
public:
    virtual ~NotificationTarget() = default;

    // Starts (or restarts with a new message) watching a socket for readable data.
    // Returns false when the target cannot watch it.
    virtual bool watchSocket(int fd, std::uint32_t message) = 0;
    // Stops watching; messages already posted for the socket stay posted.
    virtual void unwatchSocket(int fd) = 0;
    // Posts a message to be handled later on the target's thread.
    virtual void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

}  // namespace snmp

// The engine's name for a notification target, as in the standard it follows.
using HWND = snmp::NotificationTarget*;
