// vexmon-sim: print servers without hardware. Runs virtual print servers on
// loopback addresses that answer the discovery protocol (and the query of a
// single server), and sends the print-server traps of the sample trapdef.ini
// to a monitor. Options make servers answer late, twice, cut short, garbled or
// in spite of the silence list, so tests reach the cases real networks rarely
// show. With --ipx each server is also a node of the IPX tunnel (the engine's
// IPX layer): it answers SNMP GET on IPX socket 0x900F, SAP queries on 0x0452
// and the remote utility over SPX on 0x400B, and can send its traps to a
// monitor's node. Standard C++ and POSIX only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "snmp/ipx_socket.h"
#include "snmp/spx_connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::uint8_t kScrambleAddend = 0x17;
constexpr std::uint8_t kRequestSignature[] = {0x2E, 0x2C, 0x3A};
constexpr std::uint8_t kReplySignature[] = {0x3A, 0x2C, 0x2E};

volatile std::sig_atomic_t g_stop = 0;

extern "C" void onSignal(int)
{
    g_stop = 1;
}

const char kUsage[] =
    "Usage: vexmon-sim [options]\n"
    "Virtual print servers on loopback addresses: they answer Vexmon's discovery and\n"
    "send print-server traps to a monitor.\n\n"
    "  --servers N            number of print servers (default 3)\n"
    "  --first-address A      address of the first server, the others count up (default 127.0.0.2)\n"
    "  --segment A            where a request reaches every server, as a broadcast would (default 127.0.0.1;\n"
    "                         0.0.0.0 also takes real broadcasts, inside a network namespace)\n"
    "  --multicast-group G    also take requests sent to this group, joined on the loopback interface\n"
    "  --port P               discovery port (default 4201; 0 picks a free one, printed when ready)\n"
    "  --versions LIST        reply formats 1, 2 or 3, given to the servers in turn (default 1,2,3)\n"
    "  --vendors LIST         vendor codes, given in turn (default KVR)\n"
    "  --ports N              printer ports each server announces and sends (default 2)\n"
    "  --name PREFIX          servers are named PREFIX-1, PREFIX-2, ... (default Sim)\n"
    "  --late SERVERS         these answer late, --delay MS after the request (default 700)\n"
    "  --twice SERVERS        these answer every request twice\n"
    "  --short SERVERS        these send replies cut to --short-length N octets (default 40)\n"
    "  --garbled SERVERS      these send replies without the reply signature\n"
    "  --ignore-silence SERVERS  these answer even when the request names them\n"
    "  --trap-to A:P          send traps to the monitor at this address and port\n"
    "  --trap-rate R          traps per second, from all servers in turn (default 2)\n"
    "  --trap-count N         stop after N traps (default: no end)\n"
    "  --ipx                  each server is also an IPX node on the tunnel: it answers SNMP GET\n"
    "                         (community public) on IPX socket 0x900F, SAP queries for print servers\n"
    "                         (0x0363) on IPX socket 0x0452 and remote-utility connections over SPX\n"
    "                         on socket 0x400B\n"
    "  --ipx-port P           the IPX tunnel's UDP port, where every node binds (default 213; implies --ipx)\n"
    "  --ipx-network N        the IPX network number, up to 8 hex digits (default 00000000)\n"
    "  --ipx-trap-to NET-NODE send the traps over IPX to socket 0x9010 of this node instead, e.g.\n"
    "                         00000000-00007F000001 for the monitor's tunnel at 127.0.0.1 (implies --ipx)\n"
    "  --rutil-formats LIST   general-information formats 0, 1 or 2, given to the servers in turn\n"
    "                         (default 0,1,2); format 0 servers also answer the NetWare, TCP/IP and\n"
    "                         status records\n"
    "  --rutil-error SERVERS  these answer every remote-utility record but the general information\n"
    "                         with status octet 2\n"
    "  --unknown-model SERVERS  these, when of format 0, are of model 1600A, whose status layout\n"
    "                         Vexmon does not know\n"
    "  --rprinter SERVERS     these report \"RPrinter\" mode in formats 1 and 2, and their agents\n"
    "                         name their printer (Printer-N) to community public\n"
    "  --verbose              tell each request and answer on standard error\n"
    "  --help                 show this help\n\n"
    "SERVERS is a comma-separated list of server numbers (from 1) or \"all\".\n"
    "Once its sockets are bound it prints one line on standard output:\n"
    "  vexmon-sim: N print servers at FIRST-LAST, discovery port P\n"
    "With --ipx a second line follows (every socket is bound before the first):\n"
    "  vexmon-sim: IPX nodes NET-NODE to NET-NODE, tunnel port P\n"
    "It runs until SIGINT or SIGTERM.\n";

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "vexmon-sim: %s (see --help)\n", message.c_str());
    std::exit(kExitUsage);
}

long number(const std::string& option, const std::string& text, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        usageError(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

in_addr address(const std::string& option, const std::string& text)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) usageError(option + " needs a dotted IPv4 address");
    return parsed;
}

// Loopback only: nothing this program sends may leave the machine, outside a
// network namespace of its own.
bool isLoopback(in_addr a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}

std::string dotted(in_addr a)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// The IPX side of the servers (--ipx, --ipx-port, --ipx-network, --ipx-trap-to).
struct IpxOptions {
    bool on = false;
    std::uint16_t port = snmp::kIpxTunnelDefaultPort;
    snmp::IpxNetwork network{};
    std::optional<snmp::IpxAddress> trapTo;
};

