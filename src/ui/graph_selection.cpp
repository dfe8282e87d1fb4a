#include "ui/graph_selection.h"

#include <algorithm>
#include <iterator>

#include "base/string_table.h"

namespace vexmon {

namespace {

constexpr int kPie = 4;
constexpr int kPie3d = 13;
// The bar and pie kinds: vertical, stacked vertical, vertical 3D, horizontal,
// horizontal stacked, horizontal 3D.
constexpr int kOneColumnKinds[] = {3, 37, 15, 2, 38, 16, kPie, kPie3d};

}  // namespace

bool isSingleColumnGraphType(int graphType)
{
    return graphType == kPie || graphType == kPie3d;
}

bool needsTwoColumns(int graphType)
{
    return std::find(std::begin(kOneColumnKinds), std::end(kOneColumnKinds), graphType) == std::end(kOneColumnKinds);
}

GraphSelection::GraphSelection(const ReportTable& table, int graphType, const std::vector<int>& selectedRows)
    : m_graphType(graphType)
{
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
        const bool checked = !isSingleColumnGraphType(graphType) || m_columns.empty();
        m_columns.push_back({table.columns[i].heading, static_cast<int>(i), checked});
    }
    const int totalsRow = static_cast<int>(table.rows.size()) - 1;
    m_selectedRowsAllowed = std::any_of(selectedRows.begin(), selectedRows.end(),
                                        [totalsRow](int row) { return row >= 0 && row < totalsRow; });
    m_selectedRowsOnly = m_selectedRowsAllowed;
}

QString GraphSelection::hint() const
{
    return isSingleColumnGraphType(m_graphType) ? loadString(kStrOneColumnOnly) : QString();
}

void GraphSelection::setChecked(int item, bool checked)
{
    if (item < 0 || item >= static_cast<int>(m_columns.size())) return;
    m_columns[static_cast<std::size_t>(item)].checked = checked;
    if (!checked || !isSingleColumnGraphType(m_graphType)) return;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (static_cast<int>(i) != item) m_columns[i].checked = false;
    }
}

int GraphSelection::refusal() const
{
    const auto checked = std::count_if(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.checked; });
    if (!needsTwoColumns(m_graphType)) return checked < 1 ? kStrNeedOneColumn : 0;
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

}  // namespace vexmon
