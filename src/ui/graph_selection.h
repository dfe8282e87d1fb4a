// What the graph selection dialog decides, kept apart from its widgets: the
// value columns offered and their checks, the row choice, the pie kinds' one
// column, and what OK accepts.
//
//   GraphSelection selection(table, graphType, list.selectedRowsInOrder());
//   selection.setChecked(2, true);               // a pie keeps only this one
//   if (const int refusal = selection.refusal(); refusal != 0) ...2626 or 2627...
//   request.columns = selection.checkedTitles();
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "reports/report_table.h"

namespace vexmon {

// The pie kinds (4 and 13) draw one column.
bool isSingleColumnGraphType(int graphType);
// The bar and pie kinds draw from one column up; line, Manhattan, ribbon,
// rooftop, strata and web need two.
bool needsTwoColumns(int graphType);

class GraphSelection {
public:
    struct Column {
        QString title;
        int index = 0;  // the report column
        bool checked = false;
    };

    // selectedRows: the report list's selected rows, in any order.
    GraphSelection(const ReportTable& table, int graphType, const std::vector<int>& selectedRows);

    int graphType() const { return m_graphType; }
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

private:
    int m_graphType;
    std::vector<Column> m_columns;
    bool m_selectedRowsAllowed = false;
    bool m_selectedRowsOnly = false;
};

}  // namespace vexmon