struct Options {
    int servers = 3;
    in_addr first = address("", "127.0.0.2");
    in_addr segment = address("", "127.0.0.1");
    std::optional<in_addr> group;
    int port = 4201;
    std::vector<int> versions = {1, 2, 3};
    std::vector<std::string> vendors = {"KVR"};
    int ports = 2;
    std::string name = "Sim";
    std::string late, twice, cut, garbled, ignoreSilence;
    int delayMs = 700;
    int shortLength = 40;
    std::optional<sockaddr_in> trapTo;
    double trapRate = 2;
    long trapCount = -1;
    bool verbose = false;
    IpxOptions ipx;
    std::vector<int> rutilFormats = {0, 1, 2};
    std::string rutilError;
    std::string unknownModel;
    std::string rprinter;
};

// One IPX option of the command line; false when the option is none of them.
bool parseIpxOption(const std::string& option, const std::string& value, IpxOptions& ipx)
{
    if (option == "--ipx-port") {
        ipx.port = static_cast<std::uint16_t>(number(option, value, 1, 65535));
    } else if (option == "--ipx-network") {
        if (!snmp::parseIpxNetwork(value, ipx.network)) usageError("--ipx-network needs up to 8 hexadecimal digits");
    } else if (option == "--ipx-trap-to") {
        snmp::IpxAddress to;
        if (!snmp::parseIpxText(value, to, snmp::kIpxSocketSnmpTrap)) usageError("--ipx-trap-to needs NET-NODE");
        const auto ipv4 = snmp::ipv4OfIpxNode(to.node);
        if (!ipv4 || (*ipv4)[0] != 127) usageError("--ipx-trap-to must name a node on a loopback address");
        ipx.trapTo = to;
    } else {
        return false;
    }
    ipx.on = true;
    return true;
}

// Which of the servers a SERVERS option names.
std::set<int> chosen(const std::string& option, const std::string& text, int servers)
{
    std::set<int> numbers;
    if (text.empty()) return numbers;
    if (text == "all") {
        for (int i = 1; i <= servers; ++i) numbers.insert(i);
        return numbers;
    }
    for (const std::string& part : split(text)) numbers.insert(static_cast<int>(number(option, part, 1, servers)));
    return numbers;
}

Options parse(int argc, char* argv[])
{
    Options options;
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (argument == "--ipx") {
            options.ipx.on = true;
            continue;
        }
        if (argument == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0 || i + 1 >= argc) usageError("unexpected argument '" + argument + "'");
        values[argument] = argv[++i];
    }
    for (const auto& [option, value] : values) {
        if (option == "--servers")
            options.servers = static_cast<int>(number(option, value, 1, 250));
        else if (option == "--first-address")
            options.first = address(option, value);
        else if (option == "--segment")
            options.segment = address(option, value);
        else if (option == "--multicast-group")
            options.group = address(option, value);
        else if (option == "--port")
            options.port = static_cast<int>(number(option, value, 0, 65535));
        else if (option == "--versions") {
            options.versions.clear();
            for (const std::string& v : split(value))
                options.versions.push_back(static_cast<int>(number(option, v, 0, 255)));
            if (options.versions.empty()) usageError("--versions needs at least one format");
        } else if (option == "--vendors") {
            options.vendors = split(value);
            if (options.vendors.empty()) usageError("--vendors needs at least one code");
        } else if (option == "--ports")
            options.ports = static_cast<int>(number(option, value, 0, 255));
        else if (option == "--name")
            options.name = value;
        else if (option == "--late")
            options.late = value;
        else if (option == "--delay")
            options.delayMs = static_cast<int>(number(option, value, 0, 600000));
        else if (option == "--twice")
            options.twice = value;
        else if (option == "--short")
            options.cut = value;
        else if (option == "--short-length")
            options.shortLength = static_cast<int>(number(option, value, 0, 548));
        else if (option == "--garbled")
            options.garbled = value;
        else if (option == "--ignore-silence")
            options.ignoreSilence = value;
        else if (option == "--trap-to") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos) usageError("--trap-to needs ADDRESS:PORT");
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr = address(option, value.substr(0, colon));
            to.sin_port = htons(static_cast<std::uint16_t>(number(option, value.substr(colon + 1), 1, 65535)));
            if (!isLoopback(to.sin_addr)) usageError("--trap-to must be a loopback address");
            options.trapTo = to;
        } else if (option == "--trap-rate") {
            options.trapRate = std::strtod(value.c_str(), nullptr);
            if (!(options.trapRate > 0 && options.trapRate <= 100000)) usageError("--trap-rate needs a rate above 0");
        } else if (option == "--trap-count")
            options.trapCount = number(option, value, 0, 1L << 40);
        else if (option == "--rutil-formats") {
            options.rutilFormats.clear();
            for (const std::string& f : split(value))
                options.rutilFormats.push_back(static_cast<int>(number(option, f, 0, 2)));
            if (options.rutilFormats.empty()) usageError("--rutil-formats needs at least one format");
        } else if (option == "--rutil-error")
            options.rutilError = value;
        else if (option == "--unknown-model")
            options.unknownModel = value;
        else if (option == "--rprinter")
            options.rprinter = value;
        else if (!parseIpxOption(option, value, options.ipx))
            usageError("unknown option '" + option + "'");
    }
    if (!isLoopback(options.first) || (ntohl(options.first.s_addr) & 0xFF) + options.servers > 255)
        usageError("the servers' addresses must lie in 127.x.y.1 to 127.x.y.254");
    return options;
}

// ---- The firmware's side of the discovery protocol ------------------------------------------

struct Server {
    int number = 0;
    in_addr address{};
    int socket = -1;
    std::uint8_t mac[6] = {};
    int version = 1;
    std::string vendor;
    bool late = false, twice = false, cut = false, garbled = false, ignoreSilence = false;
    int rutilFormat = 1;
    bool rutilError = false;
    bool unknownModel = false;
    bool rprinter = false;
};

void put(Bytes& reply, std::size_t offset, const std::string& text, std::size_t size)
{
    std::memcpy(reply.data() + offset, text.data(), std::min(text.size(), size));
}

