// The small UDP socket operations that IP discovery uses:
//
//   UdpSocket socket;
//   if (OpenUdpSocket(socket, window, hops) == 0) {
//       SendDiscovery(socket, broadcastAddress, discoveryPort, request, length);
//       ... on snmp::kSocketReadyMessage: ReceiveFrom(socket, sender, reply, sizeof reply);
//   }
#pragma once

#include <QString>

#include <cstdint>

#include "base/string_table.h"
#include "snmp/notification_target.h"
#include "snmp/udp_socket.h"

namespace vexmon {

// The warning box of a failed network step: the step's message and, when not 0, the
// socket error number (errno) that made it fail.
void reportNetworkFailure(StringId message, int socketError = 0);

// A discovery socket: non-blocking UDP on any address and an ephemeral port.
// Closed by CloseUdpSocket, or when it goes.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool IsOpen() const { return m_socket.valid(); }
    int Descriptor() const { return m_socket.get(); }
    // The bound port, in host byte order; 0 when closed.
    std::uint16_t LocalPort() const;

private:
    friend int OpenUdpSocket(UdpSocket&, snmp::NotificationTarget*, int);
    friend int ReceiveFrom(const UdpSocket&, QString&, std::uint8_t*, int);
    friend void CloseUdpSocket(UdpSocket&);

    snmp::Socket m_socket;
    snmp::NotificationTarget* m_window = nullptr;
};

// Opens the socket with broadcasts allowed, the multicast time-to-live set
// unless it is -1, and readable data reported to the window as
// snmp::kSocketReadyMessage (a null window: the caller polls). A socket already open
// is closed first. 0 on success; 1 after reporting the failing step (7010 to
// 7013) with its errno.
int OpenUdpSocket(UdpSocket& socket, snmp::NotificationTarget* window, int multicastTtl);

// Sends one datagram to the dotted IPv4 address and port. 0 on success or for
// a negative length (nothing is sent), 1 on failure; no message.
int SendDiscovery(const UdpSocket& socket, const QString& address, std::uint16_t port, const std::uint8_t* data,
                  int length);

// Reads one waiting datagram and the sender's dotted address. Its length (at
// most size: the rest of a longer datagram is dropped), or -1 when nothing
// waits or on error; no message.
int ReceiveFrom(const UdpSocket& socket, QString& sender, std::uint8_t* buffer, int size);

// Stops the window's notifications and closes the socket; nothing when closed.
void CloseUdpSocket(UdpSocket& socket);

}  // namespace vexmon
