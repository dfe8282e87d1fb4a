// Detection of the network environment on this machine and, through a
// platform whose answers the test sets, the failures this machine cannot
// produce; the discovery socket operations on loopback high ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/error_box.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "devices/discovery_socket.h"
#include "devices/network_environment.h"
#include "snmp/ipx_socket.h"
#include "snmp/poll_notification_target.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

using namespace std::chrono_literals;
using test::ScriptedPresenter;

// Bounds the wait in receive, so a datagram that does not arrive turns into a failed expectation
// instead of a test that hangs.
constexpr auto kArrivalBound = 5s;
// The one style boxTexts accepts, so a box shown with another icon or button set fails whichever
// test collects it.
constexpr unsigned kWarning = MB_OK | MB_ICONWARNING;
constexpr char kMissingLibrary[] = "/nonexistent/dir/libvexmon-netware.so";

// Each test has its own settings file, so the error box's "General"/"Log"
// value is the test's, and a presenter that records the boxes.
class NetworkTest : public ::testing::Test {
protected:
    // The file must be in place before the reload, because the diagnostic setting is kept between
    // boxes and would otherwise still be the one read earlier. A failed ASSERT here makes gtest
    // skip the test body; TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        reloadDiagnosticLogSetting();
    }
    void TearDown() override
    {
        // Lets go of the path inside m_dir while the directory still exists; QTemporaryDir removes
        // it when the fixture is destroyed, after TearDown. The second reload drops the value read
        // from this test's file.
        setSettingsFile(QString());
        reloadDiagnosticLogSetting();
    }

    // Checks title and style while collecting, so a test that compares the returned texts covers
    // the whole box. The boxes stay recorded: a test that loops over cases has to clear them
    // itself, or the texts of earlier cases come back too.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const test::PresentedBox& box : m_presenter.boxes) {
            EXPECT_EQ(box.title, QStringLiteral("Vexmon Error"));
            EXPECT_EQ(box.style, kWarning);
            texts.push_back(box.text.toStdString());
        }
        return texts;
    }

    QTemporaryDir m_dir;
    ScriptedPresenter m_presenter;
    // Stands for a machine without the NetWare client: its path names no library, so
    // kNetNetWareClient stays clear in the tests that compare the exact flags.
    NetWareLibrary m_noNetWare{QString::fromLatin1(kMissingLibrary)};
};

// Tells whether an address belongs to this machine without knowing which one to expect: the system
// normally lets a socket bind only to an address of its own interfaces. The port stays 0 from the
// initialization, so a free one is chosen and no running service can collide with the check.
bool bindsLocally(const QString& address)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // inet_pton gives 1 for a well-formed dotted address and 0 for other text, so an empty address
    // ends here as false.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr) != 1) return false;
    const snmp::Socket socket = snmp::openUdpSocket();
    return socket.valid() && ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

// A workstation with IP only: UDP and TCP, no IPX, no NetWare client, the
// engine started in translate mode 1 and ended by Shutdown.
TEST_F(NetworkTest, DetectOnThisMachine)
{
    NetworkEnvironment network(m_noNetWare);
    EXPECT_EQ(network.Detect(), 0);
    EXPECT_TRUE(boxTexts().empty());
    // An exact comparison: it also shows that the IPX, SPX and NetWare bits are clear. It depends
    // on the IPX tunnel being off, which the tunnel test restores at its end.
    EXPECT_EQ(network.GetFlags(), kNetDetecting | kNetUdp | kNetTcp);
    EXPECT_EQ(network.GetLastSocketError(), 0);
    EXPECT_TRUE(network.GetLocalIpxAddress().isEmpty());
    EXPECT_TRUE(bindsLocally(network.GetLocalIpAddress())) << network.GetLocalIpAddress().toStdString();

    // Starts at a value other than the expected one, so the 1 below must have come from the
    // engine.
    smiUINT32 mode = 0;
    ASSERT_EQ(SnmpGetTranslateMode(&mode), SNMPAPI_SUCCESS);
    EXPECT_EQ(mode, 1u);
    network.Shutdown();
    EXPECT_EQ(SnmpGetTranslateMode(&mode), SNMPAPI_FAILURE) << "the engine is still started";
}

