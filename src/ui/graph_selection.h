// What the graph selection dialog decides, kept apart from its widgets: the
// value columns offered and their checks, the row choice, the pie kinds' one
// column, and what OK accepts.
//
//   GraphSelection selection(table, GraphKind::Pie, list.selectedRowsInOrder());
//   selection.setChecked(2, true);               // a pie keeps only this one
//   if (const int refusal = selection.refusal(); refusal != 0) ...2626 or 2627...
//   selection.fillRequest(request);
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "graphs/graph_data.h"
#include "reports/report_table.h"

namespace vexmon {

class GraphSelection {
public:
    struct Column {
        QString title;
        int index = 0;  // the report column
        bool checked = false;
    };

    // selectedRows: the report list's selected rows, in any order.
    GraphSelection(const ReportTable& table, GraphKind kind, std::vector<int> selectedRows);

    GraphKind kind() const { return m_kind; }
    // Every report column but the first (the row labels), in column order.
    const std::vector<Column>& columns() const { return m_columns; }
    // Text 2642 for the pie kinds, empty otherwise.
    QString hint() const;

    // "&Selected rows" is offered when a row other than the last ("Totals") is
    // selected, and then it is the preset choice.
    bool selectedRowsAllowed() const { return m_selectedRowsAllowed; }
    bool selectedRowsOnly() const { return m_selectedRowsOnly; }
    void setSelectedRowsOnly(bool only) { m_selectedRowsOnly = only && m_selectedRowsAllowed; }

    // A pie kind keeps only the column just checked: the rule acts on every
    // check change, so a pie never draws several columns under a title naming one.
    void setChecked(int item, bool checked);
    // 0 when OK accepts, else the message that refuses: kStrNeedOneColumn (2626)
    // or kStrNeedTwoColumns (2627).
    int refusal() const;
    // The checked columns' titles, in column order.
    QStringList checkedTitles() const;
    // The request's kind, row choice (with the selected rows) and columns.
    void fillRequest(GraphRequest& request) const;

private:
    GraphKind m_kind;
    std::vector<int> m_selectedRows;
    std::vector<Column> m_columns;
    bool m_selectedRowsAllowed = false;
    bool m_selectedRowsOnly = false;
};

}  // namespace vexmon
