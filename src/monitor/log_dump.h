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

}  // namespace vexmon
