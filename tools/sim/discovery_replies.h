#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "sim_options.h"

namespace sim {

// The request's signature: a request of Vexmon's discovery starts with it.
inline constexpr std::uint8_t kRequestSignature[] = {0x2E, 0x2C, 0x3A};

struct Server {
    int number = 0;
    in_addr address{};
    int socket = -1;  // owned by the simulator
    std::uint8_t mac[6] = {};
    int version = 1;
    std::string vendor;
    bool late = false, twice = false, cut = false, garbled = false, ignoreSilence = false;
    int rutilFormat = 1;
    bool rutilError = false;
    bool unknownModel = false;
    bool rprinter = false;
};

// `text` at `offset`, cut to `size` octets (the rest of the field stays zero).
void put(Bytes& reply, std::size_t offset, const std::string& text, std::size_t size);
// A 32-octet access text scrambled as the firmware stores it.
void putScrambled(Bytes& reply, std::size_t offset, const std::string& plain, std::uint8_t key);
// Port p's status octets, going round the states a printer shows.
std::pair<std::uint8_t, std::uint8_t> portState(int server, int port);
// The discovery reply in the server's format, spoiled as its options say.
Bytes buildReply(const Server& server, const Options& options);
// A request names the servers that need not answer by their last three MAC octets.
bool silenced(const Server& server, const std::uint8_t* request, std::size_t length);

}  // namespace sim
