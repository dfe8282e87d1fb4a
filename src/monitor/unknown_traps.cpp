/*
 * Keeps a bounded history of traps in a vector that grows by appending until it holds kCapacity
 * entries and from then on overwrites the oldest one in place. m_next stays 0 while the vector
 * grows, so one index formula in at serves both phases. record fills an entry completely before it
 * emits recorded, and unknownTrapLine turns such an entry into one line of text.
 */
#include "monitor/unknown_traps.h"

#include <algorithm>

#include "events/trap.h"
#include "events/trap_msg.h"

namespace vexmon {

namespace {

// sysUpTime.0 and snmpTrapOID.0 come first, snmpTrapEnterprise.0 last.
constexpr int kTrapOidIndex = 1;
constexpr int kFirstOwnBinding = 2;

QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    }
    return text;
}

}  // namespace

UnknownTrapInbox::UnknownTrapInbox(QObject* parent) : QObject(parent)
{
    // Reserved in full, so that appending never reallocates the vector and moves the entries held.
    m_ring.reserve(static_cast<std::size_t>(kCapacity));
}

void UnknownTrapInbox::record(const CTrapMsg& trap, const QDateTime& time)
{
    std::size_t slot = static_cast<std::size_t>(m_next);
    if (m_size < kCapacity) {
        slot = m_ring.size();
        m_ring.emplace_back();
        ++m_size;
    } else {
        m_next = (m_next + 1) % kCapacity;
    }
    UnknownTrap& entry = m_ring[slot];
    entry.time = time;
    entry.address = trap.sourceAddress();
    entry.community = trap.community();
    entry.trapOid.clear();
    trap.oidText(kTrapOidIndex, entry.trapOid);
    // Two leading bindings and the closing one are not counted: 5 bindings give 5 - 2 - 1 = 2, and
    // fewer than three give 0 instead of a negative size.
    const int own = std::max(0, trap.count() - kFirstOwnBinding - 1);
    entry.bindings.resize(static_cast<std::size_t>(own));
    for (int i = 0; i < own; ++i) {
        UnknownBinding& binding = entry.bindings[static_cast<std::size_t>(i)];
        // A reused entry still holds the texts of the trap it replaces.
        binding.oid.clear();
        binding.value.clear();
        trap.nameText(kFirstOwnBinding + i, binding.oid);
        trap.valueText(kFirstOwnBinding + i, binding.value);
    }
    ++m_total;
    emit recorded(entry);
}

void UnknownTrapInbox::clear()
{
    m_ring.clear();
    // Must return to 0 with the ring, since at counts from it while the ring grows again.
    m_next = 0;
    m_size = 0;
    m_total = 0;
    emit cleared();
}

const UnknownTrap& UnknownTrapInbox::at(int index) const
{
    // Until the ring is full, entries are in arrival order from 0; after, the oldest is the next to be reused.
    return m_ring.at(static_cast<std::size_t>((m_next + index) % kCapacity));
}

QString unknownTrapLine(const UnknownTrap& trap)
{
    QString line = QStringLiteral("unknown trap\t") + oneLine(CTrap::dateTimeText(trap.time)) + u'\t' +
                   oneLine(trap.address) + u'\t' + oneLine(trap.community) + u'\t' + oneLine(trap.trapOid);
    for (const UnknownBinding& binding : trap.bindings) {
        line += u'\t' + oneLine(binding.oid) + QStringLiteral(" = ") + oneLine(binding.value);
    }
    return line;
}

}  // namespace vexmon