void putScrambled(Bytes& reply, std::size_t offset, const std::string& plain, std::uint8_t key)
{
    std::uint8_t text[32] = {};
    std::memcpy(text, plain.data(), std::min<std::size_t>(plain.size(), 32));
    reply[offset] = static_cast<std::uint8_t>(text[0] ^ key);
    for (std::size_t i = 1; i < 32; ++i) {
        const auto previous = static_cast<std::uint8_t>(reply[offset + i - 1] + kScrambleAddend);
        reply[offset + i] = static_cast<std::uint8_t>(text[i] ^ key ^ previous);
    }
}

// Port p's status octets, going round the states a printer shows.
std::pair<std::uint8_t, std::uint8_t> portState(int server, int port)
{
    static constexpr std::pair<std::uint8_t, std::uint8_t> kStates[] = {{2, 1}, {1, 3}, {2, 1}, {1, 2}, {2, 4}, {1, 5}};
    return kStates[static_cast<std::size_t>(server + port) % std::size(kStates)];
}

Bytes buildReply(const Server& server, const Options& options)
{
    // As long as the announced ports need: a server of many ports sends more than
    // the monitor reads (format 1 with 14 ports, 599 octets).
    const bool three = server.version == 3;
    const std::size_t base = three ? 72 : 62;
    const std::size_t countAt = base + 284;
    Bytes reply(countAt + 1 + 18 * static_cast<std::size_t>(options.ports), 0);
    std::copy(std::begin(kReplySignature), std::end(kReplySignature), reply.begin());
    reply[3] = static_cast<std::uint8_t>(server.version);
    put(reply, 4, "SIM" + std::to_string(100 + server.number % 900), 8);
    put(reply, 12, "Vexmon-sim server", 20);
    put(reply, 32, "251215", 17);
    put(reply, 49, server.vendor, 5);
    std::copy(std::begin(server.mac), std::end(server.mac), reply.begin() + 54);
    if (three) put(reply, 60, "SIM" + std::to_string(10000 + server.number), 9);
    const std::uint32_t ip = ntohl(server.address.s_addr);
    const std::uint8_t octets[4] = {static_cast<std::uint8_t>(ip >> 24), static_cast<std::uint8_t>(ip >> 16),
                                    static_cast<std::uint8_t>(ip >> 8), static_cast<std::uint8_t>(ip)};
    std::copy(std::begin(octets), std::end(octets), reply.begin() + static_cast<std::ptrdiff_t>(base));
    const std::uint8_t mask[4] = {255, 0, 0, 0};
    const std::uint8_t gateway[4] = {127, 0, 0, 1};
    std::copy(std::begin(mask), std::end(mask), reply.begin() + static_cast<std::ptrdiff_t>(base + 4));
    std::copy(std::begin(gateway), std::end(gateway), reply.begin() + static_cast<std::ptrdiff_t>(base + 8));
    put(reply, base + 12, options.name + "-" + std::to_string(server.number), 127);
    putScrambled(reply, base + 140, "public", octets[0]);
    putScrambled(reply, base + 172, "private", octets[3]);
    put(reply, base + 204, "Ready", 80);
    reply[countAt] = static_cast<std::uint8_t>(options.ports);
    std::size_t at = countAt + 1;
    for (int p = 1; p <= options.ports; ++p, at += 18) {
        const auto [stateClass, condition] = portState(server.number, p);
        reply[at] = stateClass;
        reply[at + 1] = condition;
        put(reply, at + 2, "PORT" + std::to_string(p), 15);
    }
    if (server.garbled) reply[0] = '?';
    if (server.cut) reply.resize(std::min(reply.size(), static_cast<std::size_t>(options.shortLength)));
    return reply;
}

// A request names the servers that need not answer by their last three MAC octets.
bool silenced(const Server& server, const std::uint8_t* request, std::size_t length)
{
    const std::size_t count = request[4] | (std::size_t{request[5]} << 8);
    for (std::size_t i = 0; i < count && 6 + 3 * i + 3 <= length; ++i) {
        if (std::memcmp(request + 6 + 3 * i, server.mac + 3, 3) == 0) return true;
    }
    return false;
}

// ---- SNMPv1 traps of the sample definitions --------------------------------------------------

Bytes tlv(std::uint8_t tag, const Bytes& content)
{
    const std::size_t n = content.size();
    Bytes out;
    out.reserve(n + 4);
    out.push_back(tag);
    if (n >= 0x100) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
    } else if (n >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes integer(std::uint8_t tag, std::int64_t value)
{
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
        value >>= 8;
    } while (value != 0 && value != -1);
    if (tag == 0x02 && ((content.front() & 0x80) != 0) != (value < 0))
        content.insert(content.begin(), value < 0 ? 0xFF : 0);
    if (tag != 0x02 && (content.front() & 0x80) != 0) content.insert(content.begin(), 0);
    return tlv(tag, content);
}

Bytes oid(const std::vector<std::uint32_t>& arcs)
{
    Bytes content{static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1])};
    for (std::size_t i = 2; i < arcs.size(); ++i) {
        Bytes group;
        std::uint32_t arc = arcs[i];
        group.insert(group.begin(), static_cast<std::uint8_t>(arc & 0x7F));
        while ((arc >>= 7) != 0) group.insert(group.begin(), static_cast<std::uint8_t>(0x80 | (arc & 0x7F)));
        content.insert(content.end(), group.begin(), group.end());
    }
    return tlv(0x06, content);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Paper Out, Toner Low, Printer Offline, Cover Open and Printer Online of the
