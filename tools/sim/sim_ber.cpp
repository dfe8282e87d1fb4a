/*
 * Writes and reads the BER elements that SNMP messages are made of. The writers return finished
 * elements as byte vectors, so a message is built from the inside out: inner elements first,
 * joined by concat, then wrapped by tlv. The readers go the other way, moving a span forward over
 * the caller's octets without copying them.
 */
#include "sim_ber.h"

namespace sim {

Bytes tlv(std::uint8_t tag, const Bytes& content)
{
    const std::size_t n = content.size();
    Bytes out;
    out.reserve(n + 4);
    out.push_back(tag);
    if (n >= 0x100) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
    } else if (n >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes integer(std::uint8_t tag, std::int64_t value)
{
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
        value >>= 8;
    } while (value != 0 && value != -1);
    // By now value is shifted down to 0 or -1 but keeps its sign. 128 yields 80 and gets a leading
    // 00, or it would read back as -128; -129 yields 7F and gets FF.
    if (tag == 0x02 && ((content.front() & 0x80) != 0) != (value < 0))
        content.insert(content.begin(), value < 0 ? 0xFF : 0);
    if (tag != 0x02 && (content.front() & 0x80) != 0) content.insert(content.begin(), 0);
    return tlv(tag, content);
}

Bytes oid(const std::vector<std::uint32_t>& arcs)
{
    Bytes content{static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1])};
    for (std::size_t i = 2; i < arcs.size(); ++i) {
        Bytes group;
        std::uint32_t arc = arcs[i];
        // Seven bits per octet, the lowest group last and without the high bit: 311 becomes 82 37.
        group.insert(group.begin(), static_cast<std::uint8_t>(arc & 0x7F));
        while ((arc >>= 7) != 0) group.insert(group.begin(), static_cast<std::uint8_t>(0x80 | (arc & 0x7F)));
        content.insert(content.end(), group.begin(), group.end());
    }
    return tlv(0x06, content);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

bool readTlv(std::span<const std::uint8_t>& in, Tlv& out)
{
    if (in.size() < 2) return false;
    std::size_t length = in[1];
    std::size_t at = 2;
    if ((length & 0x80) != 0) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 2 || in.size() < 2 + octets) return false;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = length << 8 | in[2 + i];
        at += octets;
    }
    if (in.size() - at < length) return false;
    out = {in[0], in.subspan(at, length)};
    in = in.subspan(at + length);
    return true;
}

// After a wrong tag or size, `in` has already moved past the element.
bool readInteger(std::span<const std::uint8_t>& in, std::int64_t& value)
{
    Tlv field;
    if (!readTlv(in, field) || field.tag != 0x02 || field.content.empty() || field.content.size() > 8) return false;
    // Filling with the sign first makes FF 7F read as -129, not 65407.
    std::uint64_t bits = (field.content[0] & 0x80) != 0 ? ~std::uint64_t{0} : 0;
    for (const std::uint8_t octet : field.content) bits = bits << 8 | octet;
    value = static_cast<std::int64_t>(bits);
    return true;
}

}  // namespace sim
