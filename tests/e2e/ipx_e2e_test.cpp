// Traps over IPX end to end: vexmon-sim's servers, each an IPX node on its own
// 127.42.0.x address, send their traps through the tunnel to a headless monitor
// whose "Protocol" is IPX; it prints and logs them exactly as the same traps
// over UDP, with the IPX address in place of the IP one. And the simulator's
// agents answer an SNMP GET over IPX sent through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "devices/sim_process.h"
#include "e2e/vexmon_process.h"
#include "snmp/ipx_socket.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"
#include "snmp/udp_socket.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using snmp::test::TempDir;
using test::SimProcess;

constexpr milliseconds kBound{20000};
constexpr int kTraps = 4;
constexpr char kMonitorAddress[] = "127.42.0.1";
constexpr char kMonitorNode[] = "0000ABCD-00007F2A0001";
constexpr char kFirstServer[] = "127.42.0.2";
// The servers' IP addresses and IPX nodes, as the two runs show them.
const std::map<std::string, std::string> kNodeOf{{"127.42.0.2", "0000ABCD-00007F2A0002"},
                                                 {"127.42.0.3", "0000ABCD-00007F2A0003"}};

// A UDP port free on the addresses the nodes bind, a moment ago.
std::uint16_t freeTunnelPort()
{
    for (int tries = 0; tries < 20; ++tries) {
        const std::uint16_t port = snmp::test::freePort();
        bool free = true;
        std::vector<snmp::Socket> held;
        for (const char* address : {kMonitorAddress, "127.42.0.2", "127.42.0.3", "127.42.0.9"}) {
            std::array<std::uint8_t, 4> ipv4{};
            snmp::parseIpv4(address, ipv4);
            held.push_back(snmp::openUdpSocket());
            free = free && snmp::bindSocket(held.back(), {ipv4, port}) == 0;
        }
        if (free) return port;
    }
    return 0;
}

// A printed or logged line without its date and time.
std::string withoutTime(const std::string& line)
{
    const auto tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

// The line of a trap over UDP as it reads over IPX: the server's IP address,
// in the device and address fields, becomes its IPX address.
std::string asOverIpx(std::string line)
{
    for (const auto& [ip, node] : kNodeOf) {
        for (auto at = line.find(ip); at != std::string::npos; at = line.find(ip, at + node.size())) {
            line.replace(at, ip.size(), node);
        }
    }
    return line;
}

class IpxTrapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_tunnelPort = freeTunnelPort();
        ASSERT_NE(m_tunnelPort, 0);
    }

    fs::path logs(const std::string& run) const { return m_dir.path() / run; }
    fs::path settings(const std::string& run) const { return m_dir.path() / (run + ".ini"); }

    void writeSettings(const std::string& run, int protocol)
    {
        fs::create_directory(logs(run));
        std::ofstream(settings(run)) << "[Logging]\nLogFileDirectory=" << logs(run).string()
                                     << "\nLogMode=1\n[General]\nMultipleInstance=1\n"
                                     << "[Preferences]\nDiscoveryMode=2\nProtocol=" << protocol << "\n"
                                     << "[Access]\nIpxTunnel=1\nIpxTunnelPort=" << m_tunnelPort
                                     << "\nIpxTunnelAddress=" << kMonitorAddress << "\nIpxNetwork=0000ABCD\n";
    }

    std::vector<std::string> environment() const
    {
        return {"TMPDIR=" + m_dir.path().string(), "QT_QPA_PLATFORM=offscreen"};
    }

    // A headless monitor with the run's settings, the simulator's traps to it,
    // SIGTERM; the printed lines, or none when something failed.
    std::vector<std::string> runMonitor(const std::string& run, int protocol, std::uint16_t trapPort,
                                        const std::vector<std::string>& trapOptions, const std::string& listening)
    {
        writeSettings(run, protocol);
        VexmonProcess monitor({"--headless", "--settings", settings(run).string(), "--data-dir", VEXMON_SOURCE_DATA_DIR,
                               "--listen", "127.0.0.1", "--trap-port", std::to_string(trapPort)},
                              environment());
        if (!monitor.awaitError(listening, kBound)) {
            ADD_FAILURE() << monitor.error();
            return {};
        }
        std::vector<std::string> simOptions{"--servers",   "2",  "--first-address", kFirstServer,
                                            "--trap-rate", "20", "--trap-count",    std::to_string(kTraps)};
        simOptions.insert(simOptions.end(), trapOptions.begin(), trapOptions.end());
        SimProcess sim(simOptions);
        if (!sim.ready()) {
            ADD_FAILURE() << sim.failure();
            return {};
        }
        const bool arrived = monitor.awaitOutputLines(1 + kTraps, kBound);
        EXPECT_TRUE(arrived) << monitor.output() << monitor.error() << sim.errors();
        EXPECT_EQ(monitor.terminate(kBound), 0) << monitor.error();
        return arrived ? monitor.outputLines() : std::vector<std::string>{};
    }

    std::vector<std::string> dump(const std::string& run)
    {
        VexmonProcess program({"dump", "--settings", settings(run).string(), "--data-dir", VEXMON_SOURCE_DATA_DIR,
                               (logs(run) / "Event1.log").string()},
                              environment());
        EXPECT_EQ(program.finish(kBound), 0) << program.error();
        return program.outputLines();
    }

    TempDir m_dir;
    std::uint16_t m_tunnelPort = 0;
};

