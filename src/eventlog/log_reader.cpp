/*
 * Pulls records from a log one at a time, makes each an event and moves it to the caller's sink,
 * keeping a tally that the second function turns into message boxes. ReadEvent advances the
 * position before it decodes the message, so an undecodable record is passed simply by going round
 * the loop again.
 */
#include "eventlog/log_reader.h"

#include "base/error_box.h"
#include "base/string_table.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"

namespace vexmon {

LogReadResult readLogEvents(CTrapLog& log, CTrapMsg& decoder, HSNMP_SESSION session, int records,
                            const LogEventSink& take, EventDetail detail)
{
    LogReadResult read;
    LogPosition position = log.GetFirstPosition();
    // The limit counts records walked, skipped ones included: with a limit of 5 and two
    // undecodable records, the sink gets three events.
    for (int walked = 0; !position.isEnd() && (records == kWholeLog || walked < records); ++walked) {
        auto event = std::make_unique<CTrap>();
        if (const int result = log.ReadEvent(position, *event, decoder, session, detail); result != 0) {
            if (isLogDamage(result)) {
                read.result = result;
                break;
            }
            ++read.skipped;
            continue;
        }
        ++read.read;
        // The event is already counted, so one at which the sink stops is included in read.
        if (!take(std::move(event))) break;
    }
    // A wrong back link was read past: every record is there, the chain is not sound.
    if (position.isEnd() && position.linkMended && read.result == 0) read.result = kLogDecodeError;
    return read;
}

void reportLogRead(const LogReadResult& read, const QString& path)
{
    if (read.result != 0) {
        ShowErrorBox(kStrReadLogError, ErrorCategory::Program, static_cast<unsigned>(read.result),
                     ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
    }
    if (read.skipped > 0) {
        const QString text = loadString(kStrLogEventsSkipped)
                                 .replace(QLatin1String("%d"), QString::number(read.skipped))
                                 .replace(QLatin1String("%s"), path);
        ShowMessageText(text, MB_OK | MB_ICONWARNING);
    }
}

}  // namespace vexmon
