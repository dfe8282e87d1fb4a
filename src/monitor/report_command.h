// `vexmon report [--format tab|comma] [--all-events] NAME PATH...`: the report
// NAME of rptdef.ini over event log files and folders, in the report wizard's
// order and through the same engine, printed as Save As writes it.
//
//   CConfig config;
//   if (!config.load()) return 1;
//   return runReport(config, {name, paths, ReportTextForm::Tab, false}, stdout);
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

#include "reports/report_table.h"

namespace vexmon {

class CConfig;

struct ReportCommand {
    QString name;       // the report's section name, compared without regard to case
    QStringList paths;  // log files and folders
    ReportTextForm form = ReportTextForm::Tab;
    bool allEvents = false;  // every event but notes, rather than the report filter
};

inline constexpr int kReportPrinted = 0;
inline constexpr int kReportFailed = 1;
inline constexpr int kReportNoEvents = 2;

// The index of the report named so, or -1.
int findReport(const CConfig& config, const QString& name);

// kReportPrinted; kReportNoEvents after the text of 2616 on standard error; or
// kReportFailed (unknown report, a log that failed part-way, no engine). Files
// are split from folders by what they are on disk; files come first, in the
// order given, then each folder's "*.log" files by name. Questions get the
// headless answers: a file that cannot be read is named on standard error and
// skipped. Progress goes to standard error when it is a terminal.
int runReport(CConfig& config, const ReportCommand& command, std::FILE* out);

}  // namespace vexmon
