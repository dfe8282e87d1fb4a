#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "snmp/ipx_address.h"
#include "snmp/ipx_socket.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A dotted IPv4 address; a usage error (the option named) for anything else.
in_addr address(const std::string& option, const std::string& text);
// Loopback only: nothing this program sends may leave the machine, outside a
// network namespace of its own.
bool isLoopback(in_addr a);
std::string dotted(in_addr a);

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

// The command line; --help and usage errors end the program here.
Options parseOptions(int argc, char* argv[]);
// Which of the servers a SERVERS option names.
std::set<int> chosen(const std::string& option, const std::string& text, int servers);

}  // namespace sim
