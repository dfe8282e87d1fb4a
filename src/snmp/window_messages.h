// The numbers of the messages posted to the program's windows, each named once here: a window
// tells its messages apart by number alone, so two meanings must not share one unseen.
#pragma once

#include <cstdint>

namespace snmp {

// An SNMP session's socket holds a message to receive (the trap receiver's arrivals too).
inline constexpr std::uint32_t kSessionMessage = 0xA01;
// The arrival path, to itself: fetch one arrived trap (the first user message + 7).
inline constexpr std::uint32_t kFetchMessage = 1031;
// A discovery socket has data waiting.
inline constexpr std::uint32_t kSocketReadyMessage = 0x401;
// An IPX socket has a datagram waiting, or an SPX connection completed or has a reply waiting.
inline constexpr std::uint32_t kIpxReadyMessage = 1101;

}  // namespace snmp