// Starting the engine again would release every handle the program holds.
TEST_F(NetworkTest, ASecondDetectLeavesTheEngineAlone)
{
    NetworkEnvironment network(m_noNetWare);
    ASSERT_EQ(network.Detect(), 0);
    // The open session is the witness. Cleaning up or restarting the engine would invalidate its
    // handle, and the SnmpClose at the end would then fail.
    const HSNMP_SESSION session = SnmpOpen(nullptr, 0xA01);
    ASSERT_NE(session, 0u);
    // The refusal has the same result as a failed step, 1, but comes without a box.
    EXPECT_EQ(network.Detect(), 1);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(SnmpClose(session), SNMPAPI_SUCCESS) << "the session's handle was released";
}

// The middle case separates the two questions: a library may load and its client still not start,
// and then IsLoaded is true while the flag stays clear. Detection succeeds in the three cases, so
// a missing client is no failure.
TEST_F(NetworkTest, TheNetWareFlagFollowsTheClientsStart)
{
    struct NetWareCase {
        const char* library;
        bool loaded;
        bool flag;
    };
    const NetWareCase kCases[] = {
        {kMissingLibrary, false, false},
        {VEXMON_NW_NO_CLIENT_LIBRARY, true, false},
        {VEXMON_NW_CLIENT_LIBRARY, true, true},
    };
    for (const NetWareCase& c : kCases) {
        SCOPED_TRACE(c.library);
        NetWareLibrary library{QString::fromLatin1(c.library)};
        NetworkEnvironment network(library);
        EXPECT_EQ(network.Detect(), 0);
        EXPECT_EQ(library.IsLoaded(), c.loaded);
        EXPECT_EQ((network.GetFlags() & kNetNetWareClient) != 0, c.flag);
        // With the NetWare bit masked out the flags must be the same in the three cases; the
        // client's state may not disturb the protocols.
        EXPECT_EQ(network.GetFlags() & ~kNetNetWareClient, kNetDetecting | kNetUdp | kNetTcp);
    }
    EXPECT_TRUE(boxTexts().empty());
}

// IPX and SPX are the program's own layer: installed when its node is open.
TEST_F(NetworkTest, IpxAndSpxAreReportedWhenTheTunnelIsOn)
{
    for (const char* address : {"", "0000ABCD-00007F290003"}) {
        SCOPED_TRACE(address);
        NetworkPlatform platform;
        // Replaces this one answer; the platform's other functions stay as NetworkPlatform sets
        // them up, so the remaining steps run as they do without a scripted platform.
        platform.localIpxAddress = [address] { return QString::fromLatin1(address); };
        NetworkEnvironment network(m_noNetWare, platform);
        EXPECT_EQ(network.Detect(), 0);
        const bool on = *address != 0;
        // The address alone decides, and both bits go together: an empty one leaves them clear, a
        // filled one sets the pair.
        EXPECT_EQ(network.GetFlags() & (kNetIpx | kNetSpxSequenced), on ? kNetIpx | kNetSpxSequenced : 0u);
        EXPECT_EQ(network.GetLocalIpxAddress().toStdString(), address);
    }

    snmp::IpxTunnelConfig config;
    config.localAddress = {127, 41, 1, 2};
    config.port = 0;  // any free port: only the node's address matters here
    config.network = {0x00, 0x00, 0xAB, 0xCD};
    snmp::setIpxTunnelConfig(config);
    // A complete configuration is not enough; without the enabled field there is no node and so no
    // address.
    EXPECT_TRUE(localIpxTunnelAddress().isEmpty()) << "the tunnel is off";
    config.enabled = true;
    snmp::setIpxTunnelConfig(config);
    // The network's octets 00 00 AB CD come first. The node is two zero octets and the IP address
    // in hexadecimal: 127, 41, 1, 2 become 7F, 29, 01, 02.
    EXPECT_EQ(localIpxTunnelAddress().toStdString(), "0000ABCD-00007F290102");
    // The configuration belongs to the process, not to the fixture. Left enabled, it would give
    // later tests an IPX address and the IPX and SPX flags.
    snmp::setIpxTunnelConfig({});
}

