// The list of a report window: a ReportTable shown through CRListCtrl, sorted
// by a header click with the last row ("Totals") kept last, and the "&Graph"
// menu on the right button over an item.
//
//   CRptListCtrl list;
//   list.setTable(std::move(table), CRptListCtrl::Widths::FitContents);
//   list.OnColumnClick(1);                       // by the first value column
#pragma once

#include <QAbstractTableModel>
#include <QMenu>

#include <memory>

#include "reports/report_table.h"
#include "ui/rlist_ctrl.h"

namespace vexmon {

class ReportTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setTable(ReportTable table);
    const ReportTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Every row but the last, which stays last.
    void sort(int column, Qt::SortOrder order) override;

private:
    ReportTable m_table;
};

class CRptListCtrl final : public CRListCtrl {
    Q_OBJECT
public:
    static constexpr int kControlId = 1002;
    // The report window's graph commands, "&Vertical Bar..." to "&Web...".
    static constexpr int kFirstGraphCommand = 600;
    static constexpr int kGraphCommands = 14;

    // A report fits each column to its heading and cells; Headings takes each
    // heading's width. The last column takes the room the others leave.
    enum class Widths { FitContents, Headings };

    explicit CRptListCtrl(QWidget* parent = nullptr);

    void setTable(ReportTable table, Widths widths);
    const ReportTable& table() const { return m_model.table(); }
    ReportTableModel& reportModel() { return m_model; }

    // The "&Graph" menu: 600 to 607 always enabled, 608 to 613 (the kinds that
    // draw two columns or more) only when the report has two value columns.
    QMenu& graphMenu() { return m_graphMenu; }
    // Whether a right click at the point opens the graph menu: on an item and
    // within the columns' extent.
    bool opensGraphMenuAt(const QPoint& point) const;

signals:
    // A command of the graph menu, 600 to 613.
    void graphCommand(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void enableGraphCommands();

    ReportTableModel m_model;
    QMenu m_graphMenu;
};

}  // namespace vexmon