// example enterprise, in turn, with port number, port name and port status.
Bytes buildTrap(const Server& server, long sequence, std::uint32_t uptime)
{
    static constexpr int kSpecificToStatus[] = {3, 4, 2, 5, 1};
    const int specific = static_cast<int>(sequence % 5) + 1;
    const int port = static_cast<int>(sequence % 2) + 1;
    const std::vector<std::uint32_t> enterprise = {1, 3, 6, 1, 4, 1, 32473};
    const auto binding = [&](std::uint32_t item, const Bytes& value) {
        std::vector<std::uint32_t> name = enterprise;
        name.insert(name.end(), {6, 2, item, 0});
        return tlv(0x30, concat({oid(name), value}));
    };
    const std::string portName = "PORT" + std::to_string(port);
    const Bytes bindings = tlv(
        0x30, concat({binding(1, integer(0x02, port)), binding(2, tlv(0x04, Bytes(portName.begin(), portName.end()))),
                      binding(3, integer(0x02, kSpecificToStatus[specific - 1]))}));
    Bytes agent(4);
    std::memcpy(agent.data(), &server.address.s_addr, 4);
    const Bytes pdu = tlv(0xA4, concat({oid(enterprise), tlv(0x40, agent), integer(0x02, 6), integer(0x02, specific),
                                        integer(0x43, uptime), bindings}));
    const std::string community = "public";
    return tlv(0x30, concat({integer(0x02, 0), tlv(0x04, Bytes(community.begin(), community.end())), pdu}));
}

// ---- IPX: SNMP GET on socket 0x900F, traps to a monitor's node --------------------------------

struct Tlv {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
};

// One TLV from the front of `in`, which moves past it; false when its length
// reaches past what arrived (nothing beyond it is read).
bool readTlv(std::span<const std::uint8_t>& in, Tlv& out)
{
    if (in.size() < 2) return false;
    std::size_t length = in[1];
    std::size_t at = 2;
    if ((length & 0x80) != 0) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 2 || in.size() < 2 + octets) return false;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = length << 8 | in[2 + i];
        at += octets;
    }
    if (in.size() - at < length) return false;
    out = {in[0], in.subspan(at, length)};
    in = in.subspan(at + length);
    return true;
}

bool readInteger(std::span<const std::uint8_t>& in, std::int64_t& value)
{
    Tlv field;
    if (!readTlv(in, field) || field.tag != 0x02 || field.content.empty() || field.content.size() > 8) return false;
    std::uint64_t bits = (field.content[0] & 0x80) != 0 ? ~std::uint64_t{0} : 0;
    for (const std::uint8_t octet : field.content) bits = bits << 8 | octet;
    value = static_cast<std::int64_t>(bits);
    return true;
}

struct GetRequest {
    std::int64_t requestId = 0;
    std::string community;
    std::vector<Bytes> names;  // the contents of the names' OBJECT IDENTIFIERs
};

constexpr std::size_t kMostGetNames = 32;

// An SNMPv1 GetRequest, read only as far as the datagram reaches; nullopt for
// anything else.
std::optional<GetRequest> parseGetRequest(std::span<const std::uint8_t> datagram)
{
    Tlv message;
    Tlv community;
    Tlv pdu;
    Tlv list;
    std::int64_t version = -1;
    std::int64_t ignored = 0;
    GetRequest request;
    if (!readTlv(datagram, message) || message.tag != 0x30) return std::nullopt;
    std::span body = message.content;
    if (!readInteger(body, version) || version != 0 || !readTlv(body, community) || community.tag != 0x04 ||
        !readTlv(body, pdu) || pdu.tag != 0xA0)
        return std::nullopt;
    std::span fields = pdu.content;
    if (!readInteger(fields, request.requestId) || !readInteger(fields, ignored) || !readInteger(fields, ignored) ||
        !readTlv(fields, list) || list.tag != 0x30)
        return std::nullopt;
    request.community.assign(community.content.begin(), community.content.end());
    std::span bindings = list.content;
    while (!bindings.empty()) {
        Tlv binding;
        Tlv name;
        if (request.names.size() == kMostGetNames || !readTlv(bindings, binding) || binding.tag != 0x30)
            return std::nullopt;
        std::span parts = binding.content;
        if (!readTlv(parts, name) || name.tag != 0x06) return std::nullopt;
        request.names.emplace_back(name.content.begin(), name.content.end());
    }
    return request;
}

// What a server's agent answers: the system group's description, object
// identifier, up time and name.
std::optional<Bytes> agentValue(const Server& server, const Options& options, const Bytes& name, std::uint32_t uptime)
{
    const auto is = [&name](std::uint32_t item) {
        const Bytes full = oid({1, 3, 6, 1, 2, 1, 1, item, 0});
        return Bytes(full.begin() + 2, full.end()) == name;
    };
    const auto text = [](const std::string& value) { return tlv(0x04, Bytes(value.begin(), value.end())); };
    if (is(1)) return text("Vexmon-sim print server, vendor " + server.vendor);
    if (is(2)) return oid({1, 3, 6, 1, 4, 1, 32473});
    if (is(3)) return integer(0x43, uptime);
    if (is(5)) return text(options.name + "-" + std::to_string(server.number));
    // The printer a server in "RPrinter" mode serves.
    const Bytes printer = oid({1, 3, 6, 1, 4, 1, 32473, 6, 1, 3, 0});
    if (Bytes(printer.begin() + 2, printer.end()) == name) return text("Printer-" + std::to_string(server.number));
    return std::nullopt;
}

// The GetResponse: every value, or noSuchName (2) at the first name the agent
// does not know, with the bindings as they were asked.
Bytes buildGetResponse(const Server& server, const Options& options, const GetRequest& request, std::uint32_t uptime)
{
    Bytes answered;
    Bytes asked;
    int status = 0;
    int index = 0;
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        const Bytes name = tlv(0x06, request.names[i]);
        const std::optional<Bytes> value = agentValue(server, options, request.names[i], uptime);
        if (!value && status == 0) {
            status = 2;
            index = static_cast<int>(i + 1);
        }
        answered = concat({answered, tlv(0x30, concat({name, value ? *value : tlv(0x05, {})}))});
        asked = concat({asked, tlv(0x30, concat({name, tlv(0x05, {})}))});
    }
    const Bytes pdu = tlv(0xA2, concat({integer(0x02, request.requestId), integer(0x02, status), integer(0x02, index),
                                        tlv(0x30, status == 0 ? answered : asked)}));
    return tlv(0x30,
               concat({integer(0x02, 0), tlv(0x04, Bytes(request.community.begin(), request.community.end())), pdu}));
}

