#include "devices/network_environment.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "base/error_box.h"
#include "base/string_table.h"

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
// IPX and SPX join this list when their layer over UDP exists.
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
    case EPERM:
        return true;
    default:
        return false;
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

QString dottedText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

template <typename Value>
bool setOption(const snmp::Socket& socket, int level, int name, Value value)
{
    return ::setsockopt(socket.get(), level, name, &value, sizeof value) == 0;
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
    layer.maxSockets = limit.rlim_cur == RLIM_INFINITY ? LONG_MAX
                                                      : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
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

QString ChooseLocalIpAddress(const std::vector<LocalInterface>& interfaces)
{
    const auto chosen = std::find_if(interfaces.begin(), interfaces.end(), [](const LocalInterface& candidate) {
        return candidate.up && !candidate.loopback && candidate.address != INADDR_ANY;
    });
    if (chosen == interfaces.end()) return QString::fromLatin1(kLoopbackAddress);
    in_addr address{};
    address.s_addr = htonl(chosen->address);
    return dottedText(address);
}

NetworkEnvironment::NetworkEnvironment(NetWareLibrary& netware, NetworkPlatform platform)
    : m_netware(netware), m_platform(std::move(platform))
{
}

NetworkEnvironment::~NetworkEnvironment() { Shutdown(); }

int NetworkEnvironment::Detect()
{
    if ((m_flags & kNetDetecting) != 0) return 1;
    m_flags |= kNetDetecting;
    if (!startSocketsLayer() || !findProtocols()) return 1;

    if ((m_flags & kNetUdp) != 0) m_localIpAddress = ChooseLocalIpAddress(m_platform.localInterfaces());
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

UdpSocket::~UdpSocket() { CloseUdpSocket(*this); }

std::uint16_t UdpSocket::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!IsOpen() || ::getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

int OpenUdpSocket(UdpSocket& socket, snmp::NotificationTarget* window, int multicastTtl)
{
    CloseUdpSocket(socket);
    snmp::Socket opened = snmp::Socket::udp();
    if (!opened.valid()) {
        reportSocketError(kStrSocketCreate, errno);
        return 1;
    }
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(opened.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        reportSocketError(kStrSocketBind, errno);
        return 1;
    }
    if (!setOption(opened, SOL_SOCKET, SO_BROADCAST, 1) ||
        (multicastTtl != -1 && !setOption(opened, IPPROTO_IP, IP_MULTICAST_TTL, multicastTtl))) {
        reportSocketError(kStrSocketBroadcast, errno);
        return 1;
    }
    // Readable data only: a datagram socket is nearly always writable, and a
    // level-triggered notice of that would never stop.
    if (window != nullptr && !window->watchSocket(opened.get(), kAsyncSelectMessage)) {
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
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    const QByteArray text = address.toLatin1();
    if (!socket.IsOpen() || ::inet_pton(AF_INET, text.constData(), &to.sin_addr) != 1) return 1;
    const ssize_t sent = snmp::retryOnEintr([&] {
        return ::sendto(socket.Descriptor(), data, static_cast<std::size_t>(length), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    });
    return sent == length ? 0 : 1;
}

int ReceiveFrom(const UdpSocket& socket, QString& sender, std::uint8_t* buffer, int size)
{
    if (!socket.IsOpen() || size < 0) return -1;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC reports a datagram's full length, so one that did not fit is
    // seen and refused rather than passed on cut short.
    const ssize_t length = snmp::retryOnEintr([&] {
        return ::recvfrom(socket.Descriptor(), buffer, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_TRUNC,
                          reinterpret_cast<sockaddr*>(&from), &fromLength);
    });
    // As with an asynchronous select, the socket is announced again after a read.
    if (socket.m_window != nullptr) socket.m_window->socketRead(socket.Descriptor());
    if (length < 0 || length > size) return -1;
    sender = dottedText(from.sin_addr);
    return static_cast<int>(length);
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
