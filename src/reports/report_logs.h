// The event logs of a report over files and folders, opened read-only in the
// wizard's order: the listed files first, then each folder's "*.log" files in
// name order. A file reached twice, whatever the spelling of its path, is
// opened once.
//
//   ReportLogs logs;
//   if (!openReportLogs(config.ReportFiles, config.ReportDirs, logs)) return;   // the user gave up
//   report.RunOnLogs(index, logs.pointers(), filter, decoder, table);
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vexmon {

class CTrapLog;

struct ReportLogs {
    ReportLogs();
    ~ReportLogs();
    ReportLogs(ReportLogs&&) noexcept;
    ReportLogs& operator=(ReportLogs&&) noexcept;

    std::vector<CTrapLog*> pointers() const;

    std::vector<std::unique_ptr<CTrapLog>> logs;
    QStringList paths;    // as opened, in order
    QStringList missing;  // skipped without a question because they do not exist
};

// A file that cannot be opened asks 2509 (No gives up the report, Yes skips the
// file); a missing file is skipped without a question. A folder's file that
// was already opened from the file list asks 2625 (No gives up, Yes skips it);
// one reached again through another folder, or named twice in the file list,
// is skipped. False when the user gave up; nothing stays open then.
bool openReportLogs(const QStringList& files, const QStringList& dirs, ReportLogs& out);

}  // namespace vexmon