// A server as a node of the IPX tunnel.
struct IpxNode {
    std::shared_ptr<snmp::IpxTunnel> tunnel;
    snmp::IpxSocket agent;  // SNMP, socket 0x900F
    snmp::IpxSocket traps;  // where the traps come from
};

bool openIpxNode(const Server& server, const IpxOptions& ipx, IpxNode& node, std::string& error)
{
    snmp::IpxTunnelConfig config;
    config.enabled = true;
    config.port = ipx.port;
    std::memcpy(config.localAddress.data(), &server.address.s_addr, config.localAddress.size());
    config.network = ipx.network;
    snmp::IpxStatus status = snmp::IpxTunnel::open(config, node.tunnel);
    if (status == snmp::IpxStatus::Ok) status = node.agent.open(snmp::kIpxSocketSnmp, node.tunnel);
    if (status == snmp::IpxStatus::Ok) status = node.traps.open(0, node.tunnel);
    if (status == snmp::IpxStatus::Ok) return true;
    error =
        "IPX node at " + dotted(server.address) + ":" + std::to_string(ipx.port) + ": " + snmp::ipxStatusName(status);
    return false;
}

// Answers the GET requests waiting at a server's socket 0x900F; anything else,
// or another community than "public", goes unanswered as at a real agent.
void answerIpxGets(const Server& server, IpxNode& node, const Options& options, std::uint32_t uptime)
{
    std::array<std::uint8_t, snmp::kIpxMaxData> buffer{};
    snmp::IpxSocket::Received got;
    for (;;) {
        const snmp::IpxStatus status = node.agent.receive(buffer, got);
        if (status == snmp::IpxStatus::NothingWaiting) return;
        if (status != snmp::IpxStatus::Ok) continue;
        const std::optional<GetRequest> request = parseGetRequest(std::span(buffer).first(got.length));
        const bool answered = request && request->community == "public";
        if (answered) node.agent.send(got.sender, buildGetResponse(server, options, *request, uptime));
        if (options.verbose)
            std::fprintf(stderr, "vexmon-sim: IPX GET from %s to server %d%s\n",
                         snmp::ipxTextWithSocket(got.sender).c_str(), server.number,
                         answered ? "" : ": not a GET of community public, unanswered");
    }
}

void sendIpxTrap(IpxNode& node, const snmp::IpxAddress& to, const Bytes& trap, bool verbose)
{
    const snmp::IpxStatus status = node.traps.send(to, trap);
    if (verbose)
        std::fprintf(stderr, "vexmon-sim: %zu octets over IPX to %s: %s\n", trap.size(),
                     snmp::ipxTextWithSocket(to).c_str(), snmp::ipxStatusName(status));
}

// ---- The IPX side: SAP and the remote utility over SPX ----------------------------------------

constexpr std::uint16_t kSapPrintServerType = 0x0363;
constexpr std::uint16_t kSapGeneralQuery = 1;
constexpr std::uint16_t kSapNearestQuery = 3;
constexpr std::uint8_t kRutilGeneralInformation = 0x41;
constexpr std::uint8_t kRutilNetWareConfiguration = 0x43;
constexpr std::uint8_t kRutilTcpIpConfiguration = 0x5F;
constexpr std::uint8_t kRutilStatus = 0x50;
constexpr std::uint8_t kRutilRefused = 2;

// The models format-0 servers take in turn, with the layout of their status
// record: A and B carry one port, C one octet per port.
struct SimModel {
    std::uint16_t code;
    char letter;
    char layout;
    int ports;
};
constexpr SimModel kSimModels[] = {{1500, 'A', 'C', 4}, {1100, 'A', 'A', 1}, {1200, 'B', 'B', 1}, {1150, 'B', 'C', 2}};

// A model the monitor has no status layout for.
constexpr SimModel kUnknownSimModel{1600, 'A', 'C', 2};

const SimModel& simModel(const Server& server)
{
    if (server.unknownModel) return kUnknownSimModel;
    return kSimModels[static_cast<std::size_t>(server.number - 1) % std::size(kSimModels)];
}

// A port state octet of the status record, going round the states a printer shows.
std::uint8_t rutilPortState(int server, int port)
{
    static constexpr std::uint8_t kStates[] = {0, 1, 2, 4};
    return kStates[static_cast<std::size_t>(server + port) % std::size(kStates)];
}

snmp::IpxNode ipxNode(const Server& server)
{
    std::array<std::uint8_t, 4> ip{};
    std::memcpy(ip.data(), &server.address.s_addr, 4);
    return snmp::ipxNodeOfIpv4(ip);
}

std::uint32_t rutilSerial(const Server& server)
{
    return 100000 + static_cast<std::uint32_t>(server.number);
}

