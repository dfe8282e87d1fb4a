// A list whose items each carry a check box (Qt's item check states): a click on
// the box or the space bar on the current item ticks or unticks it. The check
// states are kept by each item's data, a stable number the owner gives (such as
// an event definition's index), so that they survive refilling the list.
//
//   CZEPListBoxEx list;
//   list.SizeCheckStates(definitions.size());
//   const int row = list.AddCheckItem(name + '\t' + severity, index);
//   list.SetItemCheck(row, 1);
#pragma once

#include <QListWidget>

#include <cstdint>
#include <vector>

namespace vexmon {

class CZEPListBoxEx final : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kMostTabStops = 20;

    explicit CZEPListBoxEx(QWidget* parent = nullptr);

    // Positions in pixels from the start of the text; at most kMostTabStops are kept.
    void SetTabStops(const std::vector<int>& positions);
    const std::vector<int>& tabStops() const { return m_tabStops; }
    // Sizes the states to n entries, all unticked, unless they were sized before.
    void SizeCheckStates(int n);
    // Adds an item for the data number (sorted by text when sorting is on); its position.
    int AddCheckItem(const QString& text, int number);
    // The state of the item at a position: 1 ticked, 0 unticked.
    std::uint32_t GetItemCheck(int position) const;
    void SetItemCheck(int position, std::uint32_t state);
    int itemData(int position) const;

signals:
    // The user (or SetItemCheck) changed the check of the item with this data.
    void checkChanged(int number, bool checked);

private:
    void onItemChanged(QListWidgetItem* item);

    std::vector<std::uint32_t> m_checks;
    std::vector<int> m_tabStops;
    bool m_filling = false;
};

}  // namespace vexmon
