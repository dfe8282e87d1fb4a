#include "devices/discovery_socket.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>

#include "base/error_box.h"
#include "snmp/window_messages.h"

namespace vexmon {

void reportNetworkFailure(StringId message, int socketError)
{
    ShowErrorBox(message, ErrorCategory::Program, static_cast<unsigned>(socketError),
                 socketError != 0 ? ErrorCategory::Sockets : ErrorCategory::None, {}, MB_OK | MB_ICONWARNING);
}

UdpSocket::~UdpSocket()
{
    CloseUdpSocket(*this);
}

std::uint16_t UdpSocket::LocalPort() const
{
    return IsOpen() ? snmp::localPort(m_socket.get()) : 0;
}

int OpenUdpSocket(UdpSocket& socket, snmp::NotificationTarget* window, int multicastTtl)
{
    CloseUdpSocket(socket);
    snmp::Socket opened = snmp::openUdpSocket();
    if (!opened.valid()) {
        reportNetworkFailure(kStrSocketCreate, errno);
        return 1;
    }
    if (const int error = snmp::bindSocket(opened, {snmp::kAnyAddress, 0}); error != 0) {
        reportNetworkFailure(kStrSocketBind, error);
        return 1;
    }
    int error = snmp::enableBroadcast(opened);
    if (error == 0 && multicastTtl != -1) error = snmp::setMulticastTtl(opened, multicastTtl);
    if (error != 0) {
        reportNetworkFailure(kStrSocketBroadcast, error);
        return 1;
    }
    // Readable data only: a datagram socket is nearly always writable, and a
    // level-triggered notice of that would never stop.
    if (window != nullptr && !window->watchSocket(opened.get(), snmp::kSocketReadyMessage)) {
        // A target that cannot watch gives no errno, so the box names none.
        reportNetworkFailure(kStrSocketAsyncSelect);
        return 1;
    }
    socket.m_socket = std::move(opened);
    socket.m_window = window;
    return 0;
}

int SendDiscovery(const UdpSocket& socket, const QString& address, std::uint16_t port, const std::uint8_t* data,
                  int length)
{
    if (length < 0) return 0;
    snmp::Ipv4Endpoint to{{}, port};
    if (!socket.IsOpen() || !snmp::parseIpv4(address.toLatin1().constData(), to.address)) return 1;
    const std::span octets(data, static_cast<std::size_t>(length));
    return snmp::sendDatagram(socket.Descriptor(), to, octets) == 0 ? 0 : 1;
}

int ReceiveFrom(const UdpSocket& socket, QString& sender, std::uint8_t* buffer, int size)
{
    if (!socket.IsOpen() || size < 0) return -1;
    const snmp::ReadDatagram read =
        snmp::readDatagram(socket.Descriptor(), std::span(buffer, static_cast<std::size_t>(size)));
    // As with an asynchronous select, the socket is announced again after a read.
    if (socket.m_window != nullptr) socket.m_window->socketRead(socket.Descriptor());
    if (read.result == snmp::ReadResult::Nothing) return -1;
    sender = QString::fromStdString(snmp::dottedIpv4(read.sender.ipv4()));
    // A longer datagram is read as far as the buffer goes: a server of many
    // ports still answers, with the ports that fit.
    return static_cast<int>(std::min(read.length, static_cast<std::size_t>(size)));
}

void CloseUdpSocket(UdpSocket& socket)
{
    if (!socket.IsOpen()) return;
    // A descriptor number reused later must not inherit this socket's watch.
    if (socket.m_window != nullptr) socket.m_window->unwatchSocket(socket.Descriptor());
    socket.m_window = nullptr;
    socket.m_socket = snmp::Socket();
}

}  // namespace vexmon
