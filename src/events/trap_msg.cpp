/*
 * Receives SNMP notifications one at a time into a fixed array of bindings, and decodes stored
 * messages into the same array. A live trap goes through open, receiveTrap and buildArrival; a
 * stored one goes through decodeStoredMessage, after which the caller fills the event itself. Both
 * paths clear the bindings first and pass through completeNotification, so the bindings end in the
 * same form. Both also overwrite the source address and community, so an event has to be built
 * before the next receive or decode. The counters follow the live path alone.
 */
#include "events/trap_msg.h"

#include <QSettings>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "config/config.h"
#include "events/trap.h"

namespace vexmon {

namespace {

using snmp::SnmpVarBind;

QString fromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A sender repeats itself: while its text is the one kept, the kept string (and
// every event's copy of it) is shared rather than made again for each trap.
void keepLatin1(QString& kept, const std::string& text)
{
    if (kept != QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()))) kept = fromLatin1(text);
}

constexpr smiUINT32 kSnmpTrapEnterprise[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
constexpr smiUINT32 kSnmpTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};
constexpr int kTrapOidIndex = 1;
constexpr int kLastV1ErrorStatus = 5;  // genErr

// The enterprise of an SNMPv2 trap OID as RFC 3584 (3.2) gives it for the v1 form:
// snmpTraps for a standard trap; otherwise the OID without its last arc, and
// without the 0 before that.
std::vector<smiUINT32> enterpriseOf(const smiOID& trapOid)
{
    const std::span<const smiUINT32> arcs(trapOid.ptr, trapOid.len);
    const std::span<const smiUINT32> snmpTraps(kSnmpTraps);
    // The length test comes first, so the comparison never reads past a short OID.
    // 1.3.6.1.6.3.1.1.5.3 has ten arcs, one more than snmpTraps, and gives 1.3.6.1.6.3.1.1.5.
    if (arcs.size() == snmpTraps.size() + 1 && std::equal(snmpTraps.begin(), snmpTraps.end(), arcs.begin())) {
        return {snmpTraps.begin(), snmpTraps.end()};
    }
    std::size_t kept = arcs.empty() ? 0 : arcs.size() - 1;
    // One 0 at most is dropped. 1.3.6.1.4.1.99999.0.7 has nine arcs: eight remain without the
    // last, and as the eighth is 0, seven are kept. An OID of one arc, or none, gives an empty
    // enterprise.
    if (kept > 0 && arcs[kept - 1] == 0) --kept;
    return {arcs.begin(), arcs.begin() + static_cast<std::ptrdiff_t>(kept)};
}

}  // namespace

snmp::SnmpTarget receiverTarget(const QSettings& store, int protocol, const QString& localAddress,
                                snmp::SessionWindow* window)
{
    snmp::SnmpTarget target;
    target.addressFamily = protocol == kProtocolIpx ? snmp::kAddressFamilyIpx : snmp::kAddressFamilyIp;
    target.setAddress(localAddress.toLatin1().toStdString());
    const std::string community =
        store.value(QStringLiteral("Access/ReceiverCommunity"), QString::fromLatin1(kDefaultReceiverCommunity))
            .toString()
            .toLatin1()
            .toStdString();
    target.setCommunities(community, community);
    target.window = window;
    return target;
}

CTrapMsg::CTrapMsg(CConfig& config) : m_config(config), m_resolver(std::make_unique<SystemHostNameResolver>())
{
    // Sized once, because receiveTrap and copyBindings take spans of up to kCapacity elements from
    // it.
    m_bindings.resize(kCapacity);
}

CTrapMsg::~CTrapMsg()
{
    // The trap registration has to be withdrawn while the session still exists, which destroying
    // the members alone would not spell out.
    close();
}

const CTrapDefArray& CTrapMsg::definitions() const
{
    return m_config.TrapDefs;
}

const CTrapEnumArray& CTrapMsg::enumerations() const
{
    return m_config.TrapEnums;
}

int CTrapMsg::findDefinition(const CTrapDef*& found) const
{
    smiOID trapOid{};
    if (const int result = oid(kTrapOidIndex, trapOid); result != 0) return result;
    const std::span arcs(trapOid.ptr, trapOid.len);
    const CTrapDefArray& all = definitions();
    // An OID that no definition has is kept too, as null, so a repeated unknown trap is not
    // searched for again. The stamp is compared as well because the kept pointer belongs to the
    // definitions as they were at the last lookup.
    if (m_lastDefinitionsStamp != all.stamp() || !std::ranges::equal(arcs, m_lastTrapOid)) {
        QString text;
        oidText(kTrapOidIndex, text);
        m_lastDefinition = all.findByTrapOid(text);
        m_lastTrapOid.assign(arcs.begin(), arcs.end());
        m_lastDefinitionsStamp = all.stamp();
    }
    // A result of 0 with a null pointer means that the OID was read but nothing defines it, so a
    // caller has to test both. When the OID cannot be read, the argument is left untouched.
    found = m_lastDefinition;
    return 0;
}