TEST(LocalAddressTest, TheFirstUpInterfaceThatIsNotTheLoopback)
{
    // Addresses are plain numbers with the first octet highest: 0x7F000001 is 127.0.0.1.
    constexpr std::uint32_t kLoop = 0x7F000001;
    constexpr std::uint32_t kLan = 0xC0A80105;  // 192.168.1.5
    constexpr std::uint32_t kWan = 0x0A000002;  // 10.0.0.2
    struct AddressCase {
        const char* name;
        std::vector<LocalInterface> interfaces;
        const char* expected;
    };
    const AddressCase kCases[] = {
        {"no interfaces", {}, "127.0.0.1"},
        {"loopback only", {{true, true, kLoop}}, "127.0.0.1"},
        {"loopback listed first", {{true, true, kLoop}, {true, false, kLan}}, "192.168.1.5"},
        {"a down interface is passed over", {{false, false, kWan}, {true, false, kLan}}, "192.168.1.5"},
        {"every interface down", {{false, false, kWan}, {false, false, kLan}}, "127.0.0.1"},
        {"the first of two", {{true, false, kWan}, {true, false, kLan}}, "10.0.0.2"},
        {"an interface without an address yet", {{true, false, 0}, {true, false, kLan}}, "192.168.1.5"},
        {"a loopback device with another address", {{true, true, kLan}}, "127.0.0.1"},
    };
    for (const AddressCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseLocalIpAddress(c.interfaces).toStdString(), c.expected);
    }
}

// What a platform says at each step and what detection makes of it.
struct DetectCase {
    const char* name;
    // What startSockets answers: an error number, the version as major and minor, and the number
    // of sockets. Version 1.1 is the one the rows accept; 1.0 and 2.0 are both refused, and so is
    // a layer with a single socket.
    SocketsLayer layer;
    // An errno value, 0 for a protocol that can be used. EAFNOSUPPORT here and EPROTONOSUPPORT for
    // TCP merely leave the protocol's flag clear, and detection goes on; ENOBUFS ends the
    // enumeration.
    int udpError;
    int tcpError;
    bool startupWorks;
    // The engine's version, compared as a pair with 1.1 as the lowest accepted: 2.0 passes
    // although its minor number is below 1, while 1.0 and 0.9 are refused.
    smiUINT32 major;
    smiUINT32 minor;
    bool translateWorks;
    // 0 when detection ran to its end, even without UDP or without TCP; 1 when a step stopped it.
    int result;
    // Flags found before a failing step are kept, which is why the rows that fail at the engine
    // still expect kIpOnly.
    std::uint32_t flags;
    // Empty when detection stops before the address is chosen, and also when UDP is missing.
    const char* localAddress;
    // Set by a failed enumeration alone. When the sockets layer cannot start, the error number
    // appears in the box and this stays 0.
    int lastSocketError;
    // Failed steps show one box, except the enumeration, which returns 1 silently and leaves its
    // error in lastSocketError. WS24 in the first text is EMFILE, 24 on Linux.
    const char* box;  // nullptr: none
    // The three counts show how far detection went. A failure in the sockets steps leaves them at
    // 0, and a refused version gives one startup and no translate call.
    int startups;
    int translateCalls;
    // One for each startup that succeeded, including those whose version or translate mode was
    // then refused; none when the startup itself failed, since there is nothing to release.
    int cleanups;  // after Shutdown
};

// The rows that fail in the sockets layer vary these values one at a time: EMFILE for the error,
// another version, or 1 socket in place of 1024.
constexpr SocketsLayer kLayerOk{0, 1, 1, 1024};
constexpr std::uint32_t kIpOnly = kNetDetecting | kNetUdp | kNetTcp;

