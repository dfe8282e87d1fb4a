/*
 * Reads an item view's row count and selection straight from the view on each call, so nothing is
 * cached between calls. The callback given at construction turns a row number into its event.
 */
#include "ui/event_rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>
#include <utility>

namespace vexmon {

ItemViewEventRows::ItemViewEventRows(QAbstractItemView& view, EventOfRow eventOf)
    : m_view(&view), m_eventOf(std::move(eventOf))
{
}

int ItemViewEventRows::rowCount() const
{
    // QPointer turns null when the view is destroyed, so a vanished view counts as an empty list.
    if (m_view == nullptr || m_view->model() == nullptr) return 0;
    return m_view->model()->rowCount();
}

int ItemViewEventRows::firstSelectedRow() const
{
    if (m_view == nullptr || m_view->selectionModel() == nullptr) return -1;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    if (selected.isEmpty()) return -1;
    // selectedRows() comes in selection order; the list's order is by row.
    const auto first = std::min_element(selected.begin(), selected.end(),
                                        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return first->row();
}

const CTrap* ItemViewEventRows::eventAt(int row) const
{
    // The callback gets only rows from 0 to rowCount() - 1 and needs no range check of its own.
    if (row < 0 || row >= rowCount()) return nullptr;
    return m_eventOf(row);
}

void ItemViewEventRows::selectOnly(int row)
{
    QAbstractItemView* const view = m_view;
    if (view == nullptr || row < 0 || row >= rowCount()) return;
    QItemSelectionModel* const selection = view->selectionModel();
    const QAbstractItemModel* const model = view->model();
    if (selection == nullptr || model == nullptr) return;
    const QModelIndex index = model->index(row, 0);
    // Rows widens the selection to the full row; selectedRows() reports only rows selected across
    // all columns, so firstSelectedRow() depends on it.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

}  // namespace vexmon
