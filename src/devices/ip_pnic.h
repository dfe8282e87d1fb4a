// A print server reached over IP: filled from its discovery reply, or asked
// for one by its address.
//
//   CIpPNIC record(wait, options);
//   record.SetIpAddress("192.0.2.7");
//   if (record.Query() == kQueryFound) ...record.slotText(kSlotName)...
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/discovery_options.h"
#include "devices/status_texts.h"
#include "devices/zep_pnic.h"

namespace vexmon {

class CWaitEvent;

// Results of Query. The socket failure has been reported by its message.
enum QueryResult : int {
    kQueryFound = 0,
    kQueryCancelled = 2,
    kQueryNoAnswer = -1,
    kQuerySocketFailed = 1,
};

class CIpPNIC final : public CZepPNIC {
public:
    // The query's waits run through the wait object; it and the options'
    // port and time-out are taken now.
    CIpPNIC(CWaitEvent& waitWindow, const DiscoveryOptions& options);

    // Takes the first 15 characters.
    void SetIpAddress(const QString& address);

    // Marks the record answered and reads the reply, only as far as it
    // reaches. A format other than 1, 2 or 3 shows warning 7028, clears
    // HasResponded and gives false.
    bool FillFromReply(std::span<const std::uint8_t> reply);

    // Asks the server at IpAddress for its reply, within one time-out after
    // the request left. kQueryFound (the record is filled; the raw reply goes
    // to rawReply when given), kQueryCancelled, kQueryNoAnswer or
    // kQuerySocketFailed.
    int Query(std::vector<std::uint8_t>* rawReply = nullptr);

    TextField<16> IpAddress{};
    std::array<std::uint8_t, 32> AccessText1{};
    std::array<std::uint8_t, 32> AccessText2{};
    TextField<128> Name{};
    TextField<16> SubnetMask{};
    TextField<16> Gateway{};
    std::int32_t ReplyVersion = 0;

private:
    void parseReply(std::span<const std::uint8_t> reply);

    CWaitEvent* m_waitWindow;
    std::uint16_t m_port;
    int m_timeoutMs;
};

}  // namespace vexmon
