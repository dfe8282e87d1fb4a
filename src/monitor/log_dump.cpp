/*
 * Turns event log files into printed lines, or copies their intact records into a new log. dumpLog
 * reads a log through CTrapLog, while salvageLog takes the records that a block scan finds; both
 * decode with CTrapMsg and print through EventLinePrinter. eachLog opens the one decode session
 * they share and combines their results. The copy needs no session, as it decodes nothing here.
 */
#include "monitor/log_dump.h"

#include <unistd.h>

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "eventlog/log_reader.h"
#include "eventlog/log_salvage.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "monitor/decode_session.h"
#include "monitor/headless.h"
#include "monitor/progress_line.h"
#include "snmp/snmpapi.h"

namespace vexmon {

namespace {

// 0, or 1 after reporting why the file could not be read to its end. Records
// skipped because their message no longer decodes are counted on standard error
// and leave the status 0: the file itself is sound.
void reportOpenFailure(int result, const QString& path)
{
    ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(result), ErrorCategory::FileSystem,
                 path, MB_OK | MB_ICONWARNING);
}

int dumpLog(CConfig& config, const QString& path, HSNMP_SESSION session, std::FILE* out)
{
    CTrapLog log;
    if (const int result = log.Open(path, true); result != 0) {
        reportOpenFailure(result, path);
        return 1;
    }
    CTrapMsg decoder(config);
    ProgressLine progress(stderr, ::isatty(STDERR_FILENO) != 0);
    int printed = 0;
    EventLinePrinter printer(out);
    const QString name = QFileInfo(path).fileName();
    // The callback owns the event and frees it after printing, so decoded events do not pile up in
    // memory over a long log.
    const LogReadResult read = readLogEvents(log, decoder, session, kWholeLog, [&](std::unique_ptr<CTrap> event) {
        printer.print(*event);
        ++printed;
        progress.show([&] { return QStringLiteral("vexmon: %1: %2 records").arg(name).arg(printed); });
        return true;
    });
    // Flushed before the report, so that on a shared terminal the lines read so far stand above
    // the message about a damaged record.
    std::fflush(out);
    progress.finish();
    // Runs after a full read too, because skipped records are reported although they leave the
    // status at 0.
    reportLogRead(read, path);
    return read.result == 0 ? 0 : 1;
}

int salvageLog(CConfig& config, const QString& path, HSNMP_SESSION session, std::FILE* out)
{
    CTrapMsg decoder(config);
    StoredRecordReader reader;
    EventLinePrinter printer(out);
    LogReadResult shown;
    // A record that does not decode is counted in shown and the callback still returns true. The
    // counts use LogReadResult so that reportLogRead can word them as it does for a plain dump.
    const LogSalvageResult salvaged = salvageLogRecords(path, [&](const char*, const logformat::RecordView& record) {
        CTrap event;
        if (reader.decode(record, event, decoder, session) != 0) {
            ++shown.skipped;
        } else {
            printer.print(event);
            ++shown.read;
        }
        return true;
    });
    std::fflush(out);
    if (salvaged.result != 0) {
        reportOpenFailure(salvaged.result, path);
        return 1;
    }
    std::fprintf(stderr, "vexmon: %s: salvaged %d records from %d blocks\n", path.toLocal8Bit().constData(),
                 salvaged.records, salvaged.blocks);
    reportLogRead(shown, path);
    return 0;
}

// Reads each log through `read` with one decode session for all; 1 when there is no session.
int eachLog(const QStringList& paths, CConfig& config, std::FILE* out,
            int (*read)(CConfig&, const QString&, HSNMP_SESSION, std::FILE*))
{
    const DecodeSession session;
    if (session.handle() == 0) {
        ShowErrorBox(kStrReadLogError, ErrorCategory::Program, SnmpGetLastError(0), ErrorCategory::Snmp, QString(),
                     MB_OK | MB_ICONWARNING);
        return 1;
    }
    int status = 0;
    // The OR keeps an earlier failure while the remaining files are still read: results 0, 1, 0
    // give 1.
    for (const QString& path : paths) status |= read(config, path, session.handle(), out);
    return status;
}

}  // namespace

int salvageLogs(CConfig& config, const QStringList& paths, std::FILE* out)
{
    return eachLog(paths, config, out, salvageLog);
}

int salvageLogCopy(const QString& path, const QString& into)
{
    const QByteArray intoName = into.toLocal8Bit();
    // Checked before any salvaging. It also refuses a target that is the source file itself, since
    // that exists.
    if (QFileInfo::exists(into)) {
        std::fprintf(stderr, "vexmon: %s exists; --into writes a new log file\n", intoName.constData());
        return 1;
    }
    const LogSalvageResult salvaged = salvageLogInto(path, into);
    if (salvaged.result != 0) return 1;
    std::fprintf(stderr, "vexmon: %s: salvaged %d records from %d blocks into %s\n", path.toLocal8Bit().constData(),
                 salvaged.records, salvaged.blocks, intoName.constData());
    return 0;
}

int dumpLogs(CConfig& config, const QStringList& paths, std::FILE* out)
{
    const int status = eachLog(paths, config, out, dumpLog);
    std::fflush(out);
    return status;
}

}  // namespace vexmon