void CTrapMsg::setResolver(std::unique_ptr<HostNameResolver> resolver)
{
    // Must not be null while ResolveFQDN is on: deviceName calls the resolver without a test.
    m_resolver = std::move(resolver);
}

int CTrapMsg::open(const snmp::SnmpTarget* target)
{
    // Closing precedes the check of the target, so even a call without one ends the previous
    // session.
    close();
    if (target == nullptr) return kNoTarget;
    m_target = *target;
    auto session = std::make_unique<snmp::SnmpSession>();
    if (const int result = session->open(m_target); result != snmp::kSnmpOk) return result;
    // From here on the session is kept even if the registration below fails: isOpen() is then true
    // and sessionHandle() still gives its handle.
    m_session = std::move(session);
    // The entity of our own address opens that address's transport, so listening
    // follows the target's address family.
    const snmp::SnmpEntityRef self(m_session->handle(), m_target.address);
    if (!self.made()) return snmp::SnmpSession::kRegisterFailed;
    if (m_session->registerTraps(1, self.get()) != snmp::kSnmpOk) return snmp::SnmpSession::kRegisterFailed;
    applyAcceptV2c();
    // The system's drops are counted per session, so the base for the difference in
    // countSystemDrops starts again.
    m_sessionDrops = 0;
    SnmpTrapListenerStatus status;
    m_receiveQueue =
        SnmpGetTrapListenerStatus(m_session->handle(), &status) == SNMPAPI_SUCCESS ? status.receiveBuffer : 0;
    return 0;
}

bool CTrapMsg::applyAcceptV2c()
{
    return m_session != nullptr && m_session->setAcceptV2c(m_config.AcceptV2c != 0);
}

void CTrapMsg::close()
{
    // Makes a repeated close harmless; open and the destructor both call it without asking whether
    // a session exists.
    if (m_session == nullptr) return;
    m_session->registerTraps(0);
    m_session.reset();
    m_receiveQueue = 0;
}

void CTrapMsg::resetBindings()
{
    // Most are NULL already: the array is larger than a typical trap.
    for (SnmpVarBind& binding : m_bindings) {
        if (binding.syntax() != SNMP_SYNTAX_NULL) binding.setNull();
    }
    // A call that ends before its bindings are counted leaves the full capacity here, so
    // bindingCount() tells how many arrived only after a result of 0.
    m_bindingCount = kCapacity;
    m_relayAddress.clear();
}

int CTrapMsg::receiveTrap()
{
    // Done before the session is tested, so that a closed receiver does not go on showing the
    // previous trap.
    resetBindings();
    if (m_session == nullptr) return kNothingReceived;
    std::size_t received = 0;
    snmp::SnmpNotificationSource from;
    int status = 0;
    int index = 0;
    const int result =
        m_session->receiveNotification(std::span(m_bindings).first(kCapacity), received, from, status, index);
    // Asked before the result is looked at, so drops are counted even when there was nothing to
    // read.
    countSystemDrops();
    if (result == kNothingReceived) {
        countLostDatagram(m_session->lastResult());
        return result;
    }
    ++m_counters.datagrams;
    // Sender, community and error status are taken before the result is tested, so they describe
    // this datagram even when it turns out unusable.
    keepLatin1(m_sourceAddress, from.address);
    keepLatin1(m_community, from.community);
    errorStatus = status;
    errorIndex = index;
    if (result != snmp::kSnmpOk) {
        ++m_counters.unusable;
        return result;
    }
    m_bindingCount = static_cast<int>(received);
    if (const int completed = completeNotification(); completed != 0) {
        ++m_counters.unusable;
        return completed;
    }
    takeForwardedAddress();
    return 0;
}

