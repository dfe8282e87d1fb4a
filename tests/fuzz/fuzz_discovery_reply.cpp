// Feeds arbitrary datagrams to the discovery reply path as discovery takes
// them: the signature and identifier checks, the vendor code, then the record
// filled from the reply. However long or short the datagram, every text of the
// record ends inside its field, the port count fits both the record and what
// arrived, and the summary can be built.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/error_box.h"
#include "base/wait_event.h"
#include "devices/discovery_protocol.h"
#include "devices/ip_pnic.h"
#include "fuzz/fuzz_support.h"

namespace {

using vexmon::fuzz::require;

// The warning of an unknown format is expected; it is not shown.
class SilentPresenter final : public vexmon::MessagePresenter {
public:
    int present(const QString&, const QString&, unsigned) override { return vexmon::IDOK; }
};

template <std::size_t N>
void requireTerminated(const std::array<char, N>& field, const char* property)
{
    require(std::memchr(field.data(), 0, N) != nullptr, property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexmon::fuzz::scratchDir();
    static SilentPresenter presenter;
    vexmon::setMessagePresenter(&presenter);
    static vexmon::CWaitEvent wait;
    static const vexmon::DiscoveryOptions options;

    // The receive buffer holds 548 octets; a longer datagram never reaches the parse.
    const std::span datagram(data, std::min<std::size_t>(size, vexmon::kReplyBufferLength));
    if (!vexmon::isDiscoveryReply(datagram)) return 0;
    vexmon::replyIdentifier(datagram);
    require(vexmon::replyVendorCode(datagram).size() <= 5, "the vendor code stays inside its field");

    vexmon::CIpPNIC record(wait, options);
    const bool understood = record.FillFromReply(datagram);
    require(understood == (record.HasResponded == 1), "an unknown format leaves the record unanswered");
    require(record.PortCount >= 0 && record.PortCount <= vexmon::kMostPorts, "at most six ports");
    if (understood) {
        const std::size_t portsAt = record.ReplyVersion == 3 ? 357 : 347;
        const std::size_t carried = datagram.size() > portsAt ? (datagram.size() - portsAt) / 18 : 0;
        require(static_cast<std::size_t>(record.PortCount) <= carried, "only ports that arrived are counted");
    }
    requireTerminated(record.HardwareAddress, "hardware address terminated");
    requireTerminated(record.SerialNumber, "serial number terminated");
    requireTerminated(record.ProductType, "product type terminated");
    requireTerminated(record.ProductNumber, "product number terminated");
    requireTerminated(record.DateCode, "date code terminated");
    requireTerminated(record.IpAddress, "address terminated");
    requireTerminated(record.Name, "name terminated");
    requireTerminated(record.SubnetMask, "subnet mask terminated");
    requireTerminated(record.Gateway, "gateway terminated");
    requireTerminated(record.GeneralStatus, "general status terminated");
    for (int p = 0; p < vexmon::kMostPorts; ++p) {
        requireTerminated(record.PortNames[static_cast<std::size_t>(p)], "port name terminated");
        requireTerminated(record.PortStatus[static_cast<std::size_t>(p)], "port status terminated");
    }
    record.statusSummary();
    return 0;
}
