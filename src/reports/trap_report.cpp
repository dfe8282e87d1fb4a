/*
 * Builds a report table by counting stored events in three stages. BuildLayout works out, for each
 * trap definition the report covers, where the row key and the columns come from; CountEvent adds
 * each accepted event to the sums in m_rows; FillList turns the sums into a table with a totals
 * row. RunOnCache and RunOnLogs differ in where the events come from, and both end in finish
 * unless reading a log fails. Rows and column labels are cleared before and after a run, because
 * their indexes hold only within one.
 */
#include "reports/trap_report.h"

#include <QLocale>

#include <algorithm>

#include "config/config.h"
#include "definitions/trapdef.h"
#include "eventlog/log_reader.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "filters/event_filter.h"

namespace vexmon {

namespace {

const QLatin1String kEventNameKey("<EventName>");
const QLatin1String kDeviceNameKey("<DeviceName>");
const QLatin1String kDateTimeKey("<DateTime>");
const QLatin1String kEventCountColumn("<EventCount>");
const QLatin1String kHourModifier("HOUR");
const QLatin1String kDayModifier("DAY");
const QLatin1String kTotalsLabel("Totals");

// Binding index of data field N; the first data field follows sysUpTime.0 and snmpTrapOID.0.
constexpr qint32 kFieldPositionOffset = 1;
// Data field 1 lies at 1 + 1 = 2, the first position that carriesField accepts.
constexpr qint32 kFirstFieldPosition = 2;

// A divisor as the C library reads a decimal integer: leading blanks, a sign,
// the leading digits; anything else reads as 0, no division.
qint64 divisorOf(const QString& third)
{
    const QString text = third.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    qint64 value = 0;
    constexpr qint64 kLimit = qint64{1} << 32;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Capped after each digit, so the product stays below 2^36 and cannot overflow however
        // long the text is. "-60s" gives 60 here and -60 on return.
        value = std::min(value * 10 + (text[at].unicode() - u'0'), kLimit);
    }
    return negative ? -value : value;
}

// The third part is kept as text and as a number, because a key reads it as HOUR or DAY and a
// column as its divisor.
ReportColumnSpec specOf(const ReportSpec& parsed, qint32 position)
{
    return {parsed.label, position, parsed.extra, divisorOf(parsed.extra)};
}

bool isSpecialKey(const QString& name)
{
    return name == kEventNameKey || name == kDeviceNameKey || name == kDateTimeKey;
}

bool hasField(const CTrapDef& definition, const QString& name)
{
    // The map leads from field number to name, so a name has to be searched for among the values.
    for (auto it = definition.fieldNames.cbegin(); it != definition.fieldNames.cend(); ++it) {
        if (it.value() == name) return true;
    }
    return false;
}

bool columnApplies(const CTrapDef& definition, const QString& column)
{
    return column == kEventCountColumn || column == definition.name || hasField(definition, column);
}

// A data field that the trap carries: after the two standard bindings and
// before the closing snmpTrapEnterprise.0.
bool carriesField(const CSnmpMsg& message, qint32 position)
{
    // With 5 bindings, positions 2 and 3 are data fields and 4 is the closing one.
    return position >= kFirstFieldPosition && position < message.count() - 1;
}

// The field's number: INTEGER as signed, the unsigned syntaxes as unsigned;
// any other syntax, or a field the trap does not carry, gives nothing.
bool fieldAmount(const CSnmpMsg& message, qint32 position, qint64& amount)
{
    // amount is written only when the result is true; the caller must not use it otherwise.
    if (!carriesField(message, position)) return false;
    switch (message.syntax(position)) {
    case SNMP_SYNTAX_INT: {
        qint32 number = 0;
        if (message.integer(position, number) != 0) return false;
        amount = number;
        return true;
    }
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: {
        quint32 number = 0;
        if (message.unsignedNumber(position, number) != 0) return false;
        amount = number;
        return true;
    }
    default: return false;
    }
}

// The date-time row label of an event: its hour, its day or its list text.
QString dateTimeLabel(const QDateTime& time, const QString& modifier)
{
    if (modifier == kHourModifier) {
        // Minutes and seconds are dropped, so events at 14:37:05 and 14:02:10 get the same label
        // and share a row.
        return CTrap::dateTimeText(QDateTime(time.date(), QTime(time.time().hour(), 0)));
    }
    if (modifier == kDayModifier) {
        // Kept for each thread, so that a run of events of one day formats the date once.
        thread_local QDate lastDay;
        thread_local QString lastText;
        if (time.date() != lastDay) {
            lastDay = time.date();
            lastText = QLocale().toString(lastDay, QLocale::ShortFormat);
        }
        return lastText;
    }
    return CTrap::dateTimeText(time);
}

}  // namespace

