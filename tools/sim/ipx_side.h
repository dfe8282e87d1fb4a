#pragma once

#include <memory>
#include <string>
#include <vector>

#include "discovery_replies.h"
#include "sim_options.h"
#include "snmp/ipx_socket.h"
#include "snmp/spx_connection.h"

struct pollfd;

namespace sim {

// A server as a node of the IPX tunnel.
struct IpxNode {
    std::shared_ptr<snmp::IpxTunnel> tunnel;
    snmp::IpxSocket agent;  // SNMP, socket 0x900F
    snmp::IpxSocket traps;  // where the traps come from
};

bool openIpxNode(const Server& server, const IpxOptions& ipx, IpxNode& node, std::string& error);
// Answers the GET requests waiting at a server's socket 0x900F; anything else,
// or another community than "public", goes unanswered as at a real agent.
void answerIpxGets(const Server& server, IpxNode& node, const Options& options, std::uint32_t uptime);
void sendIpxTrap(IpxNode& node, const snmp::IpxAddress& to, const Bytes& trap, bool verbose);

// On each server's node: SAP on 0x0452 and the remote utility listening on
// 0x400B, with the connections it accepted.
class IpxSide {
public:
    // On each server's node, in the order of the servers.
    bool open(const std::vector<Server>& servers, const std::vector<IpxNode>& nodes, const Options& options,
              std::string& error);
    // The descriptors that wake the loop when something waits.
    void addPollFds(std::vector<pollfd>& fds) const;
    // Answers whatever waits, without waiting.
    void service();

private:
    struct Node {
        const Server* server = nullptr;
        snmp::IpxSocket sap;
        snmp::SpxListener rutil;
        std::vector<snmp::SpxConnection> connections;
    };

    // General and nearest service queries for the print servers' type get an
    // answer of one entry: this server.
    void answerSap(Node& node);
    // False once the connection has ended.
    bool answerRutil(Node& node, snmp::SpxConnection& connection);
    void tell(snmp::IpxStatus status, std::size_t size, const snmp::IpxAddress& to) const;

    const Options* m_options = nullptr;
    std::vector<Node> m_nodes;
};

}  // namespace sim
