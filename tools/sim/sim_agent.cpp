/*
 * Encodes and decodes the agent's SNMP version 1 messages, nesting BER elements from the inside
 * out. buildTrap makes a trap from a running number alone, so a sequence of traps is repeatable.
 * For a GET, parseGetRequest reduces the datagram to community, request id and names, and
 * buildGetResponse looks the names up through agentValue and wraps the result. Names travel
 * between these as bare object identifier contents, without tag and length. Checking the community
 * is left to the caller.
 */
#include "sim_agent.h"

#include <cstring>

#include "sim_ber.h"

namespace sim {

Bytes buildTrap(const Server& server, long sequence, std::uint32_t uptime)
{
    static constexpr int kSpecificToStatus[] = {3, 4, 2, 5, 1};
    // Sequence 7 gives specific trap 3, port 2 and status 2; the pairs repeat after ten traps. The
    // sequence must not be negative, as specific - 1 indexes the table.
    const int specific = static_cast<int>(sequence % 5) + 1;
    const int port = static_cast<int>(sequence % 2) + 1;
    const std::vector<std::uint32_t> enterprise = {1, 3, 6, 1, 4, 1, 32473};
    const auto binding = [&](std::uint32_t item, const Bytes& value) {
        // Item 1 becomes 1.3.6.1.4.1.32473.6.2.1.0, the final 0 marking a scalar's instance.
        std::vector<std::uint32_t> name = enterprise;
        name.insert(name.end(), {6, 2, item, 0});
        return tlv(0x30, concat({oid(name), value}));
    };
    const std::string portName = "PORT" + std::to_string(port);
    const Bytes bindings = tlv(
        0x30, concat({binding(1, integer(0x02, port)), binding(2, tlv(0x04, Bytes(portName.begin(), portName.end()))),
                      binding(3, integer(0x02, kSpecificToStatus[specific - 1]))}));
    Bytes agent(4);
    std::memcpy(agent.data(), &server.address.s_addr, 4);
    // SNMPv1 fixes this order: enterprise, agent address, generic trap, specific trap, time stamp,
    // bindings. Generic 6 means enterprise specific, which makes the specific number count.
    const Bytes pdu = tlv(0xA4, concat({oid(enterprise), tlv(0x40, agent), integer(0x02, 6), integer(0x02, specific),
                                        integer(0x43, uptime), bindings}));
    const std::string community = "public";
    return tlv(0x30, concat({integer(0x02, 0), tlv(0x04, Bytes(community.begin(), community.end())), pdu}));
}

namespace {
constexpr std::size_t kMostGetNames = 32;
}  // namespace

std::optional<GetRequest> parseGetRequest(std::span<const std::uint8_t> datagram)
{
    Tlv message;
    Tlv community;
    Tlv pdu;
    Tlv list;
    std::int64_t version = -1;
    std::int64_t ignored = 0;
    GetRequest request;
    if (!readTlv(datagram, message) || message.tag != 0x30) return std::nullopt;
    // The reads below consume this view from the front, so they must follow the order of the
    // message.
    std::span body = message.content;
    if (!readInteger(body, version) || version != 0 || !readTlv(body, community) || community.tag != 0x04 ||
        !readTlv(body, pdu) || pdu.tag != 0xA0)
        return std::nullopt;
    std::span fields = pdu.content;
    // The two ignored integers are the error status and index, which mean nothing in a request but
    // must be read to reach the list.
    if (!readInteger(fields, request.requestId) || !readInteger(fields, ignored) || !readInteger(fields, ignored) ||
        !readTlv(fields, list) || list.tag != 0x30)
        return std::nullopt;
    request.community.assign(community.content.begin(), community.content.end());
    std::span bindings = list.content;
    while (!bindings.empty()) {
        Tlv binding;
        Tlv name;
        // The limit is tested before another binding is read: 32 names pass, a 33rd rejects the
        // whole request. An empty list is accepted.
        if (request.names.size() == kMostGetNames || !readTlv(bindings, binding) || binding.tag != 0x30)
            return std::nullopt;
        std::span parts = binding.content;
        if (!readTlv(parts, name) || name.tag != 0x06) return std::nullopt;
        // Only the contents are kept, and the value after the name is not looked at.
        request.names.emplace_back(name.content.begin(), name.content.end());
    }
    return request;
}

namespace {

// What a server's agent answers: the system group's description, object
// identifier, up time and name.
std::optional<Bytes> agentValue(const Server& server, const Options& options, const Bytes& name, std::uint32_t uptime)
{
    const auto is = [&name](std::uint32_t item) {
        const Bytes full = oid({1, 3, 6, 1, 2, 1, 1, item, 0});
        // Drops the tag and the single length octet to match the stored form; these names are far
        // below the 128 octets that need a longer length. Item 5 compares as 2B 06 01 02 01 01 05
        // 00.
        return Bytes(full.begin() + 2, full.end()) == name;
    };
    const auto text = [](const std::string& value) { return tlv(0x04, Bytes(value.begin(), value.end())); };
    if (is(1)) return text("Vexmon-sim print server, vendor " + server.vendor);
    if (is(2)) return oid({1, 3, 6, 1, 4, 1, 32473});
    if (is(3)) return integer(0x43, uptime);
    if (is(5)) return text(options.name + "-" + std::to_string(server.number));
    // The printer a server in "RPrinter" mode serves.
    const Bytes printer = oid({1, 3, 6, 1, 4, 1, 32473, 6, 1, 3, 0});
    if (Bytes(printer.begin() + 2, printer.end()) == name) return text("Printer-" + std::to_string(server.number));
    return std::nullopt;
}

}  // namespace

Bytes buildGetResponse(const Server& server, const Options& options, const GetRequest& request, std::uint32_t uptime)
{
    // Two lists grow side by side because an SNMPv1 error covers the whole reply: one unknown name
    // means the bindings go back with nulls and no values.
    Bytes answered;
    Bytes asked;
    int status = 0;
    int index = 0;
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        const Bytes name = tlv(0x06, request.names[i]);
        const std::optional<Bytes> value = agentValue(server, options, request.names[i], uptime);
        // Keeps the first failure only, with a one-based index: if the second of three names is
        // unknown, status is 2 (noSuchName) and index 2.
        if (!value && status == 0) {
            status = 2;
            index = static_cast<int>(i + 1);
        }
        answered = concat({answered, tlv(0x30, concat({name, value ? *value : tlv(0x05, {})}))});
        asked = concat({asked, tlv(0x30, concat({name, tlv(0x05, {})}))});
    }
    // The request id is echoed so that the manager can match the reply to its request.
    const Bytes pdu = tlv(0xA2, concat({integer(0x02, request.requestId), integer(0x02, status), integer(0x02, index),
                                        tlv(0x30, status == 0 ? answered : asked)}));
    return tlv(0x30,
               concat({integer(0x02, 0), tlv(0x04, Bytes(request.community.begin(), request.community.end())), pdu}));
}

}  // namespace sim
