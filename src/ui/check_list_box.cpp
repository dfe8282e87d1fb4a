/*
 * Shows a checkable list with tab-separated columns and remembers ticks by the owner's number, not
 * by row. AddCheckItem stores the number in the item and restores its tick from m_checks. A later
 * tick, by the user or by SetItemCheck, returns through Qt's itemChanged to onItemChanged, which
 * updates m_checks and emits checkChanged. Clearing the list leaves m_checks alone, so refilled
 * items get their ticks back.
 */
#include "ui/check_list_box.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vexmon {
namespace {

constexpr int kItemHeight = 20;
constexpr int kDataRole = Qt::UserRole;

// Draws the text's tab-separated parts at the list's tab stops, after Qt's own
// check box, focus and selection.
class TabStopDelegate final : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(CZEPListBoxEx& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QStringList parts = plain.text.split(u'\t');
        // With the text emptied the style paints everything but the words, which are drawn by hand
        // below; otherwise they would appear twice.
        plain.text.clear();
        QStyle* style = plain.widget != nullptr ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, plain.widget);
        painter->save();
        painter->setPen(
            plain.palette.color(plain.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                plain.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        int x = textArea.left();
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                // Stops count from the text's left edge and never pull a part back over the one
                // before. With the edge at 20 and a first stop of 100, the second part starts at
                // 120, or at 156 if the first part and its gap end there. Parts past the last stop
                // follow on directly.
                const auto stops = m_list.tabStops();
                const auto next = static_cast<std::size_t>(i - 1);
                const int stop = next < stops.size() ? textArea.left() + stops[next] : x;
                x = std::max(x, stop);
            }
            const QRect area(x, textArea.top(), textArea.right() - x, textArea.height());
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
            x += plain.fontMetrics.horizontalAdvance(parts[i]) + plain.fontMetrics.averageCharWidth();
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), kItemHeight));
        return size;
    }

private:
    const CZEPListBoxEx& m_list;
};

}  // namespace

CZEPListBoxEx::CZEPListBoxEx(QWidget* parent) : QListWidget(parent)
{
    // setItemDelegate takes no ownership; the list deletes the delegate as its parent.
    setItemDelegate(new TabStopDelegate(*this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemChanged, this, &CZEPListBoxEx::onItemChanged);
}

void CZEPListBoxEx::SetTabStops(const std::vector<int>& positions)
{
    const auto kept = std::min(positions.size(), static_cast<std::size_t>(kMostTabStops));
    m_tabStops.assign(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(kept));
    viewport()->update();
}

void CZEPListBoxEx::SizeCheckStates(int n)
{
    // Only an empty store is sized, so a second call can't wipe ticks already made.
    if (m_checks.empty() && n > 0) m_checks.assign(static_cast<std::size_t>(n), 0);
}

int CZEPListBoxEx::AddCheckItem(const QString& text, int number)
{
    auto* item = new QListWidgetItem(text);
    item->setData(kDataRole, number);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const auto slot = static_cast<std::size_t>(number);
    // onItemChanged returns at once while this is set, so restoring a tick is not reported as a
    // change.
    m_filling = true;
    item->setCheckState(slot < m_checks.size() && m_checks[slot] != 0 ? Qt::Checked : Qt::Unchecked);
    addItem(item);
    m_filling = false;
    // Asked after insertion, because a sorting list may not have put the item last.
    return row(item);
}

int CZEPListBoxEx::itemData(int position) const
{
    const QListWidgetItem* at = item(position);
    return at != nullptr ? at->data(kDataRole).toInt() : -1;
}

std::uint32_t CZEPListBoxEx::GetItemCheck(int position) const
{
    const QListWidgetItem* at = item(position);
    return at != nullptr && at->checkState() == Qt::Checked ? 1 : 0;
}

void CZEPListBoxEx::SetItemCheck(int position, std::uint32_t state)
{
    if (QListWidgetItem* at = item(position); at != nullptr)
        at->setCheckState(state != 0 ? Qt::Checked : Qt::Unchecked);
}

void CZEPListBoxEx::onItemChanged(QListWidgetItem* changed)
{
    if (m_filling) return;
    const int number = changed->data(kDataRole).toInt();
    const bool checked = changed->checkState() == Qt::Checked;
    const auto slot = static_cast<std::size_t>(number);
    // A number beyond the sized range grows the store: number 7 with three entries makes eight,
    // the new ones unticked.
    if (slot >= m_checks.size()) m_checks.resize(slot + 1, 0);
    // itemChanged also fires for other item data, so only a tick that differs from the stored one
    // goes on.
    if ((m_checks[slot] != 0) == checked) return;
    m_checks[slot] = checked ? 1 : 0;
    emit checkChanged(number, checked);
}

}  // namespace vexmon
