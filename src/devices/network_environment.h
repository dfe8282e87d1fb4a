// What the workstation offers for networking, found once at start-up.
//
//   NetworkEnvironment network;            // one for the program's run
//   network.Detect();                      // after the progress dialog exists
//   if (network.GetFlags() & kNetUdp) target.address = network.GetLocalIpAddress();
//   ...
//   network.Shutdown();                    // at exit (or when it goes)
//
// Detection failures are reported through ShowErrorBox and end detection at
// their step; the flags found so far stay. IPX and SPX are not in the Linux
// kernel: they are reported installed (IPX, and SPX as sequenced packets) when
// the program's own layer over UDP is on and its node is open, and the local
// IPX address is that node's.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "devices/netware_access.h"
#include "snmp/notification_target.h"
#include "snmp/snmpapi.h"
#include "snmp/udp_socket.h"

namespace vexmon {

// NetworkEnvironment flags.
inline constexpr std::uint32_t kNetUdp = 0x0001;
inline constexpr std::uint32_t kNetTcp = 0x0002;
inline constexpr std::uint32_t kNetIpx = 0x0010;
inline constexpr std::uint32_t kNetSpxStream = 0x0020;
inline constexpr std::uint32_t kNetSpxSequenced = 0x0040;
inline constexpr std::uint32_t kNetSpx2 = 0x0080;
inline constexpr std::uint32_t kNetNetWareClient = 0x0100;
inline constexpr std::uint32_t kNetDetecting = 0x8000;  // set when detection starts

// The address used when no interface offers one of its own.
inline constexpr char kLoopbackAddress[] = "127.0.0.1";

// What the sockets layer offers. Linux needs no start-up: its sockets are
// those of BSD, which covers every call the program makes (so version 1.1),
// and the number of sockets is the process's descriptor limit.
struct SocketsLayer {
    int error = 0;  // errno when the layer could not be asked
    int versionMajor = 1;
    int versionMinor = 1;
    long maxSockets = 0;
};

struct LocalInterface {
    bool up = false;
    bool loopback = false;
    std::uint32_t address = 0;  // IPv4, host byte order
};

SocketsLayer systemSocketsLayer();
// 0 when a socket of the family and type can be made, else the errno.
int probeSystemSocket(int family, int type);
// The IPv4 addresses of the interfaces, in the system's order.
std::vector<LocalInterface> systemLocalInterfaces();

// The address of the process's IPX tunnel node as "NNNNNNNN-NNNNNNNNNNNN",
// opening it if need be; empty when the tunnel is off or cannot open.
QString localIpxTunnelAddress();

// The first IPv4 address of an interface that is up and not the loopback, as
// dotted text; kLoopbackAddress when there is none, so that a workstation
// without a network still has an address to receive traps on.
QString ChooseLocalIpAddress(const std::vector<LocalInterface>& interfaces);

// What detection asks of the system and the engine. Every member defaults to
// the real call; tests replace the answers this machine cannot give.
struct NetworkPlatform {
    std::function<SocketsLayer()> startSockets = systemSocketsLayer;
    std::function<int(int family, int type)> probeSocket = probeSystemSocket;
    std::function<std::vector<LocalInterface>()> localInterfaces = systemLocalInterfaces;
    std::function<QString()> localIpxAddress = localIpxTunnelAddress;
    std::function<SNMPAPI_STATUS(smiUINT32*, smiUINT32*, smiUINT32*, smiUINT32*, smiUINT32*)> snmpStartup = SnmpStartup;
    std::function<SNMPAPI_STATUS(smiUINT32)> snmpSetTranslateMode = SnmpSetTranslateMode;
    std::function<SNMPAPI_STATUS()> snmpCleanup = SnmpCleanup;
};

class NetworkEnvironment {
public:
    explicit NetworkEnvironment(NetWareLibrary& netware = netWareLibrary(), NetworkPlatform platform = {});
    ~NetworkEnvironment();
    NetworkEnvironment(const NetworkEnvironment&) = delete;
    NetworkEnvironment& operator=(const NetworkEnvironment&) = delete;

    // Finds the transports, the local addresses and the NetWare client, and
    // starts the SNMP engine. 0 when every step succeeded, else 1. Runs once:
    // a second call does nothing and answers 1, since starting the engine
    // again would release every handle the running program holds.
    int Detect();
    // Ends the SNMP engine if Detect started it. Safe to call more than once.
    void Shutdown();

    std::uint32_t GetFlags() const { return m_flags; }
    int GetLastSocketError() const { return m_lastSocketError; }
    QString GetLocalIpAddress() const { return m_localIpAddress; }
    QString GetLocalIpxAddress() const { return m_localIpxAddress; }

private:
    bool startSocketsLayer();
    bool findProtocols();
    bool startSnmpEngine();

    NetWareLibrary& m_netware;
    NetworkPlatform m_platform;
    std::uint32_t m_flags = 0;
    int m_lastSocketError = 0;
    QString m_localIpAddress;
    QString m_localIpxAddress;
    bool m_engineStarted = false;
};

}  // namespace vexmon
