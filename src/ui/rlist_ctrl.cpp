/*
 * Keeps a sort column and one direction per column, and has the model sort its rows by them. The
 * model must be set first and AddColumn then called once for each of its columns, since settings
 * and header sections are matched by index. A header click changes the state in OnColumnClick,
 * updates the arrow, sorts and then reports the change. SetSortState changes just the state and
 * the arrow, so SortItems has to follow it.
 */
#include "ui/rlist_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace vexmon {
namespace {

// A column given width -1 fits its title with this much room for the arrow.
constexpr int kTitleMargin = 28;

}  // namespace

CRListCtrl::CRListCtrl(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Qt's own click sorting stays off: it would sort the model by the header's order as well,
    // beside OnColumnClick.
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // No empty band right of the last column: it takes the room the others leave.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CRListCtrl::OnColumnClick);
}

int CRListCtrl::AddColumn(int width)
{
    const int column = static_cast<int>(m_directions.size());
    m_directions.push_back(0);
    // A title 60 pixels wide gives 60 + 28 = 88. The title is read from the model, so without one
    // only the margin is left.
    if (width < 0) width = fontMetrics().horizontalAdvance(columnTitle(column)) + kTitleMargin;
    setColumnWidth(column, width);
    if (column == m_sortColumn) showSortIndicator();
    return column;
}

int CRListCtrl::columnCountOfHeader() const
{
    return horizontalHeader()->count();
}

QString CRListCtrl::columnTitle(int column) const
{
    return model() != nullptr ? model()->headerData(column, Qt::Horizontal).toString() : QString();
}

int CRListCtrl::columnDirection(int column) const
{
    const bool known = column >= 0 && column < static_cast<int>(m_directions.size());
    return known ? m_directions[static_cast<std::size_t>(column)] : 0;
}

void CRListCtrl::SetSortState(int column, int direction)
{
    // The column is kept even if it has not been added yet, and AddColumn shows the arrow once it
    // gets there. The direction is stored only for an added column; any value but 1 means
    // ascending.
    m_sortColumn = column;
    if (column >= 0 && column < static_cast<int>(m_directions.size())) {
        m_directions[static_cast<std::size_t>(column)] = direction == 1 ? 1 : 0;
    }
    showSortIndicator();
}

void CRListCtrl::SortItems()
{
    if (model() == nullptr) return;
    model()->sort(m_sortColumn, sortDirection() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (const int row = firstSelectedRow(); row >= 0) scrollTo(model()->index(row, 0));
}

void CRListCtrl::OnColumnClick(int column)
{
    if (!m_sortable || column < 0 || column >= static_cast<int>(m_directions.size())) return;
    if (column == m_sortColumn) {
        // If column 0 has direction 1, a click on it gives 0. A click on column 2 then sorts by
        // that column's own direction, and going back to column 0 uses its 0 again without a flip.
        m_directions[static_cast<std::size_t>(column)] ^= 1;
    } else {
        m_sortColumn = column;
    }
    showSortIndicator();
    SortItems();
    emit sortChanged(m_sortColumn, sortDirection());
}

void CRListCtrl::showSortIndicator()
{
    // Qt's header draws its ascending indicator as a downward arrow; the list shows
    // an upward one for ascending, so the header is given the other order.
    horizontalHeader()->setSortIndicatorShown(m_sortable);
    horizontalHeader()->setSortIndicator(m_sortColumn, sortDirection() == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CRListCtrl::clearAllSelection()
{
    if (selectionModel() != nullptr) selectionModel()->clearSelection();
}

void CRListCtrl::setRowSelected(int row, bool selected)
{
    if (model() == nullptr || selectionModel() == nullptr || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex index = model()->index(row, 0);
    const auto rows = QItemSelectionModel::Rows;
    if (selected) {
        // Select adds the row to the selection and leaves the other selected rows as they are.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | rows);
    } else {
        selectionModel()->select(index, QItemSelectionModel::Deselect | rows);
        if (selectionModel()->currentIndex().row() == row) {
            // NoUpdate takes away the focus alone, so the other selected rows stay selected.
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
}

std::vector<int> CRListCtrl::selectedRowsInOrder() const
{
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    // Qt promises no order for selectedRows, and firstSelectedRow relies on the topmost row being
    // in front.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CRListCtrl::firstSelectedRow() const
{
    const std::vector<int> rows = selectedRowsInOrder();
    return rows.empty() ? -1 : rows.front();
}

}  // namespace vexmon
