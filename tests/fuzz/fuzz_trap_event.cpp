// Feeds arbitrary datagrams to the trap receiver's event building, SNMPv2c taken as
// when "Access"/"AcceptV2c" is on: the engine's decode, the v2c form's mapping to
// the definitions (snmpTrapOID.0, the agent named by snmpTrapAddress.0, informs),
// then the event built for a list and for a report. A decode gives one of its
// documented results; a built event has its definition, the sender as its address
// or its relay, and the octets as received; the event a report counts is the listed one without
// its texts.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "events/trap.h"
#include "events/trap_msg.h"
#include "fuzz_log_receiver.h"
#include "fuzz_support.h"
#include "snmp/snmp_results.h"
#include "snmp/snmpapi.h"

namespace vexmon::fuzz {

namespace {

bool isDecodeResult(int result)
{
    using namespace snmp;
    return result == 0 || result == kSnmpPduDataError || result == kSnmpWrongPduType ||
           (result >= kSnmpTooBig && result <= kSnmpGenErr) || result == kSnmpTooManyBindings;
}

}  // namespace

}  // namespace vexmon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexmon;
    using vexmon::fuzz::require;
    fuzz::Receiver& receiver = fuzz::receiver();
    static const bool v2c = SnmpSetAcceptV2c(receiver.session, true) == SNMPAPI_SUCCESS;
    require(v2c, "SNMPv2c can be accepted");

    const QByteArray octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString sender = QStringLiteral("192.0.2.7");
    CTrapMsg decoder(receiver.config);
    const int decoded = decoder.decodeStoredMessage(receiver.session, sender, octets);
    require(fuzz::isDecodeResult(decoded), "a decode gives one of its documented results");
    if (decoded != 0) return 0;

    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
    CTrap shown;
    const int built = shown.fill(decoder, time, QStringLiteral("Printer"), &octets);
    if (built != 0) return 0;
    require(shown.definition != nullptr, "a built event has its definition");
    // With snmpTrapAddress.0 the event is the agent's it names, and the sender is its relay.
    require(shown.relayAddress.isEmpty() ? shown.address == sender : shown.relayAddress == sender,
            "the sender is the event's address or its relay");
    require(shown.rawMessage == octets.left(shown.rawMessage.size()) && shown.rawMessage.size() <= 1408,
            "the octets are kept as received");

    CTrap counted;
    require(counted.fill(decoder, time, QStringLiteral("Printer"), &octets, EventDetail::Counted) == 0,
            "an event that can be listed can be counted");
    require(counted.definition == shown.definition && counted.portSet == shown.portSet &&
                counted.community == shown.community && counted.address == shown.address,
            "the counted event is the listed one");
    require(counted.description.isEmpty() && counted.dateTime.isEmpty(), "a counted event makes no texts");
    return 0;
}
