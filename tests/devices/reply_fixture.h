// Discovery replies as byte fixtures: a reply of format 1, 2 or 3 laid out by
// hand at the offsets the print servers use, and the servers' scrambler.
//
//   ReplyFixture reply(3);
//   reply.text(84, "Lobby");                  // the name of a format-3 reply
//   reply.ports({{2, 1, "LPT1"}});
//   record.FillFromReply(reply.bytes);
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vexmon::test {

// What the print servers' firmware adds when it scrambles.
inline constexpr std::uint8_t kFirmwareAddend = 0x17;

// The firmware's side: each octet after the first is mixed with the octet
// scrambled before it, so the receiver can undo it from the received octets.
inline std::array<std::uint8_t, 32> scramble(const std::string& plain, std::uint8_t key)
{
    std::array<std::uint8_t, 32> text{};
    std::memcpy(text.data(), plain.data(), std::min(plain.size(), text.size()));
    std::array<std::uint8_t, 32> out{};
    out[0] = static_cast<std::uint8_t>(text[0] ^ key);
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(text[i] ^ key ^ static_cast<std::uint8_t>(out[i - 1] + kFirmwareAddend));
    return out;
}

struct PortEntry {
    std::uint8_t stateClass;
    std::uint8_t condition;
    std::string name;
};

struct ReplyFixture {
    explicit ReplyFixture(std::uint8_t version) : bytes(548, 0)
    {
        bytes[0] = 0x3A;
        bytes[1] = 0x2C;
        bytes[2] = 0x2E;
        bytes[3] = version;
        const bool three = version == 3;
        ip = three ? 72 : 62;
        name = three ? 84 : 74;
        access1 = three ? 212 : 202;
        access2 = three ? 244 : 234;
        general = three ? 276 : 266;
        portCount = three ? 356 : 346;
    }

    // Writes the octets of the text without a terminator.
    ReplyFixture& text(int offset, const std::string& value)
    {
        std::memcpy(bytes.data() + offset, value.data(), value.size());
        return *this;
    }
    ReplyFixture& octets(int offset, std::initializer_list<std::uint8_t> values)
    {
        std::copy(values.begin(), values.end(), bytes.begin() + offset);
        return *this;
    }
    ReplyFixture& mac(std::array<std::uint8_t, 6> address)
    {
        std::copy(address.begin(), address.end(), bytes.begin() + 54);
        return *this;
    }
    // Address, mask and gateway.
    ReplyFixture& addresses(std::array<std::uint8_t, 4> address, std::array<std::uint8_t, 4> mask,
                            std::array<std::uint8_t, 4> gateway)
    {
        std::copy(address.begin(), address.end(), bytes.begin() + ip);
        std::copy(mask.begin(), mask.end(), bytes.begin() + ip + 4);
        std::copy(gateway.begin(), gateway.end(), bytes.begin() + ip + 8);
        return *this;
    }
    // The count octet as given, then the entries.
    ReplyFixture& ports(const std::vector<PortEntry>& entries, int announced = -1)
    {
        bytes[static_cast<std::size_t>(portCount)] =
            static_cast<std::uint8_t>(announced < 0 ? static_cast<int>(entries.size()) : announced);
        int at = portCount + 1;
        for (const PortEntry& entry : entries) {
            if (at + 18 > static_cast<int>(bytes.size())) break;
            bytes[static_cast<std::size_t>(at)] = entry.stateClass;
            bytes[static_cast<std::size_t>(at) + 1] = entry.condition;
            text(at + 2, entry.name);
            at += 18;
        }
        end = at;
        return *this;
    }
    // The datagram as sent: up to the last port entry unless cut shorter.
    std::vector<std::uint8_t> datagram(int length = -1) const
    {
        const int size = length >= 0 ? length : (end > 0 ? end : portCount + 1);
        return {bytes.begin(), bytes.begin() + size};
    }

    std::vector<std::uint8_t> bytes;
    int ip;
    int name;
    int access1;
    int access2;
    int general;
    int portCount;
    int end = 0;
};

}  // namespace vexmon::test
