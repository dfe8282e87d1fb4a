// Numbers in network order (most significant octet first), as the IPX, SPX and
// SAP headers carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace snmp {

inline std::uint16_t readBe16(std::span<const std::uint8_t> octets, std::size_t at)
{
    return static_cast<std::uint16_t>(octets[at] << 8 | octets[at + 1]);
}

inline void writeBe16(std::span<std::uint8_t> octets, std::size_t at, std::uint16_t value)
{
    octets[at] = static_cast<std::uint8_t>(value >> 8);
    octets[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

inline void appendBe16(std::vector<std::uint8_t>& octets, std::uint16_t value)
{
    octets.push_back(static_cast<std::uint8_t>(value >> 8));
    octets.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace snmp