// The returned function refers to the configuration and does not copy it, so the configuration
// must outlive the function. The same holds for reportFilter.
ReportFilter viewFilter(const CConfig& config)
{
    return [&config](const CTrap& event) { return PassesViewFilter(config, event); };
}

ReportFilter reportFilter(const CConfig& config)
{
    return [&config](const CTrap& event) { return PassesReportFilter(config, event); };
}

ReportFilter allEventsFilter()
{
    // Both run functions make this test themselves, so this filter leaves out nothing more.
    return [](const CTrap& event) { return event.note == 0; };
}

void CTrapReport::BuildLayout(const CReportDef& definition)
{
    m_layout.clear();
    // The remembered layout points into m_layout, which has just been emptied, so it must be
    // forgotten too.
    m_lastDefinition = nullptr;
    m_lastLayout = nullptr;
    const ReportSpec key = ParseSpec(definition.key);
    std::vector<ReportSpec> columns;
    for (const QString& column : definition.columns) columns.push_back(ParseSpec(column));

    const CTrapDefArray& definitions = m_config.TrapDefs;
    for (int i = 0; i < definitions.size(); ++i) {
        const CTrapDef& trapDef = definitions.at(i);
        // An empty event list stands for all definitions.
        if (!definition.events.isEmpty() && !definition.events.contains(trapDef.name, Qt::CaseSensitive)) continue;
        qint32 keyPosition = 0;
        // A special key can be had from any event, so a definition is taken only if some column
        // applies to it. With a data field as key, having that field is enough, even if no column
        // applies.
        if (isSpecialKey(key.name)) {
            const bool applies = std::any_of(columns.begin(), columns.end(), [&](const ReportSpec& column) {
                return columnApplies(trapDef, column.name);
            });
            if (!applies) continue;
            keyPosition = key.name == kEventNameKey    ? kKeyEventName
                          : key.name == kDeviceNameKey ? kKeyDeviceName
                                                       : kKeyDateTime;
        } else {
            const int field = trapDef.fieldNumber(key.name);
            if (field < 0) continue;
            keyPosition = field + kFieldPositionOffset;
        }

        // The key is always spec 0 and the columns follow it; rowLabel and CountEvent rely on this
        // order.
        ReportEventLayout layout{&trapDef, trapDef.trapOid, trapDef.name, {specOf(key, keyPosition)}};
        for (const ReportSpec& column : columns) {
            if (column.name == kEventCountColumn || column.name == trapDef.name) {
                layout.specs.push_back(specOf(column, kCountPosition));
                continue;
            }
            // If several fields bear the name, each gets a spec. They share one label, so
            // CountEvent adds them into the same column.
            for (auto it = trapDef.fieldNames.cbegin(); it != trapDef.fieldNames.cend(); ++it) {
                if (it.value() == column.name) layout.specs.push_back(specOf(column, it.key() + kFieldPositionOffset));
            }
        }
        m_layout.push_back(std::move(layout));
    }
}

const ReportEventLayout* CTrapReport::layoutOf(const CTrapDef* definition) const
{
    // Also answers for a definition known to have no layout, so a run of such events is not
    // searched for again. CountEvent stores the result, as this method is const.
    if (definition == m_lastDefinition) return m_lastLayout;
    const ReportEventLayout* found = nullptr;
    for (const ReportEventLayout& layout : m_layout) {
        // Compared by trap OID and not by address, so definitions with the same OID share the
        // first layout found.
        if (layout.trapOid == definition->trapOid) {
            found = &layout;
            break;
        }
    }
    return found;
}