void CTrapMsg::takeForwardedAddress()
{
    static constexpr smiUINT32 kSnmpTrapAddress[] = {1, 3, 6, 1, 6, 3, 18, 1, 3, 0};
    const smiOID name{static_cast<smiUINT32>(std::size(kSnmpTrapAddress)), const_cast<smiUINT32*>(kSnmpTrapAddress)};
    m_relayAddress.clear();
    for (int i = 0; i < m_bindingCount; ++i) {
        // A binding with the right name but another type is passed over and the search goes on;
        // the first one that matches both decides.
        if (syntax(i) != SNMP_SYNTAX_IPADDR || !binding(i).name().equals(name)) continue;
        const smiOCTETS& agent = binding(i).value().value.string;
        // An address of any length but four octets is ignored: the sender stays the source and no
        // relay is recorded.
        if (agent.len != 4) return;
        // Saved before the next statement replaces the source with the agent's address.
        m_relayAddress = m_sourceAddress;
        m_sourceAddress =
            QStringLiteral("%1.%2.%3.%4").arg(agent.ptr[0]).arg(agent.ptr[1]).arg(agent.ptr[2]).arg(agent.ptr[3]);
        return;
    }
}

int CTrapMsg::completeNotification()
{
    const smiOID enterpriseName{static_cast<smiUINT32>(std::size(kSnmpTrapEnterprise)),
                                const_cast<smiUINT32*>(kSnmpTrapEnterprise)};
    // Only the last binding is examined: an enterprise further forward does not count, and another
    // is added at the end.
    if (m_bindingCount > 0 && binding(m_bindingCount - 1).name().equals(enterpriseName)) return 0;
    // A trap OID that is no OID leaves the trap unusable, as the event's fill tells.
    if (m_bindingCount <= kTrapOidIndex || syntax(kTrapOidIndex) != SNMP_SYNTAX_OID) return 0;
    // Twenty bindings without the enterprise leave no slot for it, so the trap is refused;
    // nineteen still fit, the enterprise taking index 19.
    if (m_bindingCount >= kCapacity) return snmp::kSnmpTooManyBindings;
    std::vector<smiUINT32> enterprise = enterpriseOf(binding(kTrapOidIndex).value().value.oid);
    snmp::SnmpVarBind& added = binding(m_bindingCount);
    if (!added.name().equals(enterpriseName)) added.setName(snmp::SnmpOid(enterpriseName));
    added.setOid(smiOID{static_cast<smiUINT32>(enterprise.size()), enterprise.data()});
    ++m_bindingCount;
    return 0;
}

void CTrapMsg::countLostDatagram(smiUINT32 engineResult)
{
    switch (engineResult) {
    case SNMPAPI_OUTPUT_TRUNCATED:  // refused by the engine: malformed, a version not taken
        ++m_counters.datagrams;
        ++m_counters.refused;
        break;
    case SNMPAPI_USM_REFUSED:  // SNMPv3 that its security refused
        ++m_counters.datagrams;
        ++m_counters.refusedBySecurity;
        ++m_counters.securityCauses[static_cast<std::size_t>(snmp::SnmpLastUsmRefusal())];
        break;
    case SNMPAPI_TL_PDU_TOO_BIG:  // longer than any message: read and dropped unseen
    case SNMPAPI_ALLOC_ERROR:     // no memory left to hold it
        ++m_counters.datagrams;
        ++m_counters.unusable;
        break;
    default:  // nothing was read
        break;
    }
}

QString securityCausesText(const ReceiverCounters& counters, bool everyCause)
{
    // The order matters: the index of a name is also the index into securityCauses, which
    // countLostDatagram fills by the value of the refusal.
    static constexpr std::array<const char*, snmp::kUsmRefusalCount> kCauseNames{
        "unknown user",      "unknown engine",     "wrong digest",
        "decryption failed", "not in time window", "unsupported security level"};
    QStringList parts;
    for (std::size_t i = 0; i < kCauseNames.size(); ++i) {
        if (everyCause || counters.securityCauses[i] != 0)
            parts.append(QStringLiteral("%1 %2").arg(QLatin1String(kCauseNames[i])).arg(counters.securityCauses[i]));
    }
    return parts.join(QLatin1String(", "));
}

void CTrapMsg::countSystemDrops()
{
    SnmpTrapListenerStatus status;
    if (SnmpGetTrapListenerStatus(m_session->handle(), &status) != SNMPAPI_SUCCESS) return;
    // The system reports a running total, so only the growth is added: 120 after a kept 100 adds
    // 20. A failed query changes neither number, and the next successful one catches up.
    m_counters.droppedBySystem += status.droppedBySystem - m_sessionDrops;
    m_sessionDrops = status.droppedBySystem;
}

int CTrapMsg::copyBindings(HSNMP_VBL vbl)
{
    return snmp::copyReceivedBindings(vbl, std::span(m_bindings).first(static_cast<std::size_t>(m_bindingCount)));
}

