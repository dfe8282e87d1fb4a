// Feeds arbitrary remote-utility replies to the four records as a print server's
// answers arrive over SPX: the general information (formats 0 to 2), the NetWare
// and TCP/IP configurations, and the status record in each of its three layouts
// (the first input octet picks the model). Whatever the reply, each record's result
// is one a read can give (decoded, failed, or the server's status octet), every text
// ends inside its field, the port counts fit the record and what arrived, and a
// second decode of the same reply gives the same record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "devices/rutil_records.h"
#include "fuzz/fuzz_support.h"

namespace {

using vexmon::fuzz::require;

// The models whose status layouts differ, and one without a layout.
struct Model {
    std::uint16_t code;
    char letter;
};
constexpr Model kModels[] = {{1100, 0}, {1150, 'A'}, {1150, 'B'}, {1200, 0}, {1300, 0}, {1500, 0}, {1600, 'A'}};

template <std::size_t N>
void requireTerminated(const std::array<char, N>& field, const char* property)
{
    require(std::memchr(field.data(), 0, N) != nullptr, property);
}

template <std::size_t N, std::size_t M>
void requireAllTerminated(const std::array<std::array<char, N>, M>& fields, const char* property)
{
    for (const auto& field : fields) requireTerminated(field, property);
}

void requireReadResult(int result, std::span<const std::uint8_t> reply)
{
    if (reply.empty()) {
        require(result == vexmon::kRutilFailed, "an empty reply fails");
        return;
    }
    require(result == vexmon::kRutilOk || result == vexmon::kRutilFailed ||
                result == vexmon::rutilDeviceStatus(reply[0]),
            "a result is decoded, failed or the server's own status");
}

void checkGeneralInformation(std::span<const std::uint8_t> reply)
{
    vexmon::CRutilGenInfo info;
    const int result = info.decode(reply);
    requireReadResult(result, reply);
    if (result == vexmon::kRutilOk) require(info.format() >= 0 && info.format() <= 2, "formats 0 to 2 only");
    requireTerminated(info.ProductNumber, "product number terminated");
    requireTerminated(info.ProductType, "product type terminated");
    requireTerminated(info.DateCode, "date code terminated");
    requireTerminated(info.NodeAddress, "node address terminated");
    requireTerminated(info.SerialNumber, "serial number terminated");
    requireTerminated(info.Mode, "mode terminated");
    requireTerminated(info.ConfigName, "configuration name terminated");
    requireTerminated(info.ServerName, "server name terminated");
    requireTerminated(info.GeneralStatus, "general status terminated");
    requireAllTerminated(info.PortNames, "port names terminated");
    requireAllTerminated(info.PortStatus, "port status texts terminated");
    require(info.PortCount >= 0 && info.PortCount <= vexmon::kMostPorts, "at most six ports");
    require(static_cast<std::size_t>(info.PortCount) <= reply.size(), "only ports that arrived are counted");

    vexmon::CRutilGenInfo again;
    require(again.decode(reply) == result && again.format() == info.format() && again.PortCount == info.PortCount &&
                again.ServerName == info.ServerName && again.GeneralStatus == info.GeneralStatus &&
                again.statusSummary() == info.statusSummary(),
            "the same reply decodes the same way");
}

void checkConfigurations(std::span<const std::uint8_t> reply)
{
    vexmon::CRutilNovellCnfg netware;
    requireReadResult(netware.decode(reply), reply);
    requireTerminated(netware.Mode, "NetWare mode terminated");
    requireTerminated(netware.ConfigName, "NetWare configuration name terminated");
    requireTerminated(netware.ServerName, "NetWare server name terminated");

    vexmon::CRutilTcpipCnfg tcpip;
    requireReadResult(tcpip.decode(reply), reply);
    requireTerminated(tcpip.Text1, "TCP/IP text 1 terminated");
    requireTerminated(tcpip.Text2, "TCP/IP text 2 terminated");
}

void checkStatus(const Model& model, std::span<const std::uint8_t> reply)
{
    vexmon::CRutilErrorInfo status(model.code, model.letter);
    const int result = status.decode(reply);
    requireReadResult(result, reply);
    const std::optional<vexmon::RutilModel> layout = vexmon::rutilModel(model.code, model.letter);
    if (!layout && !reply.empty() && reply[0] == 0) require(result == vexmon::kRutilFailed, "no layout, no status");
    requireTerminated(status.GeneralStatus, "general status terminated");
    requireAllTerminated(status.PortStatus, "port status texts terminated");
    require(status.PortCount >= 0 && status.PortCount <= (layout ? layout->ports : 0), "the model's ports at most");
    require(static_cast<std::size_t>(status.PortCount) <= reply.size(), "only ports that arrived are counted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexmon::fuzz::scratchDir();
    if (size == 0) return 0;
    const Model& model = kModels[data[0] % std::size(kModels)];
    // A reply is read into a buffer of the record's size: a longer one never reaches the decoding.
    const std::span<const std::uint8_t> arrived(data + 1, size - 1);
    const auto upTo = [&arrived](std::size_t replySize) { return arrived.first(std::min(arrived.size(), replySize)); };
    checkGeneralInformation(upTo(vexmon::CRutilGenInfo::kReplySize));
    checkConfigurations(upTo(vexmon::CRutilNovellCnfg::kReplySize));
    checkStatus(model, upTo(vexmon::CRutilErrorInfo::kReplySize));
    return 0;
}
