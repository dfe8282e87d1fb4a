#include "ui/rlist_ctrl.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>

#include <algorithm>
#include <cstdint>

#include "ui/event_list_model.h"

namespace vexmon {
namespace {

// A column given width -1 fits its title with this much room for the arrow.
constexpr int kTitleMargin = 28;

template <class T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The C library's decimal conversion: leading white space, a sign, the leading
// digits; no digits give 0. Saturates at the 32-bit limits.
std::int32_t leadingNumber(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = std::min(value * 10 + (text[at].unicode() - u'0'), kLimit);
    }
    value = negative ? -value : std::min(value, kLimit - 1);
    return static_cast<std::int32_t>(value);
}

}  // namespace

int CompareCellTexts(const QString& a, const QString& b, ColumnSortType type, int direction)
{
    if (type == ColumnSortType::Automatic) {
        type = !a.isEmpty() && a[0] >= u'0' && a[0] <= u'9' ? ColumnSortType::Number : ColumnSortType::Text;
    }
    int result = 0;
    switch (type) {
    case ColumnSortType::Number: result = order(leadingNumber(a), leadingNumber(b)); break;
    case ColumnSortType::IpAddress: result = order(dottedAddressValue(a), dottedAddressValue(b)); break;
    case ColumnSortType::DateTime: {
        const QLocale locale;
        result = order(locale.toDateTime(a, QLocale::ShortFormat), locale.toDateTime(b, QLocale::ShortFormat));
        break;
    }
    case ColumnSortType::Automatic:
    case ColumnSortType::Text: {
        const int byText = a.compare(b, Qt::CaseInsensitive);
        result = byText < 0 ? -1 : (byText > 0 ? 1 : 0);
        break;
    }
    }
    return direction == 1 ? -result : result;
}

CRListCtrl::CRListCtrl(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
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

int CRListCtrl::AddColumn(int width, ColumnSortType sortType)
{
    const int column = static_cast<int>(m_sortTypes.size());
    m_sortTypes.push_back(sortType);
    m_directions.push_back(0);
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

ColumnSortType CRListCtrl::columnSortType(int column) const
{
    const bool known = column >= 0 && column < static_cast<int>(m_sortTypes.size());
    return known ? m_sortTypes[static_cast<std::size_t>(column)] : ColumnSortType::Automatic;
}

int CRListCtrl::columnDirection(int column) const
{
    const bool known = column >= 0 && column < static_cast<int>(m_directions.size());
    return known ? m_directions[static_cast<std::size_t>(column)] : 0;
}

void CRListCtrl::SetSortState(int column, int direction)
{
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
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | rows);
    } else {
        selectionModel()->select(index, QItemSelectionModel::Deselect | rows);
        if (selectionModel()->currentIndex().row() == row) {
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
}

std::vector<int> CRListCtrl::selectedRowsInOrder() const
{
    std::vector<int> rows;
    if (selectionModel() == nullptr) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CRListCtrl::firstSelectedRow() const
{
    const std::vector<int> rows = selectedRowsInOrder();
    return rows.empty() ? -1 : rows.front();
}

}  // namespace vexmon