// clang-format would give each field of these rows a line of its own.
// clang-format off
const DetectCase kDetectCases[] = {
    {"everything works", kLayerOk, 0, 0, true, 1, 1, true, 0, kIpOnly, "10.9.8.7", 0, nullptr, 1, 1, 1},
    {"a later engine version is accepted", kLayerOk, 0, 0, true, 2, 0, true, 0, kIpOnly, "10.9.8.7", 0, nullptr, 1, 1,
     1},
    {"the sockets layer cannot start", {EMFILE, 1, 1, 1024}, 0, 0, true, 1, 1, true, 1, kNetDetecting, "", 0,
     "Winsock cannot be initialized.\nWinsock Error.\nError Codes: ( EV7000, WS24 )", 0, 0, 0},
    {"a sockets layer of version 2.0", {0, 2, 0, 1024}, 0, 0, true, 1, 1, true, 1, kNetDetecting, "", 0,
     "This winsock version is not supported.\nError Codes: ( EV7001 )", 0, 0, 0},
    {"a sockets layer of version 1.0", {0, 1, 0, 1024}, 0, 0, true, 1, 1, true, 1, kNetDetecting, "", 0,
     "This winsock version is not supported.\nError Codes: ( EV7001 )", 0, 0, 0},
    {"a single socket", {0, 1, 1, 1}, 0, 0, true, 1, 1, true, 1, kNetDetecting, "", 0,
     "Winsock doesn't support the minimum number of sockets.\nError Codes: ( EV7002 )", 0, 0, 0},
    {"no UDP: no local address", kLayerOk, EAFNOSUPPORT, 0, true, 1, 1, true, 0, kNetDetecting | kNetTcp, "",
     0, nullptr, 1, 1, 1},
    {"no TCP", kLayerOk, 0, EPROTONOSUPPORT, true, 1, 1, true, 0, kNetDetecting | kNetUdp, "10.9.8.7", 0, nullptr, 1,
     1, 1},
    {"the enumeration fails", kLayerOk, 0, ENOBUFS, true, 1, 1, true, 1, kNetDetecting | kNetUdp, "", ENOBUFS,
     nullptr, 0, 0, 0},
    {"the engine cannot start", kLayerOk, 0, 0, false, 1, 1, true, 1, kIpOnly, "10.9.8.7", 0,
     "Cannot initialize WinSNMP.\nError Codes: ( EV7005 )", 1, 0, 0},
    {"engine version 1.0", kLayerOk, 0, 0, true, 1, 0, true, 1, kIpOnly, "10.9.8.7", 0,
     "This verison of WinSNMP is not supported.\nError Codes: ( EV7006 )", 1, 0, 1},
    {"engine version 0.9", kLayerOk, 0, 0, true, 0, 9, true, 1, kIpOnly, "10.9.8.7", 0,
     "This verison of WinSNMP is not supported.\nError Codes: ( EV7006 )", 1, 0, 1},
    {"translate mode refused", kLayerOk, 0, 0, true, 1, 1, false, 1, kIpOnly, "10.9.8.7", 0,
     "Cannot set the WinSNMP translate mode.\nError Codes: ( EV7007 )", 1, 1, 1},
};
// clang-format on

TEST_F(NetworkTest, DetectStopsAtTheFailingStepWithItsMessage)
{
    for (const DetectCase& c : kDetectCases) {
        SCOPED_TRACE(c.name);
        // The presenter lives as long as the fixture, so without this a box of one row would be
        // counted in the next.
        m_presenter.boxes.clear();
        // Declared before the NetworkEnvironment that holds the callbacks, and so destroyed after
        // it; the lambdas refer to these counters and to the current row.
        int startups = 0;
        int translateCalls = 0;
        int cleanups = 0;
        NetworkPlatform platform;
        platform.startSockets = [&] { return c.layer; };
        // The type tells the two probes apart: a datagram socket gets the row's UDP answer,
        // another type the TCP one.
        platform.probeSocket = [&](int family, int type) {
            EXPECT_EQ(family, AF_INET);
            return type == SOCK_DGRAM ? c.udpError : c.tcpError;
        };
        platform.localInterfaces = [] { return std::vector<LocalInterface>{{true, false, 0x0A090807}}; };
        // The version is written even when the startup fails, so a row for a failed startup shows
        // that the result is looked at, not the version. The three unnamed outputs are left
        // unwritten.
        platform.snmpStartup = [&](smiUINT32* major, smiUINT32* minor, smiUINT32*, smiUINT32*, smiUINT32*) {
            ++startups;
            *major = c.major;
            *minor = c.minor;
            return c.startupWorks ? SNMPAPI_SUCCESS : SNMPAPI_FAILURE;
        };
        platform.snmpSetTranslateMode = [&](smiUINT32 mode) {
            ++translateCalls;
            EXPECT_EQ(mode, 1u);
            return c.translateWorks ? SNMPAPI_SUCCESS : SNMPAPI_FAILURE;
        };
        platform.snmpCleanup = [&] {
            ++cleanups;
            return SNMPAPI_SUCCESS;
        };
        NetworkEnvironment network(m_noNetWare, platform);

        EXPECT_EQ(network.Detect(), c.result);
        EXPECT_EQ(network.GetFlags(), c.flags);
        EXPECT_EQ(network.GetLocalIpAddress().toStdString(), c.localAddress);
        EXPECT_EQ(network.GetLastSocketError(), c.lastSocketError);
        // Comparing whole lists also catches a second box for the same failure.
        const std::vector<std::string> expectedBoxes =
            c.box == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.box};
        EXPECT_EQ(boxTexts(), expectedBoxes);
        // Called twice because the second call must find nothing to release: the count stays at
        // one cleanup, or at none if the engine was not started.
        network.Shutdown();
        network.Shutdown();
        EXPECT_EQ(startups, c.startups);
        EXPECT_EQ(translateCalls, c.translateCalls);
        EXPECT_EQ(cleanups, c.cleanups);
    }
}

