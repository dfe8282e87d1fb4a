#include "devices/network_environment.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "base/error_box.h"
#include "base/string_table.h"
#include "snmp/ipx_socket.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

// The engine's version must be at least this; its translate mode is set to 1,
// untranslated SNMPv1, the only one it speaks.
constexpr smiUINT32 kSnmpMajorRequired = 1;
constexpr smiUINT32 kSnmpMinorRequired = 1;
constexpr smiUINT32 kSnmpUntranslatedV1 = 1;
constexpr int kSocketsMajorRequired = 1;
constexpr int kSocketsMinorRequired = 1;
constexpr long kMinimumSockets = 2;

constexpr unsigned kReportStyle = MB_OK | MB_ICONWARNING;

struct Protocol {
    std::uint32_t flag;
    int family;
    int type;
};
// IPX and SPX are not the system's: their layer over UDP answers for them (Detect).
constexpr Protocol kProtocols[] = {
    {kNetUdp, AF_INET, SOCK_DGRAM},
    {kNetTcp, AF_INET, SOCK_STREAM},
};

// Errors that mean "this protocol is not installed"; any other failure of a
// probe is a failure of the enumeration itself.
bool meansAbsent(int error)
{
    switch (error) {
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EPROTOTYPE:
    case EINVAL:
    case EACCES:
    case EPERM: return true;
    default: return false;
    }
}

void report(StringId message)
{
    ShowErrorBox(message, ErrorCategory::Program, 0, ErrorCategory::None, {}, kReportStyle);
}

void reportSocketError(StringId message, int error)
{
    ShowErrorBox(message, ErrorCategory::Program, static_cast<unsigned>(error), ErrorCategory::Sockets, {},
                 kReportStyle);
}

}  // namespace

SocketsLayer systemSocketsLayer()
{
    SocketsLayer layer;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        layer.error = errno;
        return layer;
    }
    layer.maxSockets =
        limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
    return layer;
}

int probeSystemSocket(int family, int type)
{
    const snmp::Socket probe(::socket(family, type | SOCK_CLOEXEC, 0));
    return probe.valid() ? 0 : errno;
}

std::vector<LocalInterface> systemLocalInterfaces()
{
    std::vector<LocalInterface> interfaces;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        interfaces.push_back({(entry->ifa_flags & IFF_UP) != 0, (entry->ifa_flags & IFF_LOOPBACK) != 0,
                              ntohl(address->sin_addr.s_addr)});
    }
    ::freeifaddrs(list);
    return interfaces;
}

QString localIpxTunnelAddress()
{
    snmp::IpxStatus status = snmp::IpxStatus::Ok;
    const std::shared_ptr<snmp::IpxTunnel> tunnel = snmp::processIpxTunnel(status);
    return tunnel ? QString::fromStdString(snmp::ipxText(tunnel->nodeAddress())) : QString();
}

QString ChooseLocalIpAddress(const std::vector<LocalInterface>& interfaces)
{
    const auto chosen = std::find_if(interfaces.begin(), interfaces.end(), [](const LocalInterface& candidate) {
        return candidate.up && !candidate.loopback && candidate.address != INADDR_ANY;
    });
    if (chosen == interfaces.end()) return QString::fromLatin1(kLoopbackAddress);
    const std::uint32_t networkOrder = htonl(chosen->address);
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &networkOrder, octets.size());
    return QString::fromStdString(snmp::dottedIpv4(octets));
}

NetworkEnvironment::NetworkEnvironment(NetWareLibrary& netware, NetworkPlatform platform)
    : m_netware(netware), m_platform(std::move(platform))
{
}

NetworkEnvironment::~NetworkEnvironment()
{
    Shutdown();
}

int NetworkEnvironment::Detect()
{
    if ((m_flags & kNetDetecting) != 0) return 1;
    m_flags |= kNetDetecting;
    if (!startSocketsLayer() || !findProtocols()) return 1;

    if ((m_flags & kNetUdp) != 0) m_localIpAddress = ChooseLocalIpAddress(m_platform.localInterfaces());
    m_localIpxAddress = m_platform.localIpxAddress();
    if (!m_localIpxAddress.isEmpty()) m_flags |= kNetIpx | kNetSpxSequenced;
    if (m_netware.Open() == kNwClientPresent) m_flags |= kNetNetWareClient;
    return startSnmpEngine() ? 0 : 1;
}

bool NetworkEnvironment::startSocketsLayer()
{
    const SocketsLayer layer = m_platform.startSockets();
    if (layer.error != 0) {
        reportSocketError(kStrWinsockInit, layer.error);
        return false;
    }
    if (layer.versionMajor != kSocketsMajorRequired || layer.versionMinor != kSocketsMinorRequired) {
        report(kStrWinsockVersion);
        return false;
    }
    if (layer.maxSockets < kMinimumSockets) {
        report(kStrWinsockSockets);
        return false;
    }
    return true;
}

bool NetworkEnvironment::findProtocols()
{
    for (const Protocol& protocol : kProtocols) {
        const int error = m_platform.probeSocket(protocol.family, protocol.type);
        if (error == 0) {
            m_flags |= protocol.flag;
        } else if (!meansAbsent(error)) {
            m_lastSocketError = error;
            return false;
        }
    }
    return true;
}

bool NetworkEnvironment::startSnmpEngine()
{
    smiUINT32 major = 0;
    smiUINT32 minor = 0;
    smiUINT32 level = 0;
    smiUINT32 translateMode = 0;
    smiUINT32 retransmitMode = 0;
    if (m_platform.snmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) == SNMPAPI_FAILURE) {
        report(kStrWinSnmpInit);
        return false;
    }
    m_engineStarted = true;
    if (major < kSnmpMajorRequired || (major == kSnmpMajorRequired && minor < kSnmpMinorRequired)) {
        report(kStrWinSnmpVersion);
        return false;
    }
    if (m_platform.snmpSetTranslateMode(kSnmpUntranslatedV1) == SNMPAPI_FAILURE) {
        report(kStrWinSnmpTranslateMode);
        return false;
    }
    return true;
}

void NetworkEnvironment::Shutdown()
{
    // The sockets layer of Linux has nothing to end; the engine does.
    if (!std::exchange(m_engineStarted, false)) return;
    m_platform.snmpCleanup();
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
        reportSocketError(kStrSocketCreate, errno);
        return 1;
    }
    if (const int error = snmp::bindSocket(opened, {snmp::kAnyAddress, 0}); error != 0) {
        reportSocketError(kStrSocketBind, error);
        return 1;
    }
    int error = snmp::enableBroadcast(opened);
    if (error == 0 && multicastTtl != -1) error = snmp::setMulticastTtl(opened, multicastTtl);
    if (error != 0) {
        reportSocketError(kStrSocketBroadcast, error);
        return 1;
    }
    // Readable data only: a datagram socket is nearly always writable, and a
    // level-triggered notice of that would never stop.
    if (window != nullptr && !window->watchSocket(opened.get(), snmp::kSocketReadyMessage)) {
        // A target that cannot watch gives no errno, so the box names none.
        report(kStrSocketAsyncSelect);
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