int CTrapMsg::decodeStoredMessage(HSNMP_SESSION session, const QString& address, const QByteArray& octets)
{
    resetBindings();
    m_sourceAddress = address;
    const smiOCTETS message{static_cast<smiUINT32>(octets.size()),
                            reinterpret_cast<smiBYTE*>(const_cast<char*>(octets.constData()))};
    snmp::SnmpVblRef vbl;
    smiINT type = 0;
    smiINT status = 0;
    smiINT index = 0;
    {
        // The context and the PDU live in this block only; the binding list is declared outside
        // because it is read after the block.
        snmp::SnmpContextRef context;
        snmp::SnmpPduRef pdu;
        const bool decoded =
            SnmpDecodeMsg(session, nullptr, nullptr, context.out(), pdu.out(), &message) != SNMPAPI_FAILURE;
        smiOCTETS community{};
        if (decoded && SnmpContextToStr(context.get(), &community) != SNMPAPI_FAILURE) {
            const QLatin1String text(reinterpret_cast<const char*>(community.ptr),
                                     static_cast<qsizetype>(community.len));
            // Traps repeat their community: the text is made again only when it changed.
            if (m_community != text) m_community = text;
            // The text has been copied into the string by now, so the octets the engine allocated
            // can be released.
            SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
        } else {
            // Replaces the previous message's community, which would otherwise appear to belong to
            // this one.
            m_community = QStringLiteral(" ");
        }
        // An undecodable message has no PDU to read: the same failure as an unreadable one.
        if (!decoded || SnmpGetPduData(pdu.get(), &type, nullptr, &status, &index, vbl.out()) == SNMPAPI_FAILURE) {
            return snmp::kSnmpPduDataError;
        }
    }
    // Tested before the PDU type, so a message with an error status reports that whatever its
    // type. Status 2 gives its own result; 6 or -1 gives kSnmpGenErr, while errorStatus keeps the
    // number as read.
    if (status != 0) {
        errorStatus = status;
        errorIndex = index;
        // Any other status is a general error: the octets' number must not pass for another
        // result of this call (a log reader stops at damage codes and skips the rest).
        return status >= 1 && status <= kLastV1ErrorStatus ? snmp::errorStatusResult(status) : snmp::kSnmpGenErr;
    }
    if (type != SNMP_PDU_TRAP && type != SNMP_PDU_INFORM) return snmp::kSnmpWrongPduType;
    const SNMPAPI_STATUS count = SnmpCountVbl(vbl.get());
    // Must precede the copy: copyBindings takes a span of m_bindingCount elements, which may not
    // exceed the array.
    if (count > static_cast<SNMPAPI_STATUS>(kCapacity)) return snmp::kSnmpTooManyBindings;
    m_bindingCount = static_cast<int>(count);
    if (const int result = copyBindings(vbl.get()); result != 0) return result;
    // No forwarded address is looked for here: the address passed in stays the source, and the
    // relay address stays empty.
    return completeNotification();
}

QString CTrapMsg::deviceName(const QString& address)
{
    CDeviceArray& devices = m_config.Devices;
    if (const int found = devices.FindByAddress(address); found >= 0) return devices[found].Name;
    if (m_config.ResolveFQDN == 0) return address;

    const QDateTime now = Clock::now();
    if (const auto failed = m_failedLookups.constFind(address); failed != m_failedLookups.constEnd()) {
        // With a failure at 10:00, a call at 10:30 finds 1800 seconds elapsed, under 3600, and
        // returns the address; at 11:00 the lookup is tried again.
        const qint64 elapsed = failed.value().secsTo(now);
        // A clock set back past the failure retries at once rather than after the difference.
        if (elapsed >= 0 && elapsed < std::chrono::seconds(kLookupRetryAfter).count()) return address;
        m_failedLookups.erase(failed);
    }
    const QString host = m_resolver->hostName(address);
    if (host.isEmpty()) {
        m_failedLookups.insert(address, now);
        return address;
    }
    // With the sender in the device list, later calls find it by address and need no lookup.
    devices.Add(CDevice(host, address, kAllPorts, kAllPorts, kAllPorts, 0));
    return host;
}

int CTrapMsg::buildArrival(CTrap& event)
{
    const QDateTime arrival = Clock::now();
    // For a forwarded notification the source is already the agent's address, so the event gets
    // the agent's name and not the relay's.
    const int result = event.fill(*this, arrival, deviceName(m_sourceAddress));
    // Called once after each receiveTrap that returned 0, this puts the datagram under exactly one
    // outcome, so refused, refusedBySecurity, unusable, undefined and built add up to datagrams.
    if (result == 0) {
        ++m_counters.built;
    } else if (result == kNoDefinition) {
        ++m_counters.undefined;
    } else {
        ++m_counters.unusable;
    }
    return result;
}

}  // namespace vexmon
