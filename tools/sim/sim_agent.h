#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "discovery_replies.h"
#include "sim_options.h"

namespace sim {

// Paper Out, Toner Low, Printer Offline, Cover Open and Printer Online of the
// example enterprise, in turn, with port number, port name and port status.
Bytes buildTrap(const Server& server, long sequence, std::uint32_t uptime);

struct GetRequest {
    std::int64_t requestId = 0;
    std::string community;
    std::vector<Bytes> names;  // the contents of the names' OBJECT IDENTIFIERs
};

// An SNMPv1 GetRequest, read only as far as the datagram reaches; nullopt for
// anything else.
std::optional<GetRequest> parseGetRequest(std::span<const std::uint8_t> datagram);
// The GetResponse: every value, or noSuchName (2) at the first name the agent
// does not know, with the bindings as they were asked.
Bytes buildGetResponse(const Server& server, const Options& options, const GetRequest& request, std::uint32_t uptime);

}  // namespace sim