QString CTrapReport::rowLabel(const ReportEventLayout& layout, const CTrap& event, const CSnmpMsg& message) const
{
    const ReportColumnSpec& key = layout.specs.front();
    switch (key.position) {
    case kKeyEventName: return layout.name;
    case kKeyDeviceName: return event.device;
    case kKeyDateTime: return dateTimeLabel(event.timeStamp, key.third);
    default: break;
    }
    QString text;
    // Events without a readable key field get an empty label and so fall into one common row.
    if (!carriesField(message, key.position) || message.valueText(key.position, text) != 0) return {};
    return text;
}

ReportRow& CTrapReport::rowFor(const QString& label)
{
    // The row used last is tried first by its exact text, and the size test covers the start, when
    // there are no rows. Otherwise the label is looked up without regard to case: "Router" and
    // "ROUTER" share a row, which keeps the spelling met first.
    if (m_lastRow < m_rows.size() && m_rows[m_lastRow].label == label) return m_rows[m_lastRow];
    const QString folded = label.toCaseFolded();
    if (const auto found = m_rowIndex.constFind(folded); found != m_rowIndex.cend()) {
        m_lastRow = *found;
        return m_rows[m_lastRow];
    }
    // The size before the row is added is the index it will have.
    m_lastRow = m_rows.size();
    m_rowIndex.insert(folded, m_lastRow);
    m_rows.push_back({label, {}});
    return m_rows.back();
}

// Labels are numbered in the order events first need them, not in the order of the report's column
// lines. FillList translates between the two.
int CTrapReport::columnIndex(const QString& label)
{
    const qsizetype found = m_columnLabels.indexOf(label);
    if (found >= 0) return static_cast<int>(found);
    m_columnLabels.append(label);
    return static_cast<int>(m_columnLabels.size() - 1);
}

void CTrapReport::CountEvent(const CTrap& event, const CSnmpMsg& message)
{
    if (event.definition == nullptr) return;
    const ReportEventLayout* layout = layoutOf(event.definition);
    m_lastDefinition = event.definition;
    m_lastLayout = layout;
    if (layout == nullptr) return;

    // The row is made before any amount is known. If no column gives one, its amounts stay empty
    // and FillList leaves it out.
    ReportRow& row = rowFor(rowLabel(*layout, event, message));
    for (std::size_t i = 1; i < layout->specs.size(); ++i) {
        const ReportColumnSpec& spec = layout->specs[i];
        qint64 amount = 1;
        if (spec.position != kCountPosition) {
            // A field that is absent or not a number is passed over before columnIndex, so it does
            // not create a column.
            if (!fieldAmount(message, spec.position, amount)) continue;
            // Each event is divided on its own and its fraction dropped: with divisor 1000,
            // amounts of 1500 and 1700 add 1 + 1 = 2.
            if (spec.divisor != 0) amount /= spec.divisor;
        }
        const auto column = static_cast<std::size_t>(columnIndex(spec.label));
        // A row grows only as far as the columns it uses; FillList reads the rest as 0.
        if (row.amounts.size() <= column) row.amounts.resize(column + 1, 0);
        row.amounts[column] += amount;
    }
}

