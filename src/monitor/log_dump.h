// `vexmon dump FILE...`: every record of event log files, notes included, as
// the headless monitor's tab-separated lines, in log order. Stored messages are
// decoded by the receiver's path, so a dumped event reads like a live one.
//
//   CConfig config;
//   if (!config.load()) return 1;
//   return dumpLogs(config, paths, stdout);
#pragma once

#include <QStringList>

#include <cstdio>

namespace vexmon {

class CConfig;

// 0 when every file was read to its end. A file that cannot be opened, or a
// damaged record or chain, is reported through the error box (standard error
// when headless) after the lines read so far; the next file follows and the
// result is 1. Records whose message no longer decodes are skipped, and their
// number is reported once per file.
int dumpLogs(CConfig& config, const QStringList& paths, std::FILE* out);

// `vexmon dump --salvage FILE...`: every intact record of each file, found block
// by block whatever its header says (log_salvage.h), printed as dump prints, in
// time order; standard error says how many were salvaged. The files are only
// read. 0 when every file could be read, else 1 after reporting why.
int salvageLogs(CConfig& config, const QStringList& paths, std::FILE* out);

// `vexmon dump --salvage FILE --into NEW`: the same records, octet for octet, into
// a new log NEW (never an existing file) instead of printing them. 0, or 1 after
// reporting why (NEW exists, or could not be written: then it is removed).
int salvageLogCopy(const QString& path, const QString& into);

}  // namespace vexmon