// The general information in the server's format: 0 (numbers and node only),
// or 1 and 2 (texts, access texts and the ports).
Bytes genInfoReply(const Server& server, const Options& options)
{
    Bytes reply(512, 0);
    reply[0] = static_cast<std::uint8_t>(server.rutilFormat);
    const snmp::IpxNode node = ipxNode(server);
    const std::size_t b = 2;
    if (server.rutilFormat == 0) {
        const SimModel& model = simModel(server);
        reply[b] = static_cast<std::uint8_t>(model.code & 0xFF);
        reply[b + 1] = static_cast<std::uint8_t>(model.code >> 8);
        put(reply, b + 2, std::string("Vexmon-sim ") + model.letter, 19);
        const std::uint32_t serial = rutilSerial(server);
        reply[b + 22] = static_cast<std::uint8_t>(serial >> 16);
        reply[b + 23] = static_cast<std::uint8_t>(serial >> 8);
        reply[b + 24] = static_cast<std::uint8_t>(serial);
        std::copy(node.begin(), node.end(), reply.begin() + b + 25);
        // Every other server is new enough to be asked for its TCP/IP configuration.
        put(reply, b + 51, server.number % 2 == 0 ? "9612" : "9401", 6);
        reply.resize(b + 58);
        return reply;
    }
    put(reply, b + 1, "SIM" + std::to_string(100 + server.number % 900), 7);
    put(reply, b + 9, "Vexmon-sim server", 19);
    put(reply, b + 29, "251215", 21);
    std::copy(node.begin(), node.end(), reply.begin() + b + 51);
    put(reply, b + 57, "SIM" + std::to_string(10000 + server.number), 8);
    reply[b + 66] = server.rprinter ? 2 : 1;  // RPrinter or PServer
    put(reply, b + 67, "Config-" + std::to_string(server.number), 47);
    put(reply, b + 115, options.name + "-" + std::to_string(server.number), 51);
    putScrambled(reply, b + 167, "public", node[5]);
    putScrambled(reply, b + 199, "private", node[4]);
    put(reply, b + 231, "Ready", 80);
    const int ports = std::min(options.ports, 6);
    reply[b + 311] = static_cast<std::uint8_t>(ports);
    std::size_t at = b + 312;
    for (int p = 1; p <= ports; ++p, at += 18) {
        const auto [stateClass, condition] = portState(server.number, p);
        reply[at] = stateClass;
        reply[at + 1] = condition;
        put(reply, at + 2, "PORT" + std::to_string(p), 15);
    }
    return reply;
}

// The reply to one remote-utility request: status octet, a zero, then the record.
Bytes rutilReply(const Server& server, const Options& options, std::uint8_t request)
{
    if (request == kRutilGeneralInformation) return genInfoReply(server, options);
    if (server.rutilError) return {kRutilRefused, 0};
    const std::string name = options.name + "-" + std::to_string(server.number);
    Bytes reply(2, 0);
    switch (request) {
    case kRutilNetWareConfiguration:
        reply.resize(2 + 50 + 48, 0);
        reply[2] = 1;
        reply[3] = 1;  // PServer
        put(reply, 4, "Config-" + std::to_string(server.number), 47);
        put(reply, 52, name, 47);
        return reply;
    case kRutilTcpIpConfiguration:
        reply.resize(2 + 92 + 16, 0);
        put(reply, 62, dotted(server.address), 31);
        put(reply, 94, "255.0.0.0", 15);
        return reply;
    case kRutilStatus: {
        const SimModel& model = simModel(server);
        const std::size_t s = 2;
        std::size_t text = s + 4;
        reply.resize(s + 4, 0);
        if (model.layout == 'A') {
            reply[s] = 1;  // selected as printer input
            reply[s + 1] = rutilPortState(server.number, 1);
            text = s + 2;
        } else if (model.layout == 'B') {
            reply[s] = rutilPortState(server.number, 1);
            text = s + 1;
        } else {
            for (int p = 0; p < model.ports; ++p)
                reply[s + static_cast<std::size_t>(p)] = rutilPortState(server.number, p + 1);
        }
        reply.resize(text + 6, 0);
        put(reply, text, "Ready", 5);
        return reply;
    }
    default: return {0xFF, 0};
    }
}

// On each server's node: SAP on 0x0452 and the remote utility listening on
// 0x400B, with the connections it accepted.
class IpxSide {
public:
    // On each server's node, in the order of the servers.
    bool open(const std::vector<Server>& servers, const std::vector<IpxNode>& nodes, const Options& options,
              std::string& error)
    {
        m_options = &options;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            Node node;
            node.server = &servers[i];
            snmp::IpxStatus status = node.sap.open(snmp::kIpxSocketSap, nodes[i].tunnel);
            if (status == snmp::IpxStatus::Ok) status = node.rutil.listen(snmp::kIpxSocketRutil, nodes[i].tunnel);
            if (status != snmp::IpxStatus::Ok) {
                error = "IPX node " + dotted(servers[i].address) + ": " + snmp::ipxStatusName(status);
                return false;
            }
            m_nodes.push_back(std::move(node));
        }
        return true;
    }

    // The descriptors that wake the loop when something waits.
    void addPollFds(std::vector<pollfd>& fds) const
    {
        for (const Node& node : m_nodes) {
            fds.push_back({node.sap.noticeFd(), POLLIN, 0});
            fds.push_back({node.rutil.noticeFd(), POLLIN, 0});
            for (const snmp::SpxConnection& connection : node.connections)
                fds.push_back({connection.noticeFd(), POLLIN, 0});
        }
    }

    // Answers whatever waits, without waiting.
    void service()
    {
        for (Node& node : m_nodes) {
            answerSap(node);
            snmp::SpxConnection accepted;
            while (node.rutil.accept(accepted) == snmp::IpxStatus::Ok) node.connections.push_back(std::move(accepted));
            for (auto it = node.connections.begin(); it != node.connections.end();) {
                it = answerRutil(node, *it) ? std::next(it) : node.connections.erase(it);
            }
        }
    }

