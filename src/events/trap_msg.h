// The program's single trap receiver: it listens on the target's transport,
// receives one trap per arrival notification into its bindings and turns it into
// a CTrap. Stored messages of event logs are decoded into the same bindings, so a
// logged event is built exactly like a live one.
//
//   CTrapMsg receiver(config);
//   snmp::SnmpTarget target = receiverTarget(*store, config.Protocol, localAddress, &window);
//   if (receiver.open(&target) != 0) ...message 2101, run on without traps...
//   ...on each 0xA01 notification:
//   if (receiver.receiveTrap() == 0) {
//       auto event = std::make_unique<CTrap>();
//       if (receiver.buildArrival(*event) == 0) pending.append(std::move(event));
//   }
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "base/settings_store.h"
#include "events/host_name_resolver.h"
#include "events/snmp_msg.h"
#include "snmp/snmp_session.h"
#include "snmp/usm.h"

class QSettings;

namespace vexmon {

class CConfig;
class CDeviceArray;
class CTrap;
class CTrapDef;
class CTrapDefArray;
class CTrapEnumArray;

// Results of the receiver besides the session layer's.
inline constexpr int kNoDefinition = 3163;  // no definition has the trap's snmpTrapOID.0
inline constexpr int kNoTarget = 3329;      // open without a target
inline constexpr int kNothingReceived = snmp::SnmpSession::kNothingReceived;

// The receiver's community when the settings name none ("Access"/"ReceiverCommunity").
inline constexpr char kDefaultReceiverCommunity[] = "quibro";

// The receiver's target: this computer's IP address (protocol 0) or IPX address
// (protocol 1), the community of the settings as read and write community, and the
// window that receives the arrival notifications.
snmp::SnmpTarget receiverTarget(const QSettings& store, int protocol, const QString& localAddress,
                                snmp::SessionWindow* window);

// What became of the datagrams that arrived, so that loss is visible.
struct ReceiverCounters {
    std::uint64_t droppedBySystem = 0;    // dropped by the kernel before they could be read (its queue was full)
    std::uint64_t datagrams = 0;          // read from the socket
    std::uint64_t refused = 0;            // refused by the engine: malformed, SNMPv2c not accepted, another version
    std::uint64_t refusedBySecurity = 0;  // SNMPv3 refused by its security: the sum of securityCauses
    std::array<std::uint64_t, snmp::kUsmRefusalCount> securityCauses{};  // by snmp::UsmRefusal
    std::uint64_t unusable = 0;   // read but not a usable trap (oversize, too many bindings, not a trap PDU, ...)
    std::uint64_t undefined = 0;  // a trap without a definition
    std::uint64_t built = 0;      // built into an event
};

// The SNMPv3 refusals by cause, "unknown user 2, wrong digest 1": every cause, or
// only those that occurred.
QString securityCausesText(const ReceiverCounters& counters, bool everyCause);

class CTrapMsg : public CSnmpMsg {
public:
    // Bindings the receiver can take: the agent's own plus the three of the conversion.
    static constexpr int kCapacity = 20;
    // A failed reverse lookup is not tried again for this long.
    static constexpr std::chrono::hours kLookupRetryAfter{1};

    // The definitions, value labels, device list and ResolveFQDN preference come
    // from the settings object, which outlives the receiver.
    explicit CTrapMsg(CConfig& config);
    ~CTrapMsg() override;

    // Forgets any previous session, then opens one on the target and registers for
    // traps on the transport of the target's address, taking SNMPv2c as the
    // settings say. Returns 0, kNoTarget, kSnmpObjectError (3075), or 1 when the
    // registration failed (the port is held).
    int open(const snmp::SnmpTarget* target);
    // Takes the settings' AcceptV2c anew, for an open receiver; false when closed.
    bool applyAcceptV2c();
    void close();
    bool isOpen() const { return m_session != nullptr; }

    // Reads one trap (an SNMPv1 or SNMPv2c trap, an inform, which the session
    // acknowledges) into the bindings. 0: a trap is there; kNothingReceived: nothing
    // to read (or refused by the engine); otherwise a session code (3162 for more
    // than kCapacity bindings).
    int receiveTrap();

    // The stored-event path: decodes the octets on the given engine session (the
    // receiver's own, see sessionHandle) into the bindings. 0, kSnmpPduDataError,
    // kSnmpTooBig..kSnmpGenErr, kSnmpWrongPduType or kSnmpTooManyBindings.
    int decodeStoredMessage(HSNMP_SESSION session, const QString& address, const QByteArray& octets);

    // Builds the event of the trap just received: now as the arrival time, the
    // device name from the device list or a reverse lookup, the engine's last
    // message as the raw octets. Returns CTrap::fill's result.
    int buildArrival(CTrap& event);

    // The sender's name: the device list's, else (with ResolveFQDN) the host name,
    // which also adds the sender to the device list, else the address text.
    QString deviceName(const QString& address);

    void setResolver(std::unique_ptr<HostNameResolver> resolver);

    HSNMP_SESSION sessionHandle() const { return m_session ? m_session->handle() : 0; }
    const QString& sourceAddress() const { return m_sourceAddress; }
    const QString& community() const { return m_community; }
    // The relay's address when the notification named its agent in snmpTrapAddress.0
    // (then sourceAddress is the agent's); empty otherwise.
    const QString& relayAddress() const { return m_relayAddress; }
    int bindingCount() const { return m_bindingCount; }
    int count() const override { return m_bindingCount; }
    const ReceiverCounters& counters() const { return m_counters; }
    // Octets of queue the system granted the UDP trap socket; 0 when there is none.
    int receiveQueue() const { return m_receiveQueue; }

    const CTrapDefArray& definitions() const;
    const CTrapEnumArray& enumerations() const;
    // The definition of the trap OID in binding kTrapOidIndex, or null when none
    // has it: 0, or oid()'s code when that binding holds no OID. A sender repeats
    // its traps, so the last trap OID's answer is kept while the definitions stay.
    int findDefinition(const CTrapDef*& found) const;

private:
    void resetBindings();
    // Counts a datagram the engine read but could not hand over as a message.
    void countLostDatagram(smiUINT32 engineResult);
    // Adds what the kernel dropped since the last look.
    void countSystemDrops();
    int copyBindings(HSNMP_VBL vbl);
    // Ends an SNMPv2 notification's bindings with snmpTrapEnterprise.0 when they
    // lack it (an SNMPv2c trap or inform), so that they have the form of a
    // converted v1 trap, which the definitions' texts count on. 0, or
    // kSnmpTooManyBindings when no binding is left for it.
    int completeNotification();
    // A notification passed on by a relay or proxy names its agent in
    // snmpTrapAddress.0: the agent becomes the source, the relay is kept.
    void takeForwardedAddress();

    CConfig& m_config;
    std::unique_ptr<snmp::SnmpSession> m_session;
    snmp::SnmpTarget m_target;
    QString m_sourceAddress;
    QString m_community;
    QString m_relayAddress;
    int m_bindingCount = kCapacity;
    std::unique_ptr<HostNameResolver> m_resolver;
    QHash<QString, QDateTime> m_failedLookups;  // address -> local time of the failed lookup
    ReceiverCounters m_counters;
    std::uint64_t m_sessionDrops = 0;  // of the counter, those the current session reported
    int m_receiveQueue = 0;
    // The last trap OID looked up, its definition and the definitions' stamp then (0: none).
    mutable std::vector<smiUINT32> m_lastTrapOid;
    mutable const CTrapDef* m_lastDefinition = nullptr;
    mutable std::uint64_t m_lastDefinitionsStamp = 0;
};

}  // namespace vexmon
