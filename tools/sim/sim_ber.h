#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "sim_options.h"

namespace sim {

// The simulator encodes and decodes its SNMP messages with this small codec of
// its own, not the engine's: it stands for the agents of real print servers, so
// the monitor's decoder meets an encoder written apart from it, and a misreading
// shared by the engine's encoder and decoder cannot pass unseen.

// One element: tag, definite length (up to two length octets), contents.
Bytes tlv(std::uint8_t tag, const Bytes& content);
// An INTEGER (tag 0x02) or an unsigned application type (Counter, TimeTicks, ...).
Bytes integer(std::uint8_t tag, std::int64_t value);
Bytes oid(const std::vector<std::uint32_t>& arcs);
Bytes concat(std::initializer_list<Bytes> parts);

struct Tlv {
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
};

// One TLV from the front of `in`, which moves past it; false when its length
// reaches past what arrived (nothing beyond it is read).
bool readTlv(std::span<const std::uint8_t>& in, Tlv& out);
bool readInteger(std::span<const std::uint8_t>& in, std::int64_t& value);

}  // namespace sim