void CTrapReport::FillList(const CReportDef& definition, ReportTable& table) const
{
    table.clear();
    const ReportSpec key = ParseSpec(definition.key);
    table.columns.push_back(
        {key.label, false, key.name == kDateTimeKey ? ReportSortType::DateTime : ReportSortType::Text});

    // The list column that shows each column label: the last "column" line with that label.
    std::vector<int> shownIn(static_cast<std::size_t>(m_columnLabels.size()), -1);
    for (const QString& column : definition.columns) {
        const qsizetype label = m_columnLabels.indexOf(ParseSpec(column).label);
        // No event gave this column an amount, so it is not shown.
        if (label < 0) continue;
        shownIn[static_cast<std::size_t>(label)] = static_cast<int>(table.columns.size());
        table.columns.push_back({ParseSpec(column).label, true, ReportSortType::Number});
    }

    std::vector<qint64> totals(table.columns.size(), 0);
    const auto cellsOf = [&](const QString& first, const std::vector<qint64>& values) {
        QStringList cells(static_cast<qsizetype>(table.columns.size()));
        cells[0] = first;
        // Values are ordered by label index, cells by list column. If shownIn[0] is 2, values[0]
        // goes into cells[2].
        for (std::size_t label = 0; label < shownIn.size(); ++label) {
            if (shownIn[label] < 0) continue;
            const qint64 value = label < values.size() ? values[label] : 0;
            cells[shownIn[label]] = QString::number(value);
        }
        return cells;
    };
    std::vector<qint64> columnTotals(static_cast<std::size_t>(m_columnLabels.size()), 0);
    for (const ReportRow& row : m_rows) {
        if (row.amounts.empty()) continue;
        table.rows.push_back(cellsOf(row.label, row.amounts));
        for (std::size_t i = 0; i < row.amounts.size(); ++i) columnTotals[i] += row.amounts[i];
    }
    table.rows.push_back({});  // a place for the totals, which sorting leaves last
    sortReportRows(table, 0, false);
    // Written after the sort, so the label and sums take no part in it.
    table.rows.back() = cellsOf(kTotalsLabel, columnTotals);
}

// The layout and its remembered entry are left alone, as BuildLayout resets those.
void CTrapReport::ClearReport()
{
    m_rows.clear();
    m_rowIndex.clear();
    m_columnLabels.clear();
    m_lastRow = 0;
}

ReportOutcome CTrapReport::finish(int report, ReportTable& table)
{
    const ReportOutcome outcome = m_rows.empty() ? ReportOutcome::NoRows : ReportOutcome::Built;
    // Without rows the table is not touched and keeps what it held. The sums must be read before
    // ClearReport drops them.
    if (outcome == ReportOutcome::Built) FillList(m_config.ReportDefs.at(report), table);
    ClearReport();
    return outcome;
}

ReportOutcome CTrapReport::RunOnCache(int report, const std::deque<std::unique_ptr<CTrap>>& events,
                                      const ReportFilter& filter, ReportDecoder& decoder, ReportTable& table)
{
    ClearReport();
    BuildLayout(m_config.ReportDefs.at(report));
    int read = 0;
    for (const std::unique_ptr<CTrap>& event : events) {
        ++read;
        // Asked once every kProgressEvery events, counted before filtering. Stopping is no
        // failure: the events counted so far still make a report.
        if (decoder.progress != nullptr && read % kProgressEvery == 0 && !decoder.progress->eventsRead(read)) break;
        if (event->note != 0 || !filter(*event)) continue;
        // Decoded only after the filter, so rejected events cost no decoding. An event whose
        // message cannot be decoded is left out.
        if (decoder.message.decodeStoredMessage(decoder.session, event->address, event->rawMessage) != 0) continue;
        CountEvent(*event, decoder.message);
    }
    return finish(report, table);
}

ReportOutcome CTrapReport::RunOnLogs(int report, const std::vector<CTrapLog*>& logs, const ReportFilter& filter,
                                     ReportDecoder& decoder, ReportTable& table)
{
    ClearReport();
    BuildLayout(m_config.ReportDefs.at(report));
    // Runs on across the logs, so progress does not start again with each one.
    int read = 0;
    bool cancelled = false;
    for (CTrapLog* log : logs) {
        const LogReadResult result = readLogEvents(
            *log, decoder.message, decoder.session, kWholeLog,
            [&](std::unique_ptr<CTrap> event) {
                ++read;
                if (decoder.progress != nullptr && read % kProgressEvery == 0 && !decoder.progress->eventsRead(read)) {
                    // The event at hand is still counted below; the false returned then asks the
                    // reader to stop, and the flag ends the loop over the logs.
                    cancelled = true;
                }
                if (event->note == 0 && filter(*event)) CountEvent(*event, decoder.message);
                return !cancelled;
            },
            EventDetail::Counted);
        reportLogRead(result, log->GetFilePath());
        // One failed log gives up the whole report: sums from earlier logs are dropped and the
        // table is left as it was.
        if (result.result != 0) {
            ClearReport();
            return ReportOutcome::ReadFailed;
        }
        if (cancelled) break;
    }
    return finish(report, table);
}

}  // namespace vexmon
