// The storm guard ("Access"/"StormLimit"): more than the limit of traps in one
// second from one sender are counted but go no further, and what was held back
// is reported once a second while the storm lasts, and once more when it ends
// with what was held back since the last report. Each report becomes an event
// of the monitor's own: an SNMPv1 trap message that the monitor encodes itself,
// logged and read back like any received trap, so the log format, `vexmon dump`
// and reports need nothing new.
//
//   StormGuard guard;
//   guard.setLimit(100);
//   if (!guard.admit(receiver.sourceAddress(), receiver.community(), nowMs)) return;  // held back
//   ...once a second while guard.storming():
//   for (const StormReport& report : guard.takeReports(nowMs)) buildStormEvent(receiver, report, now, event);
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vexmon {

class CTrap;
class CTrapMsg;

// The storm trap: enterprise 1.3.6.1.4.1.32473.99, specific trap 1, so its trap
// OID is 1.3.6.1.4.1.32473.99.0.1. The project has no enterprise number of its
// own; 32473 is the one reserved for documentation (RFC 5612), under which the
// sample definitions already put the print servers' traps, and arc 99 keeps the
// monitor's own messages apart from those. Its bindings: the sender's address
// (OCTET STRING) and the number of traps held back (INTEGER).
inline constexpr char kStormTrapOid[] = "1.3.6.1.4.1.32473.99.0.1";
inline constexpr char kStormAddressOid[] = "1.3.6.1.4.1.32473.99.1.1.0";
inline constexpr char kStormSuppressedOid[] = "1.3.6.1.4.1.32473.99.1.2.0";

// The setting of the limit; 0, its default, turns the guard off.
inline constexpr char kStormLimitKey[] = "Access/StormLimit";

// What one sender's storm held back since its last report.
struct StormReport {
    QString address;
    QString community;  // of the traps held back, so the community filters treat the report as theirs
    std::uint64_t suppressed = 0;
};

class StormGuard {
public:
    // Senders watched at once; a full table takes the place of the sender not storming
    // that was seen longest ago.
    static constexpr std::size_t kSenders = 64;
    static constexpr qint64 kSecondMs = 1000;

    // Traps per second from one sender that pass; 0 (or less) turns the guard off.
    void setLimit(int limit);
    int limit() const { return m_limit; }
    bool enabled() const { return m_limit > 0; }

    // True when the trap may go on; false when it is over its sender's limit for the
    // second of nowMs (milliseconds since the epoch): it is counted for the next report.
    bool admit(const QString& address, const QString& community, qint64 nowMs);

    // The reports due at nowMs: every storming sender that held traps back since its
    // last report. A sender that held nothing back for a second has ended its storm.
    std::vector<StormReport> takeReports(qint64 nowMs);

    // A storm is going on: reports are still due.
    bool storming() const { return m_storming > 0; }
    // Every trap held back since the start.
    std::uint64_t suppressedTotal() const { return m_suppressedTotal; }

private:
    struct Sender {
        QString address;
        QString community;
        qint64 second = -1;  // the second that count is for
        int count = 0;       // traps passed in that second
        std::uint64_t held = 0;
        qint64 lastHeldMs = 0;
        bool storming = false;
    };
    // The sender's entry, taking a new one when it has none; null when every entry storms.
    Sender* find(const QString& address);

    std::array<Sender, kSenders> m_senders;
    std::size_t m_last = 0;  // the entry found last: a storm repeats its sender
    int m_limit = 0;
    int m_storming = 0;
    std::uint64_t m_suppressedTotal = 0;
};

// The SNMPv1 trap message of a report, community included, as it is logged.
QByteArray stormTrapMessage(const StormReport& report);

// Builds the report's event through the receiver's decoding of stored messages,
// as a logged event is built again: "Storm from ADDRESS: N traps suppressed"
// with the storm definition of trapdef.ini. The receiver's bindings are
// overwritten: call it between traps. Returns CTrap::fill's result (3163 when
// no definition has the storm trap OID) or the decoding's.
int buildStormEvent(CTrapMsg& receiver, const StormReport& report, const QDateTime& time, CTrap& event);

}  // namespace vexmon
