// A report-style list that sorts its rows when a column header is clicked, each
// column remembering its own direction, with Qt's header drawing the arrow and
// cells eliding their text. The rows live in the model, which sorts them by its
// own rule: the event list compares events, a report list its cells by each
// column's sort type (sortReportRows).
//
//   CRListCtrl list;
//   list.setModel(&model);
//   list.AddColumn(120);
//   list.SetSortState(0, 1);                      // newest first
//   list.SortItems();
#pragma once

#include <QString>
#include <QTableView>

#include <vector>

namespace vexmon {

class CRListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CRListCtrl(QWidget* parent = nullptr);

    // Appends a column's settings for the model's next column: width (-1: the
    // title's width plus 28 pixels), ascending. Returns its index.
    int AddColumn(int width);
    int columnCountOfHeader() const;
    QString columnTitle(int column) const;

    void SetSortState(int column, int direction);
    int sortColumn() const { return m_sortColumn; }
    int sortDirection() const { return columnDirection(m_sortColumn); }
    int columnDirection(int column) const;

    // Sorts the model by the sort state, then brings the first selected row into view.
    void SortItems();
    void setSortable(bool sortable) { m_sortable = sortable; }
    bool isSortable() const { return m_sortable; }

    // The header click: the sort column flips its direction, another column
    // becomes the sort column with its own remembered direction.
    void OnColumnClick(int column);

    void clearAllSelection();
    // Selects and focuses the row, or clears both states of it.
    void setRowSelected(int row, bool selected);
    int firstSelectedRow() const;
    std::vector<int> selectedRowsInOrder() const;

signals:
    // The sort state changed through the header.
    void sortChanged(int column, int direction);

private:
    void showSortIndicator();

    std::vector<int> m_directions;
    int m_sortColumn = 0;
    bool m_sortable = true;
};

}  // namespace vexmon
