// The maker's UDP discovery protocol: the request that asks every print server
// to answer (naming those that need not), and the parts of a reply that are
// read before it becomes a record.
//
//   std::vector<std::uint8_t> request = buildDiscoveryRequest(answered);
//   ...
//   if (isDiscoveryReply(reply) && !answered.contains(replyIdentifier(reply))) ...
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vexmon {

inline constexpr std::array<std::uint8_t, 3> kRequestSignature{0x2E, 0x2C, 0x3A};
inline constexpr std::array<std::uint8_t, 3> kReplySignature{0x3A, 0x2C, 0x2E};
inline constexpr std::uint8_t kRequestVersion = 0x01;
inline constexpr int kRequestHeaderLength = 6;
// The identifiers a request carries: 6 + 3 * 179 = 543 octets.
inline constexpr int kMostIdentifiers = 179;
// Replies are read into a buffer of this size.
inline constexpr int kReplyBufferLength = 548;
// Offsets 0 to 59 are common to every reply format; a shorter datagram has
// no identifier and is not taken as a reply.
inline constexpr int kReplyCommonLength = 60;

// Where the fields of a reply stand.
namespace reply {
inline constexpr int kVersion = 3;
inline constexpr int kProductNumber = 4, kProductNumberSize = 8;
inline constexpr int kProductType = 12, kProductTypeSize = 20;
inline constexpr int kDateCode = 32, kDateCodeSize = 17;
inline constexpr int kVendorCode = 49, kVendorCodeSize = 5;
inline constexpr int kHardwareAddress = 54, kHardwareAddressSize = 6;
inline constexpr int kIdentifier = 57, kIdentifierSize = 3;
// Format 3 only.
inline constexpr int kSerialNumber = 60, kSerialNumberSize = 9;
inline constexpr int kNameSize = 128;
inline constexpr int kAccessTextSize = 32;
inline constexpr int kGeneralStatusSize = 80;
inline constexpr int kPortEntrySize = 18;
inline constexpr int kPortNameSize = 16;

// The rest of a reply from the IPv4 address on; formats 1 and 2 put it at 62,
// format 3 at 72 (after its serial number).
struct Layout {
    int ipAddress;
    int subnetMask;
    int gateway;
    int name;
    int accessText1;
    int accessText2;
    int generalStatus;
    int portCount;
    int ports;
};
inline constexpr Layout kLayout12{62, 66, 70, 74, 202, 234, 266, 346, 347};
inline constexpr Layout kLayout3{72, 76, 80, 84, 212, 244, 276, 356, 357};
}  // namespace reply

// The three octets a server is named by in a request: the last three of its
// hardware address.
using ServerIdentifier = std::array<std::uint8_t, 3>;

// 2E 2C 3A 01, the count (least significant octet first), then the
// identifiers; at most kMostIdentifiers of them are taken.
std::vector<std::uint8_t> buildDiscoveryRequest(std::span<const ServerIdentifier> answered);

// Begins with the reply signature and carries the common part.
bool isDiscoveryReply(std::span<const std::uint8_t> datagram);
// The identifier of a reply (isDiscoveryReply must hold).
ServerIdentifier replyIdentifier(std::span<const std::uint8_t> reply);
// The vendor code: the text up to a zero, never past the 5-octet field.
QString replyVendorCode(std::span<const std::uint8_t> reply);

// The addend the print servers' firmware uses when it scrambles the access texts.
inline constexpr std::uint8_t kScrambleAddend = 0x17;
// Descrambles in place: from the last octet down to the second, each becomes
// itself XOR key XOR (the octet before it, as received, plus the addend), all
// arithmetic in 8 bits; the first becomes itself XOR key.
void descrambleAccessText(std::span<std::uint8_t> text, std::uint8_t key);
// The 32-octet access text at the offset of a reply, descrambled as far as it
// arrived; the rest is zero.
void readAccessText(std::array<std::uint8_t, reply::kAccessTextSize>& text, std::span<const std::uint8_t> reply,
                    int offset, std::uint8_t key);

}  // namespace vexmon
