// The report engine: counts events by a report definition's key into rows, one
// amount per column label, and lays the result out as a table with "Totals"
// last. It runs over a window's cached events (the Report menu, view filter)
// or over event logs (the wizard and `vexmon report`, report filter).
//
//   CTrapReport report(config);
//   ReportTable table;
//   const ReportOutcome outcome = report.RunOnLogs(index, logs, reportFilter(config), source, table);
//   if (outcome == ReportOutcome::NoRows) ...2616...
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "definitions/reportdef.h"
#include "reports/report_table.h"
#include "snmp/snmpapi.h"

namespace vexmon {

class CConfig;
class CSnmpMsg;
class CTrap;
class CTrapDef;
class CTrapLog;
class CTrapMsg;

// Key positions besides data fields; position 1 counts.
inline constexpr qint32 kKeyEventName = -1;
inline constexpr qint32 kKeyDeviceName = -2;
inline constexpr qint32 kKeyDateTime = -3;
inline constexpr qint32 kCountPosition = 1;

struct ReportColumnSpec {
    QString label;
    qint32 position = kCountPosition;  // key positions above, 1 (count) or N + 1 for data field N
    QString third;                     // the key's modifier or the column's divisor
    qint64 divisor = 0;                // the divisor's value; 0: none
};

struct ReportEventLayout {
    const CTrapDef* definition = nullptr;
    QString trapOid;
    QString name;
    std::vector<ReportColumnSpec> specs;  // element 0 is the key
};

struct ReportRow {
    QString label;                // as first met
    std::vector<qint64> amounts;  // by column label index; empty while nothing was added
};

// Whether a run gave a report: NoRows ends in 2616; ReadFailed was already
// reported (2510) and is not followed by 2616.
enum class ReportOutcome { Built, NoRows, ReadFailed };

using ReportFilter = std::function<bool(const CTrap&)>;
ReportFilter viewFilter(const CConfig& config);
ReportFilter reportFilter(const CConfig& config);
// Every event that is not a note: `vexmon report --all-events`.
ReportFilter allEventsFilter();

// Told every 10 events read; false cancels, keeping what was counted.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    virtual bool eventsRead(int count) = 0;
};

// What decodes stored messages: the receiver's decoder and an engine session.
struct ReportDecoder {
    CTrapMsg& message;
    HSNMP_SESSION session = 0;
    ReportProgress* progress = nullptr;
};

class CTrapReport {
public:
    static constexpr int kProgressEvery = 10;

    explicit CTrapReport(const CConfig& config) : m_config(config) {}

    static ReportSpec ParseSpec(const QString& spec) { return parseReportSpec(spec); }

    // The definitions that take part, in definition order, each with its key and columns.
    void BuildLayout(const CReportDef& definition);
    // Counts one event of the layout's definitions; `message` holds its decoded trap.
    void CountEvent(const CTrap& event, const CSnmpMsg& message);
    // The counted rows as a table sorted by the key, then "Totals".
    void FillList(const CReportDef& definition, ReportTable& table) const;
    void ClearReport();

    // The cached events in cache order, notes skipped, each raw trap decoded
    // again. Never ReadFailed.
    ReportOutcome RunOnCache(int report, const std::deque<std::unique_ptr<CTrap>>& events, const ReportFilter& filter,
                             ReportDecoder& decoder, ReportTable& table);
    // Every event of every log in order. A log that fails part-way is reported
    // (2510) and drops the report.
    ReportOutcome RunOnLogs(int report, const std::vector<CTrapLog*>& logs, const ReportFilter& filter,
                            ReportDecoder& decoder, ReportTable& table);

    const std::vector<ReportEventLayout>& layout() const { return m_layout; }
    const std::vector<ReportRow>& rows() const { return m_rows; }
    const QStringList& columnLabels() const { return m_columnLabels; }

private:
    const ReportEventLayout* layoutOf(const CTrapDef* definition) const;
    QString rowLabel(const ReportEventLayout& layout, const CTrap& event, const CSnmpMsg& message) const;
    ReportRow& rowFor(const QString& label);
    int columnIndex(const QString& label);
    ReportOutcome finish(int report, ReportTable& table);

    const CConfig& m_config;
    std::vector<ReportEventLayout> m_layout;
    std::vector<ReportRow> m_rows;
    QHash<QString, std::size_t> m_rowIndex;  // label case-folded -> its row: rows ignore case
    QStringList m_columnLabels;
    // The last event's layout and row: events come in runs of one kind and device.
    const CTrapDef* m_lastDefinition = nullptr;
    const ReportEventLayout* m_lastLayout = nullptr;
    std::size_t m_lastRow = 0;
};

}  // namespace vexmon
