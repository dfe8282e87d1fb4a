/*
 * Runs one report definition over event logs and prints the resulting table. runReport turns the
 * name into an index and the paths into opened logs, then hands both to CTrapReport together with
 * a decoder made of the message, the session's handle and the progress line. The engine's outcome
 * decides what is printed and which exit value is returned.
 */
#include "monitor/report_command.h"

#include <unistd.h>

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "events/trap_msg.h"
#include "monitor/decode_session.h"
#include "monitor/progress_line.h"
#include "reports/report_logs.h"
#include "reports/trap_report.h"

namespace vexmon {

namespace {

class ProgressOnTerminal : public ReportProgress {
public:
    ProgressOnTerminal() : m_line(stderr, ::isatty(STDERR_FILENO) != 0) {}
    bool eventsRead(int count) override
    {
        m_line.show([count] { return QStringLiteral("vexmon: report: %1 events").arg(count); });
        return true;
    }
    void finish() { m_line.finish(); }

private:
    ProgressLine m_line;
};

}  // namespace

// When two names differ only in case, the first in ReportDefs wins.
int findReport(const CConfig& config, const QString& name)
{
    for (int i = 0; i < config.ReportDefs.size(); ++i) {
        if (config.ReportDefs.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int runReport(CConfig& config, const ReportCommand& command, std::FILE* out)
{
    const int report = findReport(config, command.name);
    if (report < 0) {
        std::fprintf(stderr, "vexmon: rptdef.ini has no report named '%s'\n", command.name.toLocal8Bit().constData());
        return kReportFailed;
    }
    QStringList files;
    QStringList dirs;
    // A path that does not exist is no folder either, so it lands in files and can be named as
    // missing after openReportLogs.
    for (const QString& path : command.paths) (QFileInfo(path).isDir() ? dirs : files).append(path);

    const DecodeSession session;
    if (session.handle() == 0) {
        ShowErrorBox(kStrReadLogError, ErrorCategory::Program, SnmpGetLastError(0), ErrorCategory::Snmp, QString(),
                     MB_OK | MB_ICONWARNING);
        return kReportFailed;
    }
    ReportLogs logs;
    const bool opened = openReportLogs(files, dirs, logs);
    // Missing files are named before the result is tested, so the user also learns of them when no
    // report follows.
    for (const QString& missing : logs.missing) {
        std::fprintf(stderr, "vexmon: %s: the file does not exist\n", missing.toLocal8Bit().constData());
    }
    if (!opened) return kReportFailed;

    CTrapMsg message(config);
    ProgressOnTerminal progress;
    ReportDecoder decoder{message, session.handle(), &progress};
    CTrapReport engine(config);
    ReportTable table;
    const ReportFilter filter = command.allEvents ? allEventsFilter() : reportFilter(config);
    const ReportOutcome outcome = engine.RunOnLogs(report, logs.pointers(), filter, decoder, table);
    // The table and the progress line may share one terminal: without the erasing here, the first
    // row would be written behind the progress text.
    progress.finish();
    switch (outcome) {
    case ReportOutcome::Built: {
        const QByteArray text = reportText(table, command.form);
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out);
        std::fflush(out);
        return kReportPrinted;
    }
    case ReportOutcome::NoRows:
        ShowMessageText(loadString(kStrNoEventsMatched), MB_OK | MB_ICONINFORMATION);
        return kReportNoEvents;
    case ReportOutcome::ReadFailed: break;
    }
    return kReportFailed;
}

}  // namespace vexmon
