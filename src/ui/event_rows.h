// The rows of an event list as the details and find dialogs walk them: in the
// list's current order, whatever its sort, with its selection. The main list
// implements it (ItemViewEventRows fits any item view whose model rows are
// events), tests implement it without a window.
//
//   ItemViewEventRows rows(tableView, [&model](int row) { return model.eventAt(row); });
//   CTrapDetailsDlg details(rows, this);
//   details.exec();
#pragma once

#include <QPointer>

#include <functional>

class QAbstractItemView;

namespace vexmon {

class CTrap;

class EventRows {
public:
    virtual ~EventRows() = default;
    virtual int rowCount() const = 0;
    // The first selected row in the list's order, or -1.
    virtual int firstSelectedRow() const = 0;
    // The event shown in the row; null outside the list.
    virtual const CTrap* eventAt(int row) const = 0;
    // Clears the selection, then selects and focuses the row and scrolls it into view.
    virtual void selectOnly(int row) = 0;
};

// EventRows over an item view: rows are the view's model rows.
class ItemViewEventRows final : public EventRows {
public:
    using EventOfRow = std::function<const CTrap*(int row)>;

    ItemViewEventRows(QAbstractItemView& view, EventOfRow eventOf);

    int rowCount() const override;
    int firstSelectedRow() const override;
    const CTrap* eventAt(int row) const override;
    void selectOnly(int row) override;

private:
    QPointer<QAbstractItemView> m_view;
    EventOfRow m_eventOf;
};

}  // namespace vexmon