private:
    struct Node {
        const Server* server = nullptr;
        snmp::IpxSocket sap;
        snmp::SpxListener rutil;
        std::vector<snmp::SpxConnection> connections;
    };

    // General and nearest service queries for the print servers' type get an
    // answer of one entry: this server.
    void answerSap(Node& node)
    {
        std::array<std::uint8_t, 64> query{};
        snmp::IpxSocket::Received got;
        while (node.sap.receive(query, got) == snmp::IpxStatus::Ok) {
            if (got.length < 4) continue;
            const auto queryType = static_cast<std::uint16_t>((query[0] << 8) | query[1]);
            const auto serviceType = static_cast<std::uint16_t>((query[2] << 8) | query[3]);
            if (m_options->verbose)
                std::fprintf(stderr, "vexmon-sim: SAP query %u for %04X from %s\n", queryType, serviceType,
                             snmp::ipxTextWithSocket(got.sender).c_str());
            if ((queryType != kSapGeneralQuery && queryType != kSapNearestQuery) || serviceType != kSapPrintServerType)
                continue;
            const Server& server = *node.server;
            Bytes answer(2 + 64, 0);
            answer[1] = queryType == kSapGeneralQuery ? 2 : 4;
            answer[2] = kSapPrintServerType >> 8;
            answer[3] = kSapPrintServerType & 0xFF;
            put(answer, 4, server.vendor + std::to_string(rutilSerial(server)), 47);
            const snmp::IpxAddress rutil{m_options->ipx.network, ipxNode(server), snmp::kIpxSocketRutil};
            const auto octets = rutil.octets();
            std::copy(octets.begin(), octets.end(), answer.begin() + 2 + 50);
            answer[2 + 63] = 1;  // hops
            tell(node.sap.send(got.sender, answer), answer.size(), got.sender);
        }
    }

    // False once the connection has ended.
    bool answerRutil(Node& node, snmp::SpxConnection& connection)
    {
        std::array<std::uint8_t, 64> request{};
        std::size_t length = 0;
        for (;;) {
            const snmp::IpxStatus status = connection.receive(request, length);
            if (status == snmp::IpxStatus::NothingWaiting) return true;
            if (status != snmp::IpxStatus::Ok && status != snmp::IpxStatus::TooLarge) return false;
            if (status != snmp::IpxStatus::Ok || length == 0) continue;
            if (m_options->verbose)
                std::fprintf(stderr, "vexmon-sim: remote-utility request %02X from %s\n", request[0],
                             snmp::ipxTextWithSocket(connection.remoteAddress()).c_str());
            const Bytes reply = rutilReply(*node.server, *m_options, request[0]);
            tell(connection.send(reply), reply.size(), connection.remoteAddress());
        }
    }

    void tell(snmp::IpxStatus status, std::size_t size, const snmp::IpxAddress& to) const
    {
        if (!m_options->verbose) return;
        const bool sent = status == snmp::IpxStatus::Ok;
        std::fprintf(stderr, "vexmon-sim: %zu octets to %s%s%s\n", size, snmp::ipxTextWithSocket(to).c_str(),
                     sent ? "" : ": ", sent ? "" : snmp::ipxStatusName(status));
    }

    const Options* m_options = nullptr;
    std::vector<Node> m_nodes;
};

// ---- Sockets and the loop ---------------------------------------------------------------------

