#include "monitor/log_dump.h"

#include <unistd.h>

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "eventlog/log_reader.h"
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
int dumpLog(CConfig& config, const QString& path, HSNMP_SESSION session, std::FILE* out)
{
    CTrapLog log;
    if (const int result = log.Open(path, true); result != 0) {
        ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
        return 1;
    }
    CTrapMsg decoder(config);
    ProgressLine progress(stderr, ::isatty(STDERR_FILENO) != 0);
    int printed = 0;
    EventLinePrinter printer(out);
    const QString name = QFileInfo(path).fileName();
    const LogReadResult read = readLogEvents(log, decoder, session, kWholeLog, [&](std::unique_ptr<CTrap> event) {
        printer.print(*event);
        ++printed;
        progress.show([&] { return QStringLiteral("vexmon: %1: %2 records").arg(name).arg(printed); });
        return true;
    });
    std::fflush(out);
    progress.finish();
    reportLogRead(read, path);
    return read.result == 0 ? 0 : 1;
}

}  // namespace

int dumpLogs(CConfig& config, const QStringList& paths, std::FILE* out)
{
    const DecodeSession session;
    if (session.handle() == 0) {
        ShowErrorBox(kStrReadLogError, ErrorCategory::Program, SnmpGetLastError(0), ErrorCategory::Snmp, QString(),
                     MB_OK | MB_ICONWARNING);
        return 1;
    }
    int status = 0;
    for (const QString& path : paths) status |= dumpLog(config, path, session.handle(), out);
    std::fflush(out);
    return status;
}

}  // namespace vexmon
