// A report-style list that sorts its rows when a column header is clicked, each
// column remembering its own direction, with Qt's header drawing the arrow and
// cells eliding their text. The rows live in the model: a model with its own
// comparison (the event list) sorts with that; a model of plain texts sorts
// with CompareCellTexts by the columns' sort types, through QuickSortRows.
//
//   CRListCtrl list;
//   list.setModel(&model);
//   list.AddColumn(120, ColumnSortType::DateTime);
//   list.SetSortState(0, 1);                      // newest first
//   list.SortItems();
#pragma once

#include <QString>
#include <QTableView>

#include <vector>

namespace vexmon {

enum class ColumnSortType : int { Automatic = 0, Text = 1, Number = 2, IpAddress = 3, DateTime = 4 };

// -1, 0 or 1 for two cell texts of a column; direction 1 reverses it. Automatic
// compares as numbers when a's text starts with a digit, else as text.
int CompareCellTexts(const QString& a, const QString& b, ColumnSortType type, int direction);

// The list's in-place quicksort over rows l..r (pivot the last row). It needs no
// strict ordering from `compare`, which an automatic column cannot promise.
// compare(i, j) -> -1/0/1 on rows i and j; swap(i, j) exchanges them.
template <class Compare, class Swap>
void QuickSortRows(int l, int r, Compare compare, Swap swap)
{
    if (r <= l) return;
    int i = l - 1;
    int j = r;
    for (;;) {
        while (compare(++i, r) < 0) {}
        while (j > i && compare(--j, r) > 0) {}
        if (i >= j) break;
        swap(i, j);
    }
    if (i != r) swap(i, r);
    QuickSortRows(l, i - 1, compare, swap);
    QuickSortRows(i + 1, r, compare, swap);
}

class CRListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CRListCtrl(QWidget* parent = nullptr);

    // Appends a column's settings for the model's next column: width (-1: the
    // title's width plus 28 pixels), ascending, the sort type. Returns its index.
    int AddColumn(int width, ColumnSortType sortType);
    int columnCountOfHeader() const;
    QString columnTitle(int column) const;
    ColumnSortType columnSortType(int column) const;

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
    std::vector<ColumnSortType> m_sortTypes;
    int m_sortColumn = 0;
    bool m_sortable = true;
};

}  // namespace vexmon
