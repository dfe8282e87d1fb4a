// Feeds arbitrary text to the reader of saved reports. It is refused with 2633
// or gives a table of at least two columns whose every row has a cell per
// column; sorting by any column keeps the last row last; and the table written
// in either form reads back with as many columns and rows.
#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "base/string_table.h"
#include "fuzz_support.h"
#include "reports/report_table.h"

namespace vexmon::fuzz {

namespace {

bool wellFormed(const ReportTable& table)
{
    if (table.columns.size() < 2) return false;
    for (const QStringList& row : table.rows) {
        if (row.size() != static_cast<qsizetype>(table.columns.size())) return false;
    }
    return true;
}

}  // namespace

void readReport(const QByteArray& text)
{
    ReportTable table;
    const int result = parseReportText(text, table);
    require(result == 0 || result == kStrReportFileFormat, "only 2633 refuses a text");
    if (result != 0) return;
    require(wellFormed(table), "at least two columns and a cell per column in every row");
    for (std::size_t column = 0; column < table.columns.size(); ++column) {
        const QStringList last = table.rows.empty() ? QStringList() : table.rows.back();
        sortReportRows(table, static_cast<int>(column), column % 2 == 1);
        require(table.rows.empty() || table.rows.back() == last, "the last row stays last");
    }
    for (const ReportTextForm form : {ReportTextForm::Tab, ReportTextForm::Comma}) {
        ReportTable again;
        require(parseReportText(reportText(table, form), again) == 0, "a written report reads back");
        require(wellFormed(again) && again.columns.size() == table.columns.size(), "the same columns");
        require(again.rows.size() == table.rows.size(), "every row reads back");
    }
}

}  // namespace vexmon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexmon::fuzz::readReport(vexmon::fuzz::inputBytes(data, size));
    return 0;
}
