// What the engine knows of a window: something that can watch a socket and be
// posted a message.
//
// A transport asks its session's target to watch a socket; from then on the
// target posts the session's message each time the socket has data, and the
// owner answers one message by reading one datagram (SnmpRecvMsg). Like an
// asynchronous select on a window, once a message is posted for a socket the
// target posts no further one for it until the owner reads from that socket
// (the transport reports each read through socketRead). Handling the message
// is not enough: an owner that only notes the arrival and reads later must not
// find a second message queued for the same datagram.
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
    // The owner has just tried to read the socket; it may be announced again.
    virtual void socketRead(int fd) = 0;
    // Posts a message to be handled later on the target's thread.
    virtual void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

}  // namespace snmp

// The engine's name for a notification target, as in the standard it follows.
using HWND = snmp::NotificationTarget*;