TEST_F(IpxTrapsTest, TrapsOverIpxArePrintedAndLoggedAsOverUdp)
{
    const std::uint16_t udpPort = snmp::test::freePort();
    const std::vector<std::string> overUdp =
        runMonitor("udp", 0, udpPort, {"--trap-to", "127.0.0.1:" + std::to_string(udpPort)}, "listening for traps");
    ASSERT_EQ(overUdp.size(), 1u + kTraps);

    const std::string ipxListening = std::string("listening for traps on IPX ") + kMonitorNode + " socket 9010";
    const std::vector<std::string> overIpx = runMonitor(
        "ipx", 1, snmp::test::freePort(),
        {"--ipx-port", std::to_string(m_tunnelPort), "--ipx-network", "0000ABCD", "--ipx-trap-to", kMonitorNode},
        ipxListening);
    ASSERT_EQ(overIpx.size(), 1u + kTraps);

    for (std::size_t i = 0; i < overUdp.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(withoutTime(overIpx[i]), asOverIpx(withoutTime(overUdp[i])));
    }
    EXPECT_NE(overIpx[1].find("\t0000ABCD-00007F2A0002\t"), std::string::npos) << overIpx[1];

    // The log reads back as printed, with the closing note.
    const std::vector<std::string> logged = dump("ipx");
    ASSERT_EQ(logged.size(), overIpx.size() + 1);
    EXPECT_TRUE(std::equal(overIpx.begin(), overIpx.end(), logged.begin()));
    EXPECT_EQ(withoutTime(logged.back()).rfind("Vexmon\tStop Logging\tNote\t", 0), 0u) << logged.back();
}

TEST_F(IpxTrapsTest, WithoutTheTunnelTheMonitorSaysWhyItHearsNoTraps)
{
    writeSettings("off", 1);
    std::ofstream(settings("off"), std::ios::app) << "IpxTunnel=0\n";
    VexmonProcess monitor({"--headless", "--settings", settings("off").string(), "--data-dir", VEXMON_SOURCE_DATA_DIR},
                          environment());
    EXPECT_TRUE(monitor.awaitError("not receiving traps: IPX socket 9010 could not be opened", kBound))
        << monitor.error();
    EXPECT_EQ(monitor.terminate(kBound), 0) << monitor.error();
}

// What the engine read back of one GET over IPX.
struct GetAnswer {
    std::string from;  // the answering entity
    smiINT32 requestId = 0;
    smiINT status = -1;
    smiINT index = -1;
    std::string value;  // an OCTET STRING value of the first binding
};

// The engine as a manager on its own node of the tunnel, one session polled
// through a notification target.
class IpxManager {
public:
    explicit IpxManager(std::uint16_t tunnelPort)
    {
        snmp::IpxTunnelConfig tunnel;
        tunnel.enabled = true;
        tunnel.port = tunnelPort;
        tunnel.localAddress = {127, 42, 0, 9};
        tunnel.network = {0x00, 0x00, 0xAB, 0xCD};
        snmp::setIpxTunnelConfig(tunnel);
        SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
        m_session = SnmpOpen(&m_window, kMessage);
    }
    IpxManager(const IpxManager&) = delete;
    IpxManager& operator=(const IpxManager&) = delete;
    ~IpxManager()
    {
        SnmpCleanup();
        snmp::setIpxTunnelConfig({});
    }

