// The unknown-trap inbox: the last traps that no definition matched, kept in
// memory so that a new device's traps can be seen and given a definition
// rather than vanish. A ring of entries that are reused: recording a trap
// copies its texts into the oldest entry, whose binding list keeps its room.
//
//   UnknownTrapInbox inbox;
//   if (receiver.buildArrival(event) == kNoDefinition) inbox.record(receiver, Clock::now());
//   for (int i = 0; i < inbox.size(); ++i) show(inbox.at(i));   // oldest first
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace vexmon {

class CTrapMsg;

// The setting that has the headless monitor print each unknown trap to standard
// error (1) or not (0, the default).
inline constexpr char kPrintUnknownTrapsKey[] = "Preferences/PrintUnknownTraps";

struct UnknownBinding {
    QString oid;    // the binding's name, dotted decimal
    QString value;  // the display text of its value
};

struct UnknownTrap {
    QDateTime time;
    QString address;
    QString community;
    QString trapOid;
    // The agent's own bindings, in the order a display template numbers them (%1 first).
    std::vector<UnknownBinding> bindings;
};

class UnknownTrapInbox : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 1000;

    explicit UnknownTrapInbox(QObject* parent = nullptr);

    // Copies the trap the receiver holds; once kCapacity are held the oldest gives way.
    void record(const CTrapMsg& trap, const QDateTime& time);
    void clear();

    int size() const { return m_size; }
    // 0 is the oldest held, size() - 1 the newest.
    const UnknownTrap& at(int index) const;
    // Every trap recorded since the start or the last clear, those given way included.
    std::uint64_t total() const { return m_total; }

signals:
    // The newest entry; valid until the next record.
    void recorded(const vexmon::UnknownTrap& trap);
    void cleared();

private:
    std::vector<UnknownTrap> m_ring;  // grows to kCapacity, then entries are reused
    int m_next = 0;                   // the entry the next trap goes into once the ring is full
    int m_size = 0;
    std::uint64_t m_total = 0;
};

// One line for a log or a terminal: "unknown trap", date and time, address,
// community, trap OID, then each binding as "OID = value", tab-separated; tabs
// and line breaks inside a text become spaces.
QString unknownTrapLine(const UnknownTrap& trap);

}  // namespace vexmon
