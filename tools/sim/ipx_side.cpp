/*
 * Gives the simulated servers their IPX side: SNMP GET answers and traps, SAP answers, and the
 * remote utility over SPX connections. openIpxNode comes first, because IpxSide::open places its
 * SAP and remote-utility sockets on the tunnels it opened. After that the owner polls the
 * descriptors from addPollFds and calls service, which answers SAP queries, accepts connections
 * and serves their requests until nothing waits. A SAP answer carries the address of the server's
 * remote-utility socket, which leads a client from the query to the connection. IpxSide keeps
 * pointers to the servers and options, so both must outlive it and stay in place.
 */
#include "ipx_side.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "sim_agent.h"
#include "snmp/big_endian.h"

namespace sim {

// Opens the tunnel, then the agent and trap sockets on it. A step runs only if the one before
// succeeded, so the status named in the error is that of the first failure.
bool openIpxNode(const Server& server, const IpxOptions& ipx, IpxNode& node, std::string& error)
{
    snmp::IpxTunnelConfig config;
    config.enabled = true;
    config.port = ipx.port;
    // s_addr is already in network order, so its octets are copied as they lie, without swapping.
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

// Drains the socket: the loop leaves only when nothing waits, so one wake-up serves all queued
// requests.
void answerIpxGets(const Server& server, IpxNode& node, const Options& options, std::uint32_t uptime)
{
    std::array<std::uint8_t, snmp::kIpxMaxData> buffer{};
    snmp::IpxSocket::Received got;
    for (;;) {
        const snmp::IpxStatus status = node.agent.receive(buffer, got);
        if (status == snmp::IpxStatus::NothingWaiting) return;
        // A failed receive skips that datagram only; those queued behind it still get their
        // answer.
        if (status != snmp::IpxStatus::Ok) continue;
        const std::optional<GetRequest> request = parseGetRequest(std::span(buffer).first(got.length));
        // A datagram that does not parse gives an empty optional; testing it first keeps the
        // community comparison and the reply below from reading a missing request.
        const bool answered = request && request->community == "public";
        if (answered) node.agent.send(got.sender, buildGetResponse(server, options, *request, uptime));
        if (options.verbose)
            std::fprintf(stderr, "vexmon-sim: IPX GET from %s to server %d%s\n",
                         snmp::ipxTextWithSocket(got.sender).c_str(), server.number,
                         answered ? "" : ": not a GET of community public, unanswered");
    }
}

// A failed send is reported in verbose mode only; the caller gets no result and goes on.
void sendIpxTrap(IpxNode& node, const snmp::IpxAddress& to, const Bytes& trap, bool verbose)
{
    const snmp::IpxStatus status = node.traps.send(to, trap);
    if (verbose)
        std::fprintf(stderr, "vexmon-sim: %zu octets over IPX to %s: %s\n", trap.size(),
                     snmp::ipxTextWithSocket(to).c_str(), snmp::ipxStatusName(status));
}

namespace {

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
    // Sent low octet first: 1500 is 0x05DC and goes out as DC 05.
    std::uint16_t code;
    char letter;
    // Chooses the branch of the status reply, independently of the letter, which only ends up in
    // the model name: an 'A' model may have layout 'C'.
    char layout;
    // Read for layout C only, whose record has room for four ports; a larger number would run into
    // the status text.
    int ports;
};
constexpr SimModel kSimModels[] = {{1500, 'A', 'C', 4}, {1100, 'A', 'A', 1}, {1200, 'B', 'B', 1}, {1150, 'B', 'C', 2}};

// A model the monitor has no status layout for.
constexpr SimModel kUnknownSimModel{1600, 'A', 'C', 2};

const SimModel& simModel(const Server& server)
{
    if (server.unknownModel) return kUnknownSimModel;
    // Server numbers start at 1, so server 1 takes the first model and server 5 takes it again.
    // The status reply uses the same choice, which keeps its layout in step with the model code
    // sent earlier.
    return kSimModels[static_cast<std::size_t>(server.number - 1) % std::size(kSimModels)];
}

// A port state octet of the status record, going round the states a printer shows.
std::uint8_t rutilPortState(int server, int port)
{
    static constexpr std::uint8_t kStates[] = {0, 1, 2, 4};
    // Server 1 shows state 2 on port 1 (index 2) and state 4 on port 2 (index 3).
    return kStates[static_cast<std::size_t>(server + port) % std::size(kStates)];
}

// The node is derived from the server's IPv4 address; the general information and the SAP answer
// both take it from here, so they agree.
snmp::IpxNode ipxNode(const Server& server)
{
    std::array<std::uint8_t, 4> ip{};
    std::memcpy(ip.data(), &server.address.s_addr, 4);
    return snmp::ipxNodeOfIpv4(ip);
}

// Also forms part of the name in the SAP answer, so a change here alters both the serial and the
// advertised name.
std::uint32_t rutilSerial(const Server& server)
{
    return 100000 + static_cast<std::uint32_t>(server.number);
}

// The general information in the server's format: 0 (numbers and node only),
// or 1 and 2 (texts, access texts and the ports).
Bytes genInfoReply(const Server& server, const Options& options)
{
    Bytes reply(512, 0);
    // The first octet, a status in the other replies, carries the format number here and tells the
    // reader how to take the record.
    reply[0] = static_cast<std::uint8_t>(server.rutilFormat);
    const snmp::IpxNode node = ipxNode(server);
    // Record offsets below count from here, after the two leading octets.
    const std::size_t b = 2;
    if (server.rutilFormat == 0) {
        const SimModel& model = simModel(server);
        reply[b] = static_cast<std::uint8_t>(model.code & 0xFF);
        reply[b + 1] = static_cast<std::uint8_t>(model.code >> 8);
        put(reply, b + 2, std::string("Vexmon-sim ") + model.letter, 19);
        const std::uint32_t serial = rutilSerial(server);
        // Three octets, high one first, unlike the model code: server 1 has 100001, sent as 01 86
        // A1.
        reply[b + 22] = static_cast<std::uint8_t>(serial >> 16);
        reply[b + 23] = static_cast<std::uint8_t>(serial >> 8);
        reply[b + 24] = static_cast<std::uint8_t>(serial);
        std::copy(node.begin(), node.end(), reply.begin() + b + 25);
        // Every other server is new enough to be asked for its TCP/IP configuration.
        put(reply, b + 51, server.number % 2 == 0 ? "9612" : "9401", 6);
        // The buffer starts at 512 octets and format 0 is cut to its 60; the other formats send
        // the full 512.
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
    // The keys are the last two octets of the node, not address octets as in the discovery reply.
    putScrambled(reply, b + 167, "public", node[5]);
    putScrambled(reply, b + 199, "private", node[4]);
    put(reply, b + 231, "Ready", 80);
    // Count and records share this limit. Six records end at octet 422, within the fixed 512; with
    // 14 ports configured, the record still lists 6.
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
    // Comes before the refusal, so a server set to fail still gives its general information and
    // refuses only what is asked after it.
    if (request == kRutilGeneralInformation) return genInfoReply(server, options);
    if (server.rutilError) return {kRutilRefused, 0};
    const std::string name = options.name + "-" + std::to_string(server.number);
    Bytes reply(2, 0);
    switch (request) {
    case kRutilNetWareConfiguration:
        // Both texts stop at 47 octets, so a zero follows even the longest: the second ends at
        // octet 98 of 0 to 99.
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
        // Where the text starts depends on the layout: C reserves four port octets even for a
        // model of two ports, A uses two octets and B one.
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
        // Sets the final length, which shrinks or grows by layout: 10 octets for A, 9 for B, 12
        // for C. The text takes five, and a zero ends it.
        reply.resize(text + 6, 0);
        put(reply, text, "Ready", 5);
        return reply;
    }
    // An unknown request gets a status of its own, so the client is not left waiting.
    default: return {0xFF, 0};
    }
}

}  // namespace

// Servers and nodes are matched by index, so nodes needs an entry for every server. On failure the
// nodes already opened stay in the list.
bool IpxSide::open(const std::vector<Server>& servers, const std::vector<IpxNode>& nodes, const Options& options,
                   std::string& error)
{
    m_options = &options;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        Node node;
        // Points into the caller's vector, which must not grow or move while this object is in
        // use.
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

// Appends to the list without clearing it. service() adds and drops connections, so the
// descriptors must be gathered afresh before the next poll.
void IpxSide::addPollFds(std::vector<pollfd>& fds) const
{
    for (const Node& node : m_nodes) {
        fds.push_back({node.sap.noticeFd(), POLLIN, 0});
        fds.push_back({node.rutil.noticeFd(), POLLIN, 0});
        for (const snmp::SpxConnection& connection : node.connections)
            fds.push_back({connection.noticeFd(), POLLIN, 0});
    }
}

void IpxSide::service()
{
    for (Node& node : m_nodes) {
        answerSap(node);
        // Reused for every accept, its content moved into the list each time. New connections join
        // before the loop below, so a request that came with them is answered in the same pass.
        snmp::SpxConnection accepted;
        while (node.rutil.accept(accepted) == snmp::IpxStatus::Ok) node.connections.push_back(std::move(accepted));
        // erase already returns the next element, so the iterator is advanced only when the
        // connection is kept.
        for (auto it = node.connections.begin(); it != node.connections.end();) {
            it = answerRutil(node, *it) ? std::next(it) : node.connections.erase(it);
        }
    }
}

void IpxSide::answerSap(Node& node)
{
    std::array<std::uint8_t, 64> query{};
    snmp::IpxSocket::Received got;
    while (node.sap.receive(query, got) == snmp::IpxStatus::Ok) {
        // Two big-endian words are read below, so anything under 4 octets is dropped.
        if (got.length < 4) continue;
        const std::uint16_t queryType = snmp::readBe16(query, 0);
        const std::uint16_t serviceType = snmp::readBe16(query, 2);
        if (m_options->verbose)
            std::fprintf(stderr, "vexmon-sim: SAP query %u for %04X from %s\n", queryType, serviceType,
                         snmp::ipxTextWithSocket(got.sender).c_str());
        if ((queryType != kSapGeneralQuery && queryType != kSapNearestQuery) || serviceType != kSapPrintServerType)
            continue;
        const Server& server = *node.server;
        // A response type of two octets, then one 64-octet entry: type 2, name 48, address 12,
        // hops 2.
        Bytes answer(2 + 64, 0);
        // The response type is one above the query's: 1 is answered with 2, 3 with 4.
        answer[1] = queryType == kSapGeneralQuery ? 2 : 4;
        answer[2] = kSapPrintServerType >> 8;
        answer[3] = kSapPrintServerType & 0xFF;
        put(answer, 4, server.vendor + std::to_string(rutilSerial(server)), 47);
        // Names the remote utility's socket, not the SAP socket that sends the answer, since this
        // is where the client will connect.
        const snmp::IpxAddress rutil{m_options->ipx.network, ipxNode(server), snmp::kIpxSocketRutil};
        const auto octets = rutil.octets();
        std::copy(octets.begin(), octets.end(), answer.begin() + 2 + 50);
        answer[2 + 63] = 1;  // hops
        tell(node.sap.send(got.sender, answer), answer.size(), got.sender);
    }
}

bool IpxSide::answerRutil(Node& node, snmp::SpxConnection& connection)
{
    std::array<std::uint8_t, 64> request{};
    std::size_t length = 0;
    for (;;) {
        const snmp::IpxStatus status = connection.receive(request, length);
        // Nothing left to read is the normal end of a pass and keeps the connection.
        if (status == snmp::IpxStatus::NothingWaiting) return true;
        // A message too large for the buffer is skipped below and the connection lives on; other
        // failures end it, and service() erases it.
        if (status != snmp::IpxStatus::Ok && status != snmp::IpxStatus::TooLarge) return false;
        // An empty message has no request octet, so request[0] must not be read.
        if (status != snmp::IpxStatus::Ok || length == 0) continue;
        if (m_options->verbose)
            std::fprintf(stderr, "vexmon-sim: remote-utility request %02X from %s\n", request[0],
                         snmp::ipxTextWithSocket(connection.remoteAddress()).c_str());
        const Bytes reply = rutilReply(*node.server, *m_options, request[0]);
        // A failed send does not close the connection here; the next receive decides that.
        tell(connection.send(reply), reply.size(), connection.remoteAddress());
    }
}

void IpxSide::tell(snmp::IpxStatus status, std::size_t size, const snmp::IpxAddress& to) const
{
    if (!m_options->verbose) return;
    const bool sent = status == snmp::IpxStatus::Ok;
    std::fprintf(stderr, "vexmon-sim: %zu octets to %s%s%s\n", size, snmp::ipxTextWithSocket(to).c_str(),
                 sent ? "" : ": ", sent ? "" : snmp::ipxStatusName(status));
}

}  // namespace sim
