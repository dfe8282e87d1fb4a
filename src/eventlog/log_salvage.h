// Salvage of a log whose file header cannot be trusted (or that a walk cannot
// get through): every block is found at its place in the file and its records
// are read from its own data area, whatever the file header and the chain say.
// The blocks are handed on in the time order of their first records, each
// block's records in the order they were written. The file is only read.
//
//   const LogSalvageResult salvaged = salvageLogRecords(path, [&](const char* bytes, const logformat::RecordView&
//   record) {
//       ...print or copy the record...; return true;
//   });
//
// A block's records end at its end-of-block marker or at the first octets that
// are no whole record. A block whose own header names no successor may be the
// newest, taken anew over an earlier use: records behind its newest one may be
// left from that use, so a record more than a second older than one before it
// ends the block there (a note is stored to the second, so one may lie up to a
// second behind the event before it).
#pragma once

#include <QString>

#include <functional>

#include "eventlog/log_format.h"

namespace vexmon {

struct LogSalvageResult {
    int result = 0;   // 0, or the file's failure that ended the salvage
    int records = 0;  // records handed on
    int blocks = 0;   // blocks that held any
};

// Takes one record: its octets (record.length of them) and their fields; false stops the salvage.
using SalvageSink = std::function<bool(const char* bytes, const logformat::RecordView& record)>;

LogSalvageResult salvageLogRecords(const QString& path, const SalvageSink& take);

// Writes the intact records of the log at path, in the same order, into a new log at
// into, which the caller has made sure does not exist. A failure (the damaged file's
// cause, or the copy's write) is reported in a message box and leaves no copy; the
// damaged file is only read. result is 0 when the copy is whole.
LogSalvageResult salvageLogInto(const QString& path, const QString& into);

// The first of NAME-salvaged.log, NAME-salvaged-2.log, ... beside the log NAME.log
// that does not exist.
QString salvagedLogPath(const QString& path);

// After the log at path failed to open: when the log's own structure is what failed
// (no magic, a version of another kind, a chain or record that fails its checks),
// asks whether to salvage its records into a new log beside it (2696), does so, and
// tells how many were found (2697; 2698 and no log when there were none). The new
// log's path; empty when there was nothing to offer, the user declined, or the
// salvage failed (then reported).
QString offerLogSalvage(const QString& path);

}  // namespace vexmon
