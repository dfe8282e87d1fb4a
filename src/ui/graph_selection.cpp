/*
 * Keeps the column checks and the row choice behind the graph selection dialog. The constructor
 * presets both, setChecked changes the checks, refusal judges them and fillRequest copies the
 * result into a request. fillRequest does not consult refusal, so the caller has to ask first.
 */
#include "ui/graph_selection.h"

#include <algorithm>
#include <utility>

#include "base/string_table.h"

namespace vexmon {

GraphSelection::GraphSelection(const ReportTable& table, GraphKind kind, std::vector<int> selectedRows)
    : m_kind(kind), m_selectedRows(std::move(selectedRows))
{
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
        // For a pie only the first value column starts checked, because m_columns is still empty
        // just then; other kinds start with all of them checked.
        const bool checked = !isPieKind(kind) || m_columns.empty();
        m_columns.push_back({table.columns[i].heading, static_cast<int>(i), checked});
    }
    // With 5 rows the totals are row 4, so only rows 0 to 3 count and selecting row 4 alone does
    // not allow the choice. An empty table gives -1, and no row qualifies.
    const int totalsRow = static_cast<int>(table.rows.size()) - 1;
    m_selectedRowsAllowed = std::any_of(m_selectedRows.begin(), m_selectedRows.end(),
                                        [totalsRow](int row) { return row >= 0 && row < totalsRow; });
    m_selectedRowsOnly = m_selectedRowsAllowed;
}

QString GraphSelection::hint() const
{
    return isPieKind(m_kind) ? loadString(kStrOneColumnOnly) : QString();
}

void GraphSelection::setChecked(int item, bool checked)
{
    if (item < 0 || item >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(item)].checked = checked;
    // Unchecking leaves the other columns alone, so a pie can end up with none checked; refusal
    // then reports it.
    if (!checked || !isPieKind(m_kind)) return;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (static_cast<int>(i) != item) m_columns[i].checked = false;
    }
}

int GraphSelection::refusal() const
{
    const auto checked = std::count_if(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.checked; });
    if (minimumGraphColumns(m_kind) < 2) return checked < 1 ? kStrNeedOneColumn : 0;
    return checked < 2 ? kStrNeedTwoColumns : 0;
}

QStringList GraphSelection::checkedTitles() const
{
    QStringList titles;
    for (const Column& column : m_columns) {
        if (column.checked) titles.push_back(column.title);
    }
    return titles;
}

void GraphSelection::fillRequest(GraphRequest& request) const
{
    request.kind = m_kind;
    request.selectedRowsOnly = m_selectedRowsOnly;
    request.selectedRows = m_selectedRowsOnly ? m_selectedRows : std::vector<int>();
    request.columns = checkedTitles();
}

}  // namespace vexmon
