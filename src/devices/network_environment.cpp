/*
 * Finds the transports, local addresses and NetWare client of the workstation, and starts the SNMP
 * engine. Detect runs the steps in a fixed order; a failure of the sockets layer or of a protocol
 * probe ends it early, and what was found until then stays readable. Socket, interface and engine
 * calls go through m_platform, whose socket and address defaults are the free functions here.
 * Shutdown, which the destructor also runs, ends the engine once its start-up succeeded, even if a
 * later engine check failed.
 */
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
#include "devices/discovery_socket.h"
#include "snmp/ipx_socket.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

// The engine's version must be at least this; its translate mode is set to 1,
// untranslated SNMPv1, the only one it speaks.
constexpr smiUINT32 kSnmpMajorRequired = 1;
constexpr smiUINT32 kSnmpMinorRequired = 1;
constexpr smiUINT32 kSnmpUntranslatedV1 = 1;
// Both numbers must match exactly, unlike the engine's version, which may be higher.
constexpr int kSocketsMajorRequired = 1;
constexpr int kSocketsMinorRequired = 1;
constexpr long kMinimumSockets = 2;

// Pairs a flag with the kind of socket whose creation proves it.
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
    // EACCES and EPERM count as absent too, since a process that may not make such sockets cannot
    // use the protocol. Running out of descriptors (EMFILE), for instance, falls to the default
    // and ends detection.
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

}  // namespace

SocketsLayer systemSocketsLayer()
{
    SocketsLayer layer;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        // maxSockets is still 0 here, so startSocketsLayer has to test error before the count to
        // report the real cause.
        layer.error = errno;
        return layer;
    }
    // RLIM_INFINITY is a marker and not a count, so it is mapped first. Other limits are capped
    // before the cast because rlim_t is unsigned and a huge value would not fit a long; a soft
    // limit of 1024 stays 1024.
    layer.maxSockets =
        limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, LONG_MAX));
    return layer;
}

int probeSystemSocket(int family, int type)
{
    const snmp::Socket probe(::socket(family, type | SOCK_CLOEXEC, 0));
    // The result is taken before probe is destroyed, so its destructor cannot change the errno
    // returned.
    return probe.valid() ? 0 : errno;
}

std::vector<LocalInterface> systemLocalInterfaces()
{
    std::vector<LocalInterface> interfaces;
    ifaddrs* list = nullptr;
    // A failure looks like a machine without interfaces, for which ChooseLocalIpAddress gives the
    // loopback address.
    if (::getifaddrs(&list) != 0) return interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // ifa_addr can be null for an interface without an address, so that test comes first. An
        // interface with several IPv4 addresses gives one entry for each.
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
    // The status is dropped: Detect needs only the text, and takes an empty one to mean no IPX.
    return tunnel ? QString::fromStdString(snmp::ipxText(tunnel->nodeAddress())) : QString();
}

QString ChooseLocalIpAddress(const std::vector<LocalInterface>& interfaces)
{
    const auto chosen = std::find_if(interfaces.begin(), interfaces.end(), [](const LocalInterface& candidate) {
        return candidate.up && !candidate.loopback && candidate.address != INADDR_ANY;
    });
    if (chosen == interfaces.end()) return QString::fromLatin1(kLoopbackAddress);
    // In network order the octets lie in memory from the highest down: 0x0A000005 becomes 10, 0,
    // 0, 5 whatever the machine's byte order.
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
    // The flag is never cleared, so a detection that failed is not repeated either.
    if ((m_flags & kNetDetecting) != 0) return 1;
    m_flags |= kNetDetecting;
    if (!startSocketsLayer() || !findProtocols()) return 1;

    // Without UDP the address stays empty; not even the loopback address is filled in.
    if ((m_flags & kNetUdp) != 0) m_localIpAddress = ChooseLocalIpAddress(m_platform.localInterfaces());
    m_localIpxAddress = m_platform.localIpxAddress();
    if (!m_localIpxAddress.isEmpty()) m_flags |= kNetIpx | kNetSpxSequenced;
    // A missing library (0) or a missing symbol (NW_NOT_AVAILABLE) only leaves the flag clear;
    // detection goes on.
    if (m_netware.Open() == kNwClientPresent) m_flags |= kNetNetWareClient;
    return startSnmpEngine() ? 0 : 1;
}

bool NetworkEnvironment::startSocketsLayer()
{
    const SocketsLayer layer = m_platform.startSockets();
    if (layer.error != 0) {
        reportNetworkFailure(kStrWinsockInit, layer.error);
        return false;
    }
    if (layer.versionMajor != kSocketsMajorRequired || layer.versionMinor != kSocketsMinorRequired) {
        reportNetworkFailure(kStrWinsockVersion);
        return false;
    }
    if (layer.maxSockets < kMinimumSockets) {
        reportNetworkFailure(kStrWinsockSockets);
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
            // No error box is shown for this step; the errno is kept for GetLastSocketError. Flags
            // set by earlier rows stay.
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
        reportNetworkFailure(kStrWinSnmpInit);
        return false;
    }
    // Set before the checks below, because the engine is running from here on and Shutdown must
    // end it even when one of them fails.
    m_engineStarted = true;
    // The minor number counts only when the major ones are equal: 1.0 is refused, while 1.1 and
    // 2.0 pass.
    if (major < kSnmpMajorRequired || (major == kSnmpMajorRequired && minor < kSnmpMinorRequired)) {
        reportNetworkFailure(kStrWinSnmpVersion);
        return false;
    }
    if (m_platform.snmpSetTranslateMode(kSnmpUntranslatedV1) == SNMPAPI_FAILURE) {
        reportNetworkFailure(kStrWinSnmpTranslateMode);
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

}  // namespace vexmon
