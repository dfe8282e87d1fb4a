// One event: a trap matched to its definition, or a note the program writes into
// the log itself. Everything but the time, device name, address and raw message
// is derived from the raw message, so a logged event is rebuilt through the same
// fill as a live one.
//
//   auto event = std::make_unique<CTrap>();
//   if (event->fill(receiver, Clock::now(), deviceName) == 0) pending.append(std::move(event));
//
//   CTrap note;
//   note.makeNote(NoteKind::StartLogging, Clock::now());
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>

#include "definitions/device_list.h"

namespace vexmon {

class CTrapDef;
class CTrapMsg;

enum class NoteKind : int { StartLogging = 0, StopLogging = 1, LogRolled = 2 };

// What an event is built for: a list shows its texts; a report counts it by its
// definition, device, time and bindings, which the filters also read (with the
// address, community and port), so its texts are not made.
enum class EventDetail { Shown, Counted };

// The port set of a trap that names no port (fewer than four bindings): every port.
inline constexpr PortSet kPortSetNoPort = 0x7FFFFFFFu;

class CTrap {
public:
    // Builds the event from the receiver's bindings after a receive or a decode of a
    // stored message. Without raw octets the engine's last received message is kept.
    // Returns 0, the getter's code when binding 1 is not an object identifier, or
    // kNoDefinition (3163) when no definition has its trap OID; the event is then
    // not usable. Counted leaves the date-time, description and severity texts empty.
    int fill(const CTrapMsg& msg, const QDateTime& time, const QString& deviceName,
             const QByteArray* rawOctets = nullptr, EventDetail detail = EventDetail::Shown);

    // A note of the program; a kind outside the three leaves the description empty.
    void makeNote(int kind, const QDateTime& time);
    void makeNote(NoteKind kind, const QDateTime& time) { makeNote(static_cast<int>(kind), time); }

    // Formats the date-time text again, for instance after the locale changed.
    void formatDateTime();

    // The date-time text of a time in the user's locale: short date and time with
    // seconds; a time of exactly midnight shows the date and " 12:00:00 AM".
    static QString dateTimeText(const QDateTime& time);

    // The arrival time; its milliseconds are also kept apart, as the log stores them.
    QDateTime timeStamp;
    qint32 milliseconds = -1;
    qint32 severity = 0;
    const CTrapDef* definition = nullptr;  // into the loaded definitions; null for notes
    QString community;
    qint32 note = 0;  // 1 for a note of the program
    QString dateTime;
    QString device;
    QString description;
    QString severityText;
    QString address;
    QString relayAddress;  // the relay that passed the notification on (snmpTrapAddress.0); empty: none
    PortSet portSet = 0;
    QByteArray rawMessage;  // the message as received, at most 1408 octets; empty for notes

private:
    void setTime(const QDateTime& time);
};

// Hints to the processor to load an event, then the texts it points to, a few
// events before they are used: events that waited for their batch, or for reuse,
// have left the caches. The texts can only be found once the event is loaded.
void prefetchEvent(const CTrap& event);
void prefetchEventTexts(const CTrap& event);
// How far ahead of its use an event, and then its texts, are asked for.
inline constexpr std::size_t kPrefetchEventsAhead = 8;
inline constexpr std::size_t kPrefetchTextsAhead = 4;

}  // namespace vexmon
