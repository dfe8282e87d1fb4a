/*
 * Builds the discovery request and reads the signature, identifier, vendor code and access texts
 * out of a reply. isDiscoveryReply comes first: its length check is what lets replyIdentifier and
 * replyVendorCode use fixed offsets without checks of their own.
 */
#include "devices/discovery_protocol.h"

#include <algorithm>

#include "devices/zep_pnic.h"

namespace vexmon {

std::vector<std::uint8_t> buildDiscoveryRequest(std::span<const ServerIdentifier> answered)
{
    const std::size_t count = std::min<std::size_t>(answered.size(), kMostIdentifiers);
    std::vector<std::uint8_t> request(kRequestSignature.begin(), kRequestSignature.end());
    request.reserve(kRequestHeaderLength + 3 * count);
    request.push_back(kRequestVersion);
    // Low octet first: 179 identifiers are sent as B3 00.
    request.push_back(static_cast<std::uint8_t>(count & 0xFF));
    request.push_back(static_cast<std::uint8_t>(count >> 8));
    for (std::size_t i = 0; i < count; ++i) request.insert(request.end(), answered[i].begin(), answered[i].end());
    return request;
}

bool isDiscoveryReply(std::span<const std::uint8_t> datagram)
{
    // The length is tested first so that the comparison cannot read past a short datagram.
    return datagram.size() >= static_cast<std::size_t>(kReplyCommonLength) &&
           std::equal(kReplySignature.begin(), kReplySignature.end(), datagram.begin());
}

ServerIdentifier replyIdentifier(std::span<const std::uint8_t> reply)
{
    ServerIdentifier identifier{};
    std::copy_n(reply.begin() + reply::kIdentifier, identifier.size(), identifier.begin());
    return identifier;
}

QString replyVendorCode(std::span<const std::uint8_t> reply)
{
    const auto field = reply.subspan(reply::kVendorCode, reply::kVendorCodeSize);
    // A field without a zero gives all five characters.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return QString::fromLatin1(reinterpret_cast<const char*>(field.data()),
                               static_cast<qsizetype>(end - field.begin()));
}

void descrambleAccessText(std::span<std::uint8_t> text, std::uint8_t key)
{
    if (text.empty()) return;
    // Runs downwards because each octet needs its predecessor still scrambled. With key 05, the
    // octets 10 20 give 20 ^ 05 ^ (10 + 17) = 02, then 10 ^ 05 = 15. The empty check above keeps
    // size() - 1 from wrapping around.
    for (std::size_t i = text.size() - 1; i > 0; --i) {
        const auto previous = static_cast<std::uint8_t>(text[i - 1] + kScrambleAddend);
        text[i] = static_cast<std::uint8_t>(text[i] ^ key ^ previous);
    }
    text[0] = static_cast<std::uint8_t>(text[0] ^ key);
}

void readAccessText(std::array<std::uint8_t, reply::kAccessTextSize>& text, std::span<const std::uint8_t> reply,
                    int offset, std::uint8_t key)
{
    const auto octets = receivedField(reply, offset, reply::kAccessTextSize);
    text.fill(0);
    std::copy(octets.begin(), octets.end(), text.begin());
    // Only the received octets are descrambled; running over the zero filling would turn it into
    // stray characters.
    descrambleAccessText(std::span(text.data(), octets.size()), key);
}

}  // namespace vexmon
