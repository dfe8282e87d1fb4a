/*
 * Counts traps per sender in a fixed table, holds back those over the limit and turns the held
 * counts into SNMPv1 traps. admit() marks a sender as storming at the first trap it refuses; only
 * takeReports() ends a storm, so it has to be called repeatedly while storming() is true.
 * buildStormEvent() sends a report through stormTrapMessage() and the receiver's decoding to fill
 * an event.
 */
#include "monitor/storm_guard.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/ber.h"
#include "snmp/smi.h"

namespace vexmon {

namespace {

// These arcs must stay in step with the dotted texts in the header; the trap OID there is this
// enterprise, then 0, then kStormSpecific.
constexpr smiUINT32 kEnterprise[] = {1, 3, 6, 1, 4, 1, 32473, 99};
constexpr smiUINT32 kAddressName[] = {1, 3, 6, 1, 4, 1, 32473, 99, 1, 1, 0};
constexpr smiUINT32 kSuppressedName[] = {1, 3, 6, 1, 4, 1, 32473, 99, 1, 2, 0};
constexpr smiINT32 kEnterpriseSpecific = 6;
constexpr smiINT32 kStormSpecific = 1;
constexpr smiUINT32 kSnmpVersion1 = 0;

template <std::size_t N>
smiOID oidOf(const smiUINT32 (&arcs)[N])
{
    return {static_cast<smiUINT32>(N), const_cast<smiUINT32*>(arcs)};
}

smiVALUE value(smiUINT32 syntax)
{
    smiVALUE made{};
    made.syntax = syntax;
    return made;
}

// Points into the bytes without copying, so the array must outlive the encoding;
// stormTrapMessage() keeps address and community as locals for this.
smiOCTETS octetsOf(const QByteArray& bytes)
{
    return {static_cast<smiUINT32>(bytes.size()), reinterpret_cast<smiBYTE*>(const_cast<char*>(bytes.constData()))};
}

}  // namespace

void StormGuard::setLimit(int limit)
{
    m_limit = std::max(0, limit);
}

// Tries the entry of the last call, then scans the table, noting on the way which entry could give
// way. Unused entries have second -1 and so go before any used one. A storming entry is never
// given up, as its held count may still be unreported. With seconds 50, 48 (storming) and 49, the
// entry at 49 is replaced.
StormGuard::Sender* StormGuard::find(const QString& address)
{
    if (m_senders[m_last].address == address) return &m_senders[m_last];
    std::size_t taken = kSenders;
    for (std::size_t i = 0; i < kSenders; ++i) {
        const Sender& sender = m_senders[i];
        if (sender.address == address && !sender.address.isEmpty()) {
            m_last = i;
            return &m_senders[i];
        }
        if (!sender.storming && (taken == kSenders || sender.second < m_senders[taken].second)) taken = i;
    }
    if (taken == kSenders) return nullptr;
    m_senders[taken] = Sender{};
    m_senders[taken].address = address;
    m_last = taken;
    return &m_senders[taken];
}

// Seconds are fixed slots, not a sliding window: 1999 ms falls in second 1 and 2000 ms in second
// 2, so with a limit of 100 up to 200 traps can pass around that boundary.
bool StormGuard::admit(const QString& address, const QString& community, qint64 nowMs)
{
    if (m_limit == 0) return true;
    Sender* const sender = find(address);
    // Every entry holds a storm: this sender is let through rather than lose their counts.
    if (sender == nullptr) return true;
    const qint64 second = nowMs / kSecondMs;
    if (sender->second != second) {
        sender->second = second;
        sender->count = 0;
    }
    if (sender->count < m_limit) {
        ++sender->count;
        return true;
    }
    // held runs on across seconds until takeReports() collects it, while count starts again with
    // each new second.
    ++sender->held;
    ++m_suppressedTotal;
    sender->lastHeldMs = nowMs;
    sender->community = community;
    if (!sender->storming) {
        sender->storming = true;
        ++m_storming;
    }
    return false;
}

std::vector<StormReport> StormGuard::takeReports(qint64 nowMs)
{
    std::vector<StormReport> reports;
    for (Sender& sender : m_senders) {
        if (!sender.storming) continue;
        if (sender.held != 0) reports.push_back({sender.address, sender.community, std::exchange(sender.held, 0)});
        // Comes after the report, so a storm ends with nothing left in held and its entry may be
        // reused. If the last trap was held back at 5000, a call at 5900 keeps the storm and one
        // at 6000 ends it.
        if (nowMs - sender.lastHeldMs >= kSecondMs) {
            sender.storming = false;
            --m_storming;
        }
    }
    return reports;
}

QByteArray stormTrapMessage(const StormReport& report)
{
    const QByteArray address = report.address.toLatin1();
    const QByteArray community = report.community.toLatin1();
    const smiBYTE noAgent[4] = {};
    smiVALUE suppressed = value(SNMP_SYNTAX_INT);
    // The binding is a signed 32-bit integer: a count of 3000000000 is sent as 2147483647 rather
    // than as a negative number.
    suppressed.value.sNumber =
        static_cast<smiINT32>(std::min<std::uint64_t>(report.suppressed, std::numeric_limits<smiINT32>::max()));
    smiVALUE addressValue = value(SNMP_SYNTAX_OCTETS);
    addressValue.value.string = octetsOf(address);
    smiVALUE enterprise = value(SNMP_SYNTAX_OID);
    enterprise.value.oid = oidOf(kEnterprise);
    smiVALUE agent = value(SNMP_SYNTAX_IPADDR);
    agent.value.string = {sizeof noAgent, const_cast<smiBYTE*>(noAgent)};
    smiVALUE generic = value(SNMP_SYNTAX_INT);
    generic.value.sNumber = kEnterpriseSpecific;
    smiVALUE specific = value(SNMP_SYNTAX_INT);
    specific.value.sNumber = kStormSpecific;
    smiVALUE timeStamp = value(SNMP_SYNTAX_TIMETICKS);
    smiVALUE version = value(SNMP_SYNTAX_INT);
    version.value.sNumber = kSnmpVersion1;
    smiVALUE communityValue = value(SNMP_SYNTAX_OCTETS);
    communityValue.value.string = octetsOf(community);
    const auto name = [](const smiOID& oid) {
        smiVALUE made = value(SNMP_SYNTAX_OID);
        made.value.oid = oid;
        return made;
    };

    // Written back to front: the last binding first, the message's header last.
    smiBYTE buffer[SNMP_MAX_MESSAGE];
    snmp::BerEncoder encoder(buffer, sizeof buffer);
    // The four opening calls stand for the message, the trap PDU, the binding list and the last
    // binding; each endElement closes the innermost one still open. Values therefore come before
    // their names, and the first failure skips the rest.
    const bool ok =
        encoder.beginElement() && encoder.beginElement() && encoder.beginElement() && encoder.beginElement() &&
        encoder.writeValue(suppressed) && encoder.writeValue(name(oidOf(kSuppressedName))) &&
        encoder.endElement(SNMP_SYNTAX_SEQUENCE) && encoder.beginElement() && encoder.writeValue(addressValue) &&
        encoder.writeValue(name(oidOf(kAddressName))) && encoder.endElement(SNMP_SYNTAX_SEQUENCE) &&
        encoder.endElement(SNMP_SYNTAX_SEQUENCE) && encoder.writeValue(timeStamp) && encoder.writeValue(specific) &&
        encoder.writeValue(generic) && encoder.writeValue(agent) && encoder.writeValue(enterprise) &&
        encoder.endElement(static_cast<smiUINT32>(SNMP_PDU_V1TRAP)) && encoder.writeValue(communityValue) &&
        encoder.writeValue(version) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    if (!ok) return {};
    const smiOCTETS encoded = encoder.result();
    // Copies the bytes, since the encoder's result lies in the local buffer.
    return QByteArray(reinterpret_cast<const char*>(encoded.ptr), static_cast<qsizetype>(encoded.len));
}

int buildStormEvent(CTrapMsg& receiver, const StormReport& report, const QDateTime& time, CTrap& event)
{
    const QByteArray message = stormTrapMessage(report);
    // Decoding comes first because fill() reads the trap from the receiver; if it fails, the event
    // is left untouched.
    if (const int result = receiver.decodeStoredMessage(receiver.sessionHandle(), report.address, message);
        result != 0) {
        return result;
    }
    return event.fill(receiver, time, receiver.deviceName(report.address), &message);
}

}  // namespace vexmon