    // A GET of one name with a community to an agent's address text; false
    // when no answer came.
    bool get(const char* agentText, const char* communityText, std::vector<smiUINT32> arcs, smiINT32 id,
             GetAnswer& answer)
    {
        const HSNMP_ENTITY agent = SnmpStrToEntity(m_session, agentText);
        smiOCTETS community{static_cast<smiUINT32>(std::strlen(communityText)),
                            reinterpret_cast<smiBYTE*>(const_cast<char*>(communityText))};
        const HSNMP_CONTEXT context = SnmpStrToContext(m_session, &community);
        smiOID name{static_cast<smiUINT32>(arcs.size()), arcs.data()};
        smiVALUE null{};
        null.syntax = SNMP_SYNTAX_NULL;
        const HSNMP_PDU pdu = SnmpCreatePdu(m_session, SNMP_PDU_GET, id, 0, 0, SnmpCreateVbl(m_session, &name, &null));
        if (SnmpSendMsg(m_session, 0, agent, context, pdu) != static_cast<SNMPAPI_STATUS>(id)) return false;
        if (!m_window.waitMessage(std::chrono::milliseconds(3000))) return false;

        HSNMP_ENTITY source = 0;
        HSNMP_ENTITY destination = 0;
        HSNMP_CONTEXT answerContext = 0;
        HSNMP_PDU received = 0;
        if (SnmpRecvMsg(m_session, &source, &destination, &answerContext, &received) == SNMPAPI_FAILURE) return false;
        char from[32] = {};
        SnmpEntityToStr(source, sizeof from, from);
        answer.from = from;
        smiINT type = 0;
        HSNMP_VBL values = 0;
        SnmpGetPduData(received, &type, &answer.requestId, &answer.status, &answer.index, &values);
        smiOID valueName{};
        smiVALUE value{};
        if (SnmpGetVb(values, 1, &valueName, &value) != SNMPAPI_SUCCESS) return true;
        if (value.syntax == SNMP_SYNTAX_OCTETS) {
            answer.value.assign(reinterpret_cast<const char*>(value.value.string.ptr), value.value.string.len);
            SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &value.value.string);
        }
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &valueName);
        return true;
    }

private:
    static constexpr smiUINT32 kMessage = 0xA01;
    snmp::PollNotificationTarget m_window;
    HSNMP_SESSION m_session = 0;
};

// SNMP GETs over IPX from the engine to the simulated servers' socket 0x900F.
TEST_F(IpxTrapsTest, TheSimulatorsAgentsAnswerGetsOverIpx)
{
    SimProcess sim({"--servers", "2", "--first-address", kFirstServer, "--ipx-port", std::to_string(m_tunnelPort),
                    "--ipx-network", "0000ABCD"});
    ASSERT_TRUE(sim.ready()) << sim.failure();
    IpxManager manager(m_tunnelPort);

    struct Case {
        const char* name;
        const char* agent;
        std::vector<smiUINT32> arcs;
        smiINT status;
        smiINT index;
        const char* value;
    };
    const std::vector<Case> cases{
        {"sysName of server 2", "0000abcd-00007f2a0003", {1, 3, 6, 1, 2, 1, 1, 5, 0}, 0, 0, "Sim-2"},
        {"sysName of server 1", "0000ABCD:00007F2A0002", {1, 3, 6, 1, 2, 1, 1, 5, 0}, 0, 0, "Sim-1"},
        {"a name the agent does not know", "0000ABCD-00007F2A0002", {1, 3, 6, 1, 2, 1, 1, 7, 0}, 2, 1, ""},
    };
    smiINT32 id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetAnswer answer;
        ASSERT_TRUE(manager.get(c.agent, "public", c.arcs, ++id, answer)) << sim.errors();
        snmp::IpxAddress agent;
        ASSERT_TRUE(snmp::parseIpxText(c.agent, agent));
        EXPECT_EQ(answer.from, snmp::ipxText(agent));
        EXPECT_EQ(answer.requestId, id);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.index, c.index);
        EXPECT_EQ(answer.value, c.value);
    }
    // Another community goes unanswered, as at a real agent.
    GetAnswer ignored;
    EXPECT_FALSE(manager.get("0000ABCD-00007F2A0002", "private", {1, 3, 6, 1, 2, 1, 1, 5, 0}, ++id, ignored));
}

}  // namespace
}  // namespace vexmon::test
