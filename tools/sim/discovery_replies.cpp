/*
 * Builds the simulator's answer to a discovery request octet by octet and decides whether a
 * request tells a server to stay quiet. buildReply allocates a zeroed reply, fills fixed offsets
 * through put and putScrambled, adds one record per port from portState, and applies the spoiling
 * options last, to a finished reply. The two writing helpers do not grow the buffer, so the caller
 * must size it first. Nothing is kept between calls.
 */
#include "discovery_replies.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr std::uint8_t kScrambleAddend = 0x17;
constexpr std::uint8_t kReplySignature[] = {0x3A, 0x2C, 0x2E};
}  // namespace

// Writes no terminator: the text ends at zeros already in the buffer, and one that fills its size
// leaves none within it.
void put(Bytes& reply, std::size_t offset, const std::string& text, std::size_t size)
{
    std::memcpy(reply.data() + offset, text.data(), std::min(text.size(), size));
}

void putScrambled(Bytes& reply, std::size_t offset, const std::string& plain, std::uint8_t key)
{
    std::uint8_t text[32] = {};
    std::memcpy(text, plain.data(), std::min<std::size_t>(plain.size(), 32));
    reply[offset] = static_cast<std::uint8_t>(text[0] ^ key);
    // Chained to the scrambled octet before it, so the order matters and the zero padding is
    // scrambled too. With key 127, "public" starts 0x70 ^ 0x7F = 0x0F, then 0x75 ^ 0x7F ^ (0x0F +
    // 0x17) = 0x2C.
    for (std::size_t i = 1; i < 32; ++i) {
        const auto previous = static_cast<std::uint8_t>(reply[offset + i - 1] + kScrambleAddend);
        reply[offset + i] = static_cast<std::uint8_t>(text[i] ^ key ^ previous);
    }
}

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
    // Format 3 has ten more octets ahead of the address, which shifts all fields from there on.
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
    // Host order makes the shifts yield the address from its first octet; the first and last also
    // key the access texts below.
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
    // A record is 18 octets: two of state, up to 15 of name, and a last one left zero.
    for (int p = 1; p <= options.ports; ++p, at += 18) {
        const auto [stateClass, condition] = portState(server.number, p);
        reply[at] = stateClass;
        reply[at + 1] = condition;
        put(reply, at + 2, "PORT" + std::to_string(p), 15);
    }
    if (server.garbled) reply[0] = '?';
    // The minimum keeps a large shortLength from lengthening the reply.
    if (server.cut) reply.resize(std::min(reply.size(), static_cast<std::size_t>(options.shortLength)));
    return reply;
}

bool silenced(const Server& server, const std::uint8_t* request, std::size_t length)
{
    // The count is low octet first; the caller must pass at least 6 octets.
    const std::size_t count = request[4] | (std::size_t{request[5]} << 8);
    // Whole entries only: 12 octets hold two, whatever the count claims.
    for (std::size_t i = 0; i < count && 6 + 3 * i + 3 <= length; ++i) {
        if (std::memcmp(request + 6 + 3 * i, server.mac + 3, 3) == 0) return true;
    }
    return false;
}

}  // namespace sim
