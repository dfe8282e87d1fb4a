// The one walk that loads a log's events: the windows (through CAlertDoc), the
// start-up load of the active log and `vexmon dump` all read through it, so a
// log reads the same everywhere. A record whose message no longer decodes (its
// definition left trapdef.ini, its octets are no trap) is skipped and counted;
// damage (a record or chain that fails its checks, a file failure) ends the walk
// after the events read so far.
//
//   CTrapMsg decoder(config);
//   const LogReadResult read = readLogEvents(log, decoder, session, kWholeLog,
//                                            [&](std::unique_ptr<CTrap> event) { ...; return true; });
//   reportLogRead(read, log.GetFilePath());
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "events/trap.h"
#include "snmp/snmpapi.h"

namespace vexmon {

class CTrapLog;
class CTrapMsg;

struct LogReadResult {
    int result = 0;   // 0 at the log's end (or a stop); else the damage that ended the walk
    int read = 0;     // events handed on
    int skipped = 0;  // records whose message no longer decodes
};

// Takes one event; false stops the walk there (a cancel), with result 0.
using LogEventSink = std::function<bool(std::unique_ptr<CTrap>)>;

inline constexpr int kWholeLog = -1;

// Walks the log from its first record, at most `records` records (kWholeLog: to
// its end), decoding stored messages on the session. While `take` runs, the
// decoder holds the event's bindings.
LogReadResult readLogEvents(CTrapLog& log, CTrapMsg& decoder, HSNMP_SESSION session, int records,
                            const LogEventSink& take, EventDetail detail = EventDetail::Shown);

// Shows what ended or thinned a walk, once each: the damage (2510 with its
// cause) and the number of records skipped (2513).
void reportLogRead(const LogReadResult& read, const QString& path);

}  // namespace vexmon
