/*
 * Turns the command line into an Options value, starting from the defaults in the struct and
 * replacing what the user gave. parseOptions first collects option and value pairs, then converts
 * each one through number, address, split or parseIpxOption, and last checks what depends on two
 * options together. A bad value ends the program through usageError, so the callers carry no error
 * paths of their own. The SERVERS lists stay as text in Options; chosen turns them into server
 * numbers later, once the number of servers is settled.
 */
#include "sim_options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sim {

namespace {

// The defaults named here are plain text that repeats the initialisers of Options and IpxOptions;
// a change to one has to be made in the other too.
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

// Being noreturn, it lets callers go on using a parsed value right after the check, with no return
// of their own. The exit status differs from kExitFailure, so a script can tell a wrong command
// line from a socket that could not be opened.
[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "vexmon-sim: %s (see --help)\n", message.c_str());
    std::exit(kExitUsage);
}

// Reads a whole decimal number within low and high, both included. Callers narrow the result to
// int or uint16_t, which is sound because their bounds fit those types.
long number(const std::string& option, const std::string& text, long low, long high)
{
    char* end = nullptr;
    // strtol reports overflow through errno and leaves it alone on success, so an old value has to
    // be cleared first.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // An empty text needs its own test: strtol then leaves end at the terminating null, which
    // looks like a fully read number. With "12x" end stops at the x, and the text is refused.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        usageError(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// An empty text gives no parts at all, which the callers test for. A comma at the end adds no
// part, so "1,2," gives two, but "1,,2" gives an empty one in the middle, which number refuses.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

}  // namespace

// Also called by the default initialisers of Options, with an empty option name; their addresses
// are well formed, so that name does not reach a message.
in_addr address(const std::string& option, const std::string& text)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) usageError(option + " needs a dotted IPv4 address");
    return parsed;
}

bool isLoopback(in_addr a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}

std::string dotted(in_addr a)
{
    // INET_ADDRSTRLEN has room for the longest dotted address and its null; the return copies the
    // text out of this local buffer.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// One IPX option of the command line; false when the option is none of them.
bool parseIpxOption(const std::string& option, const std::string& value, IpxOptions& ipx)
{
    if (option == "--ipx-port") {
        // Port 0 is refused here, unlike for --port: every node binds this one port, so the system
        // cannot be left to pick one for each.
        ipx.port = static_cast<std::uint16_t>(number(option, value, 1, 65535));
    } else if (option == "--ipx-network") {
        if (!snmp::parseIpxNetwork(value, ipx.network)) usageError("--ipx-network needs up to 8 hexadecimal digits");
    } else if (option == "--ipx-trap-to") {
        snmp::IpxAddress to;
        if (!snmp::parseIpxText(value, to, snmp::kIpxSocketSnmpTrap)) usageError("--ipx-trap-to needs NET-NODE");
        // The node must stand for an IPv4 address, and one in 127.x.y.z, which keeps IPX traps to
        // the same limit as --trap-to. 00007F000001, for example, is 127.0.0.1.
        const auto ipv4 = snmp::ipv4OfIpxNode(to.node);
        if (!ipv4 || (*ipv4)[0] != 127) usageError("--ipx-trap-to must name a node on a loopback address");
        ipx.trapTo = to;
    } else {
        return false;
    }
    // Reached by each IPX option that was accepted, so naming any of them switches IPX on without
    // --ipx. The simulator relies on this: a trapTo set here means that the nodes that send the
    // traps will exist.
    ipx.on = true;
    return true;
}

// Which of the servers a SERVERS option names.
std::set<int> chosen(const std::string& option, const std::string& text, int servers)
{
    // A set, so a server listed twice counts once. An empty text, the default of these options,
    // chooses no server, and a number above the count of servers is a usage error: with 3 servers
    // "all" gives 1, 2 and 3, while "4" ends the program.
    std::set<int> numbers;
    if (text.empty()) return numbers;
    if (text == "all") {
        for (int i = 1; i <= servers; ++i) numbers.insert(i);
        return numbers;
    }
    for (const std::string& part : split(text)) numbers.insert(static_cast<int>(number(option, part, 1, servers)));
    return numbers;
}

Options parseOptions(int argc, char* argv[])
{
    Options options;
    // Values wait here until the whole line is read. An option given twice keeps its last value,
    // and the second loop meets the options in the order of their names, not as typed, so no
    // conversion there may depend on another option having been handled.
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // Options without a value are handled in this loop; past these tests the next argument is
        // taken as the value, whatever it looks like.
        if (argument == "--ipx") {
            options.ipx.on = true;
            continue;
        }
        if (argument == "--verbose") {
            options.verbose = true;
            continue;
        }
        // Refuses a word that does not start with two dashes, and also an option at the very end
        // of the line, which has no value to take.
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
            // The defaults go first, or the user's formats would be added to 1, 2, 3. The list
            // must not end up empty, since the simulator takes the server number modulo its size.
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
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too. Text without a number reads as 0 and is refused as well; the simulator divides
            // by this rate.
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

}  // namespace sim