int udpSocket(in_addr local, int port, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = local;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        error = "bind " + dotted(local) + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int boundPort(int fd)
{
    sockaddr_in at{};
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

struct Pending {
    int socket;
    sockaddr_in to;
    Bytes octets;
};

class Simulator {
public:
    explicit Simulator(Options options) : m_options(std::move(options)) {}
    ~Simulator()
    {
        for (const Server& server : m_servers) ::close(server.socket);
        if (m_segment >= 0) ::close(m_segment);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool open(std::string& error)
    {
        m_segment = udpSocket(m_options.segment, m_options.port, error);
        if (m_segment < 0) return false;
        const int port = boundPort(m_segment);
        if (m_options.group) {
            ip_mreq membership{};
            membership.imr_multiaddr = *m_options.group;
            membership.imr_interface = address("", "127.0.0.1");
            if (::setsockopt(m_segment, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
                error = std::string("joining the multicast group: ") + std::strerror(errno);
                return false;
            }
        }
        const auto in = [&](const std::string& option, const std::string& list) {
            return chosen(option, list, m_options.servers);
        };
        const auto late = in("--late", m_options.late), twice = in("--twice", m_options.twice),
                   cut = in("--short", m_options.cut), garbled = in("--garbled", m_options.garbled),
                   ignore = in("--ignore-silence", m_options.ignoreSilence),
                   rutilError = in("--rutil-error", m_options.rutilError),
                   unknownModel = in("--unknown-model", m_options.unknownModel),
                   rprinter = in("--rprinter", m_options.rprinter);
        for (int n = 1; n <= m_options.servers; ++n) {
            Server server;
            server.number = n;
            server.address.s_addr = htonl(ntohl(m_options.first.s_addr) + static_cast<std::uint32_t>(n - 1));
            const std::uint8_t mac[6] = {
                0x02, 0x00, 0x5E, 0x10, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
            std::copy(std::begin(mac), std::end(mac), server.mac);
            server.version = m_options.versions[static_cast<std::size_t>(n - 1) % m_options.versions.size()];
            server.vendor = m_options.vendors[static_cast<std::size_t>(n - 1) % m_options.vendors.size()];
            server.late = late.count(n) != 0;
            server.twice = twice.count(n) != 0;
            server.cut = cut.count(n) != 0;
            server.garbled = garbled.count(n) != 0;
            server.ignoreSilence = ignore.count(n) != 0;
            server.rutilFormat =
                m_options.rutilFormats[static_cast<std::size_t>(n - 1) % m_options.rutilFormats.size()];
            server.rutilError = rutilError.count(n) != 0;
            server.unknownModel = unknownModel.count(n) != 0;
            server.rprinter = rprinter.count(n) != 0;
            server.socket = udpSocket(server.address, port, error);
            if (server.socket < 0) return false;
            m_servers.push_back(server);
        }
        // Every socket is bound before the ready line.
        if (m_options.ipx.on && (!openIpxNodes(error) || !m_ipx.open(m_servers, m_ipxNodes, m_options, error)))
            return false;
        std::printf("vexmon-sim: %d print servers at %s-%s, discovery port %d\n", m_options.servers,
                    dotted(m_servers.front().address).c_str(), dotted(m_servers.back().address).c_str(), port);
        if (m_options.ipx.on) {
            std::printf("vexmon-sim: IPX nodes %s to %s, tunnel port %d\n",
                        snmp::ipxText(m_ipxNodes.front().tunnel->nodeAddress()).c_str(),
                        snmp::ipxText(m_ipxNodes.back().tunnel->nodeAddress()).c_str(), m_options.ipx.port);
        }
        std::fflush(stdout);
        return true;
    }

    void run()
    {
        const auto started = Clock::now();
        auto nextTrap = started;
        long trapsSent = 0;
        const auto trapInterval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_options.trapRate));
        while (g_stop == 0) {
            const auto now = Clock::now();
            while (!m_pending.empty() && m_pending.begin()->first <= now) {
                send(m_pending.begin()->second);
                m_pending.erase(m_pending.begin());
            }
            const bool trapping = (m_options.trapTo || m_options.ipx.trapTo) &&
                                  (m_options.trapCount < 0 || trapsSent < m_options.trapCount);
            const auto uptime = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count() / 10);
            if (trapping && nextTrap <= now) {
                const std::size_t index = static_cast<std::size_t>(trapsSent) % m_servers.size();
                const Server& from = m_servers[index];
                const Bytes trap = buildTrap(from, trapsSent, uptime);
                if (m_options.ipx.trapTo) {
                    sendIpxTrap(m_ipxNodes[index], *m_options.ipx.trapTo, trap, m_options.verbose);
                } else {
                    send({from.socket, *m_options.trapTo, trap});
                }
                ++trapsSent;
                nextTrap += trapInterval;
                continue;
            }
            auto wake = now + std::chrono::seconds(1);
            if (!m_pending.empty()) wake = std::min(wake, m_pending.begin()->first);
            if (trapping) wake = std::min(wake, nextTrap);
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
            std::vector<pollfd> fds{{m_segment, POLLIN, 0}};
            for (const Server& server : m_servers) fds.push_back({server.socket, POLLIN, 0});
            for (const IpxNode& node : m_ipxNodes) fds.push_back({node.agent.noticeFd(), POLLIN, 0});
            m_ipx.addPollFds(fds);
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(waitMs, 0))) <= 0) continue;
            m_ipx.service();
            if ((fds[0].revents & POLLIN) != 0) receive(m_segment, nullptr);
            for (std::size_t i = 0; i < m_servers.size(); ++i) {
                if ((fds[i + 1].revents & POLLIN) != 0) receive(m_servers[i].socket, &m_servers[i]);
            }
            for (std::size_t i = 0; i < m_ipxNodes.size(); ++i) {
                if ((fds[1 + m_servers.size() + i].revents & POLLIN) != 0)
                    answerIpxGets(m_servers[i], m_ipxNodes[i], m_options, uptime);
            }
        }
    }

private:
    // Every server becomes a node of the tunnel at its own address.
    bool openIpxNodes(std::string& error)
    {
        m_ipxNodes.resize(m_servers.size());
        for (std::size_t i = 0; i < m_servers.size(); ++i) {
            if (!openIpxNode(m_servers[i], m_options.ipx, m_ipxNodes[i], error)) return false;
        }
        return true;
    }

    // A request at the segment reaches every server; one at a server's own
    // address only that server.
    void receive(int fd, const Server* only)
    {
        std::uint8_t request[1024];
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) return;
            const auto size = static_cast<std::size_t>(got);
            if (size < 6 || std::memcmp(request, kRequestSignature, 3) != 0 || request[3] != 0x01) continue;
            // Answers go to loopback askers only, whatever the segment hears.
            if (!isLoopback(from.sin_addr)) continue;
            if (m_options.verbose)
                std::fprintf(stderr, "vexmon-sim: request from %s:%d naming %u servers\n",
                             dotted(from.sin_addr).c_str(), ntohs(from.sin_port),
                             request[4] | (unsigned{request[5]} << 8));
            for (const Server& server : m_servers) {
                if (only != nullptr && only != &server) continue;
                if (!server.ignoreSilence && silenced(server, request, size)) continue;
                answer(server, from);
            }
        }
    }

    void answer(const Server& server, const sockaddr_in& to)
    {
        const Bytes reply = buildReply(server, m_options);
        const auto when = Clock::now() + std::chrono::milliseconds(server.late ? m_options.delayMs : 0);
        for (int copy = 0; copy < (server.twice ? 2 : 1); ++copy)
            m_pending.emplace(when, Pending{server.socket, to, reply});
    }

    void send(const Pending& pending)
    {
        const ssize_t sent = ::sendto(pending.socket, pending.octets.data(), pending.octets.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&pending.to), sizeof pending.to);
        if (m_options.verbose)
            std::fprintf(stderr, "vexmon-sim: %zu octets to %s:%d%s\n", pending.octets.size(),
                         dotted(pending.to.sin_addr).c_str(), ntohs(pending.to.sin_port),
                         sent < 0 ? (std::string(": ") + std::strerror(errno)).c_str() : "");
    }

    Options m_options;
    int m_segment = -1;
    std::vector<Server> m_servers;
    std::vector<IpxNode> m_ipxNodes;  // with --ipx, one per server in the same order
    std::multimap<Clock::time_point, Pending> m_pending;
    IpxSide m_ipx;
};

}  // namespace

int main(int argc, char* argv[])
{
    const Options options = parse(argc, argv);
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Simulator simulator(options);
    std::string error;
    if (!simulator.open(error)) {
        std::fprintf(stderr, "vexmon-sim: %s\n", error.c_str());
        return kExitFailure;
    }
    simulator.run();
    return 0;
}
