/*
 * Shows a report table in a sortable list and offers the graph kinds in a menu. The model owns the
 * table: setTable moves it in, the view reads cells, headings and alignment from it, and a header
 * click comes back through the base list to the model's sort. After a new table the list sizes its
 * columns and enables the graph commands the column count allows. A chosen graph is not drawn
 * here; it leaves as the graphCommand signal with its id.
 */
#include "ui/rpt_list_ctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include <algorithm>
#include <vector>

#include "graphs/graph_data.h"

namespace vexmon {

namespace {

// FillList's widths: the first column fits its heading and every row label.
constexpr int kFirstHeadingMargin = 25;
constexpr int kLabelMargin = 10;

}  // namespace

void ReportTableModel::setTable(ReportTable table)
{
    // The reset makes attached views drop what they held of the old table, whose rows and columns
    // may differ in number.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows below it.
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole) {
        const QStringList& row = m_table.rows[static_cast<std::size_t>(index.row())];
        // A row may hold fewer cells than there are columns; the missing ones show as empty text
        // instead of being read past the row's end.
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    if (role == Qt::TextAlignmentRole) {
        const bool right = m_table.columns[static_cast<std::size_t>(index.column())].rightAligned;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const ReportColumn& column = m_table.columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return column.heading;
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignVCenter | (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

void ReportTableModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    // The rows are sorted in the table itself, with no separate order kept; the signals around it
    // make the views read the cells afresh.
    sortReportRows(m_table, column, order == Qt::DescendingOrder);
    emit layoutChanged();
}

CRptListCtrl::CRptListCtrl(QWidget* parent) : CRListCtrl(parent), m_graphMenu(tr("&Graph"))
{
    setObjectName(QStringLiteral("report list"));
    setModel(&m_model);
    // Rows as compact as the event list's.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The order is fixed: text i becomes command kFirstGraphCommand + i below and is taken as
    // GraphKind i in enableGraphCommands.
    static const char* const kGraphTexts[kGraphCommands] = {"&Vertical Bar...",
                                                            "Stacked V&ertical Bar...",
                                                            "Ver&tical Bar (3D)...",
                                                            "&Horizontal Bar...",
                                                            "Hori&zontal Stacked Bar...",
                                                            "Horizo&ntal Bar (3D)...",
                                                            "&Pie...",
                                                            "P&ie (3D)...",
                                                            "&Line...",
                                                            "&Manhattan...",
                                                            "&Ribbon...",
                                                            "R&ooftop...",
                                                            "&Strata...",
                                                            "&Web..."};
    for (int i = 0; i < kGraphCommands; ++i) {
        QAction* graph = m_graphMenu.addAction(tr(kGraphTexts[i]));
        const int id = kFirstGraphCommand + i;
        graph->setData(id);
        connect(graph, &QAction::triggered, this, [this, id] { emit graphCommand(id); });
    }
    enableGraphCommands();
}

void CRptListCtrl::enableGraphCommands()
{
    // The first column holds the row labels, so more than 2 columns means at least two of values.
    // With 2 columns, the kinds whose minimum is 2 or more are disabled.
    const bool twoValueColumns = m_model.columnCount() > 2;
    const QList<QAction*> graphs = m_graphMenu.actions();
    for (int i = 0; i < graphs.size(); ++i) {
        graphs[i]->setEnabled(twoValueColumns || minimumGraphColumns(static_cast<GraphKind>(i)) < 2);
    }
}

void CRptListCtrl::setTable(ReportTable table, Widths widths)
{
    // The model needs the table before AddColumn runs, which takes titles from it. The parameter
    // is empty-handed after the move, so the rest reads the model's table.
    m_model.setTable(std::move(table));
    const ReportTable& shown = m_model.table();
    // A width left at -1 makes AddColumn fit the column to its title.
    std::vector<int> fitted(shown.columns.size(), -1);
    if (widths == Widths::FitContents) {
        for (std::size_t i = 0; i < shown.columns.size(); ++i)
            fitted[i] = fontMetrics().horizontalAdvance(shown.columns[i].heading) + kFirstHeadingMargin;
        for (const QStringList& row : shown.rows) {
            for (std::size_t i = 0; i < fitted.size() && i < static_cast<std::size_t>(row.size()); ++i) {
                // A heading 60 pixels wide starts the column at 60 + 25 = 85; a cell 80 wide then
                // raises it to 80 + 10 = 90, while one of 70 leaves it at 85.
                fitted[i] =
                    std::max(fitted[i], fontMetrics().horizontalAdvance(row[static_cast<qsizetype>(i)]) + kLabelMargin);
            }
        }
    }
    // AddColumn numbers columns on from those already added, so the list must have none yet for
    // index i to meet column i.
    for (std::size_t i = 0; i < shown.columns.size(); ++i) AddColumn(fitted[i]);
    enableGraphCommands();
}

bool CRptListCtrl::opensGraphMenuAt(const QPoint& point) const
{
    int extent = 0;
    for (int column = 0; column < m_model.columnCount(); ++column) extent += columnWidth(column);
    // A point below the last row has no valid index, so no menu opens there.
    return point.x() < extent && indexAt(point).isValid();
}

void CRptListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!opensGraphMenuAt(event->pos())) return;
    m_graphMenu.exec(event->globalPos());
}

}  // namespace vexmon