// The lowest free descriptor number becomes the limit, so the next socket
// cannot be made. For a forked child only.
void exhaustDescriptors()
{
    // dup returns the lowest free number, which close frees again. The limit is one above the
    // highest number that may be given out: with 0 to 9 open, dup gives 10, and a limit of 10
    // allows 0 to 9, which are taken. Descriptors already open above a gap keep working.
    const int next = ::dup(0);
    ::close(next);
    // The hard limit goes down as well, and an unprivileged process cannot raise it again, so the
    // calling process cannot recover.
    const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// A machine out of descriptors, for real: enumeration ends with the error
// kept and no message, and a discovery socket cannot be created. The child
// leaves by _Exit so that no exit handler needs a descriptor.
TEST_F(NetworkTest, OutOfDescriptors)
{
    // In this style gtest starts the test program again for the child instead of going on in a
    // plain fork, which matters once the process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations failing in the child would not reach the parent, so the checks are folded into
    // the exit code. EMFILE does not mean an unsupported protocol, so it ends the enumeration
    // before a protocol flag is set.
    EXPECT_EXIT(
        {
            // Touched first: the sanitizer's check of a member access may need a descriptor
            // (a pipe) the first time it meets the object's type, and none is left after.
            m_presenter.boxes.clear();
            exhaustDescriptors();
            NetworkEnvironment network(m_noNetWare);
            const bool ok = network.Detect() == 1 && network.GetFlags() == kNetDetecting &&
                            network.GetLastSocketError() == EMFILE && m_presenter.boxes.empty();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The box shown in advance is cleared again, so the count of 1 covers the box from
    // OpenUdpSocket alone. WS24 is again EMFILE, this time from the real system.
    EXPECT_EXIT(
        {
            // The box reads its diagnostic setting at the first box of a run;
            // that first box comes while descriptors remain.
            ShowErrorBox(kStrSocketCreate, ErrorCategory::Program, 0, ErrorCategory::None, {}, kWarning);
            m_presenter.boxes.clear();
            exhaustDescriptors();
            UdpSocket socket;
            const QString expected =
                QStringLiteral("Cannot create a socket.\nWinsock Error.\nError Codes: ( EV7010, WS24 )");
            const bool ok = OpenUdpSocket(socket, nullptr, -1) == 1 && !socket.IsOpen() &&
                            m_presenter.boxes.size() == 1 && m_presenter.boxes[0].text == expected;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A failed getsockopt leaves the -1 in place, which matches none of the values the tests expect,
// so the failure shows as a wrong option.
int socketOption(const UdpSocket& socket, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(socket.Descriptor(), level, name, &value, &length);
    return value;
}

TEST_F(NetworkTest, OpenUdpSocketSetsBroadcastAndTheMulticastTimeToLive)
{
    struct TtlCase {
        int requested;
        int expected;
    };
    // 0 is a real setting that keeps multicasts on this host, so it must not be treated like -1.
    constexpr TtlCase kCases[] = {{8, 8}, {0, 0}, {255, 255}, {-1, 1}};  // -1 leaves the system's 1
    for (const TtlCase& c : kCases) {
        SCOPED_TRACE(c.requested);
        // Declared before the socket and so destroyed after it: closing the socket withdraws its
        // watch from this window.
        snmp::PollNotificationTarget window;
        UdpSocket socket;
        ASSERT_EQ(OpenUdpSocket(socket, &window, c.requested), 0);
        EXPECT_TRUE(socket.IsOpen());
        // A port is already assigned after opening, which the exchange tests need to address each
        // other.
        EXPECT_NE(socket.LocalPort(), 0);
        EXPECT_TRUE(window.isWatching(socket.Descriptor()));
        EXPECT_EQ(socketOption(socket, SOL_SOCKET, SO_BROADCAST), 1);
        EXPECT_EQ(socketOption(socket, IPPROTO_IP, IP_MULTICAST_TTL), c.expected);
    }
    EXPECT_TRUE(boxTexts().empty());
}

// A target that cannot watch sockets.
class RefusingWindow final : public snmp::NotificationTarget {
public:
    // Makes the last step of OpenUdpSocket fail after the socket has been created and its options
    // set.
    bool watchSocket(int, std::uint32_t) override { return false; }
    void unwatchSocket(int) override { ++unwatched; }
    void socketRead(int) override {}
    void postMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
    int unwatched = 0;
};

TEST_F(NetworkTest, OpenUdpSocketReportsTheFailingStep)
{
    {
        UdpSocket socket;
        // 256 is one above the largest time to live. The system refuses it with EINVAL, 22 on
        // Linux, hence WS22; the box is the one for the broadcast settings.
        EXPECT_EQ(OpenUdpSocket(socket, nullptr, 256), 1);
        EXPECT_FALSE(socket.IsOpen());
    }
    RefusingWindow refusing;
    {
        UdpSocket socket;
        // Here the time to live is acceptable and watching fails. The target answers with a bool
        // and no error number, so this box has no Winsock line.
        EXPECT_EQ(OpenUdpSocket(socket, &refusing, 8), 1);
        EXPECT_FALSE(socket.IsOpen());
    }
    EXPECT_EQ(refusing.unwatched, 0) << "a socket that was never watched is not unwatched";
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "Cannot set the socket for broadcasts.\nWinsock Error.\nError Codes: ( EV7012, WS22 )",
                              "Cannot set the socket for asynchronous select.\nError Codes: ( EV7013 )",
                          }));
}

// Two discovery sockets on loopback: one asks, the other is told and answers.
class UdpExchangeTest : public NetworkTest {
protected:
    void SetUp() override
    {
        // The base comes first, so that a box shown while the sockets open already finds this
        // test's settings file.
        NetworkTest::SetUp();
        ASSERT_EQ(OpenUdpSocket(m_asker, &m_askerWindow, -1), 0);
        ASSERT_EQ(OpenUdpSocket(m_server, &m_serverWindow, -1), 0);
    }

    // Passes the size explicitly, so zero octets inside the text are sent too.
    static int send(const UdpSocket& from, const UdpSocket& to, const std::string& text)
    {
        return SendDiscovery(from, QStringLiteral("127.0.0.1"), to.LocalPort(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
    }

    // Waits for the socket's message, then reads one datagram.
    static std::string receive(snmp::PollNotificationTarget& window, const UdpSocket& socket, QString& sender,
                               int room = 548)
    {
        // No message gives a marker text in place of a read, so the caller's comparison fails with
        // a readable reason.
        const auto message = window.waitMessage(kArrivalBound);
        EXPECT_TRUE(message.has_value());
        if (!message) return "<no message>";
        EXPECT_EQ(message->message, snmp::kSocketReadyMessage);
        EXPECT_EQ(message->wParam, static_cast<std::uintptr_t>(socket.Descriptor()));
        // Has exactly the size passed to ReceiveFrom. The result is then cut to the length
        // reported, so unused room does not enter the comparison; a negative length becomes
        // another marker.
        std::string buffer(static_cast<std::size_t>(room), '\0');
        const int length = ReceiveFrom(socket, sender, reinterpret_cast<std::uint8_t*>(buffer.data()), room);
        return length < 0 ? "<refused>" : buffer.substr(0, static_cast<std::size_t>(length));
    }

    // The windows come before the sockets: members are destroyed in reverse order, so a socket
    // that closes itself still finds the window that watches it.
    snmp::PollNotificationTarget m_askerWindow;
    snmp::PollNotificationTarget m_serverWindow;
    UdpSocket m_asker;
    UdpSocket m_server;
};

TEST_F(UdpExchangeTest, ARequestAndItsAnswer)
{
    // The length is given because the request ends in zero octets; without it the string would
    // stop after the fourth octet.
    const std::string request("\x2E\x2C\x3A\x01\x00\x00", 6);
    ASSERT_EQ(send(m_asker, m_server, request), 0);
    QString sender;
    EXPECT_EQ(receive(m_serverWindow, m_server, sender), request);
    EXPECT_EQ(sender, QStringLiteral("127.0.0.1"));

    std::uint8_t none[8];
    // The datagram was consumed above, so this read must come back with -1 at once and not wait
    // for another.
    EXPECT_EQ(ReceiveFrom(m_server, sender, none, sizeof none), -1) << "nothing waits";

    ASSERT_EQ(send(m_server, m_asker, ":,.reply"), 0);
    EXPECT_EQ(receive(m_askerWindow, m_asker, sender), ":,.reply");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(UdpExchangeTest, WhatSendDiscoveryRefusesOrSkips)
{
    struct SendCase {
        const char* name;
        const char* address;
        int length;
        int result;
    };
    // A negative length counts as nothing to do and gives 0. The address rows give 1; localhost is
    // among them, so names are not looked up.
    const SendCase kCases[] = {
        {"a negative length sends nothing", "127.0.0.1", -1, 0},
        {"a host name is not a dotted address", "localhost", 4, 1},
        {"an empty address", "", 4, 1},
        {"a malformed address", "127.0.0", 4, 1},
    };
    const std::uint8_t data[4] = {1, 2, 3, 4};
    for (const SendCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendDiscovery(m_asker, QString::fromLatin1(c.address), m_server.LocalPort(), data, c.length),
                  c.result);
    }
    UdpSocket closed;
    // A socket that was not opened is refused like a bad address, with 1.
    EXPECT_EQ(SendDiscovery(closed, QStringLiteral("127.0.0.1"), m_server.LocalPort(), data, 4), 1);

    // None of them reached the server: the next datagram it reads is this one.
    ASSERT_EQ(send(m_asker, m_server, "marker"), 0);
    QString sender;
    EXPECT_EQ(receive(m_serverWindow, m_server, sender), "marker");
}

// A reply longer than the buffer is read as far as the buffer goes (its first
// ports); the rest is dropped with it and never read as a datagram of its own.
TEST_F(UdpExchangeTest, ADatagramLargerThanTheBufferIsReadAsFarAsItGoes)
{
    // 100 octets are sent and 10 read. Had the other 90 stayed queued, the last read would return
    // x's and not the second datagram.
    ASSERT_EQ(send(m_asker, m_server, "0123456789" + std::string(90, 'x')), 0);
    QString sender;
    EXPECT_EQ(receive(m_serverWindow, m_server, sender, 10), "0123456789");
    EXPECT_EQ(sender, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(send(m_asker, m_server, "next"), 0);
    EXPECT_EQ(receive(m_serverWindow, m_server, sender, 10), "next");
}

TEST_F(UdpExchangeTest, ClosingStopsTheWindowsNotifications)
{
    // Taken before closing, to ask the window about the same number afterwards.
    const int descriptor = m_server.Descriptor();
    CloseUdpSocket(m_server);
    EXPECT_FALSE(m_server.IsOpen());
    EXPECT_FALSE(m_serverWindow.isWatching(descriptor));
    // Closing a socket that is already closed is allowed, and a read on it gives -1.
    CloseUdpSocket(m_server);
    QString sender;
    std::uint8_t buffer[8];
    EXPECT_EQ(ReceiveFrom(m_server, sender, buffer, sizeof buffer), -1);

    // Kept outside the block, since the socket that owned the number is gone when the window is
    // asked again.
    int scopedDescriptor = -1;
    {
        UdpSocket scoped;
        ASSERT_EQ(OpenUdpSocket(scoped, &m_serverWindow, -1), 0);
        scopedDescriptor = scoped.Descriptor();
        EXPECT_TRUE(m_serverWindow.isWatching(scopedDescriptor));
    }
    EXPECT_FALSE(m_serverWindow.isWatching(scopedDescriptor)) << "a socket that goes is closed";
}

}  // namespace
}  // namespace vexmon
