// The view of an event log window: CMainList over an EventListModel of the
// document's live list. It is the document's AlertView (rows in, rows out, the
// "EventLimit" trim) and carries the list's own commands: load, reload, refill,
// device-name update and the two clear commands.
//
//   CAlertView view(config, wait);
//   view.attachDocument(doc);                     // registers with the document
//   view.OnInitialUpdate();                       // loads the log unless told not to
//
// The active log's view exists before its document: the document's pending
// notes already come in as rows while it opens.
//   connect(&view, &CAlertView::countsResetRequested, tray, &CTrapTrayIcon::ResetCounts);
#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>
#include <vector>

#include "eventlog/alert_doc.h"
#include "ui/event_list_model.h"
#include "ui/event_rows.h"
#include "ui/rlist_ctrl.h"

namespace vexmon {

class CConfig;
class CWaitEvent;

// The event list control: the sortable list with the event-specific mouse
// handling. The main window acts on its signals.
class CMainList final : public CRListCtrl {
    Q_OBJECT
public:
    static constexpr int kControlId = 1002;

    explicit CMainList(QWidget* parent = nullptr);

    // Section "ColumnWidths" and "General"/"SortColumn", "SortDirection": read when a
    // list is made, written when it goes, so a new window starts as the last closed.
    void readListState();
    void writeListState() const;

signals:
    // A right click on a row, now the only selected one: open the "&View" menu here.
    void contextMenuRequested(const QPoint& globalPosition);
    // A double click or Enter on a selected row.
    void detailsRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The description fills the room (nothing stored, not sized by the user), or
    // else the last column does.
    void fitDescription(bool fit);

    // Set while the description column has its default width (nothing stored, not
    // sized by the user): it then takes the room the other columns leave, instead of
    // an empty band at the right.
    bool m_fitDescription = false;
    bool m_fittingDescription = false;
    int m_defaultDescriptionWidth = 0;
};

class CAlertView final : public QWidget, public AlertView {
    Q_OBJECT
public:
    CAlertView(CConfig& config, CWaitEvent& wait, QWidget* parent = nullptr);
    ~CAlertView() override;
    CAlertView(const CAlertView&) = delete;
    CAlertView& operator=(const CAlertView&) = delete;

    // The document whose live list this view shows; it outlives the view.
    void attachDocument(CAlertDoc& document);
    CAlertDoc* document() const { return m_document; }

    // AlertView
    void InsertEvent(const CTrap& event, bool live) override;
    void removeEvent(const CTrap& event) override;
    void TrimView(bool live) override;
    std::vector<const CTrap*> rows() const override { return m_model.rows(); }

    // First display: loads the log, unless this is the active log and
    // "Logging"/"LoadEventLog" is 0.
    void OnInitialUpdate();
    // Reads the log again into the list, keeping what was read when a read fails
    // (2510) or the user cancels. The active log stops at its record count at the
    // start: later events come in through the arrival path.
    void LoadLogEvents();
    // Command 518: a saved log's file is opened again first (2511 on failure).
    void Reload();
    // The live list through the view filter again, sorted and trimmed.
    void RefillList();
    // Device names from the device list for the rows' addresses.
    void UpdateDeviceNames();
    // Time texts in the current locale, for every cached event, then a refill.
    void ReformatTimes();
    // 516 and 517; emptying the active log's list resets the icon's counts.
    void OnClearEvent();
    void OnClearAllEvents();

    // Holds the list's painting while many rows change (a batch, a load).
    void holdRedraw(bool hold);

    bool isActiveLog() const { return m_document != nullptr && m_document->IsPermanent(); }
    bool hasSelection() const { return m_list->firstSelectedRow() >= 0; }
    // The first selected row's event, or nullptr.
    const CTrap* selectedEvent() const;
    int rowCount() const { return m_model.rowCount(); }
    CMainList& list() { return *m_list; }
    EventListModel& model() { return m_model; }
    EventRows& eventRows() { return *m_rows; }

signals:
    void countsResetRequested();
    // Rows came or went: the status panes count again.
    void rowCountChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void sortList();
    void resetCountsIfEmptied();

    CAlertDoc* m_document = nullptr;
    CConfig& m_config;
    CWaitEvent& m_wait;
    EventListModel m_model;
    CMainList* m_list = nullptr;
    std::unique_ptr<ItemViewEventRows> m_rows;
};

}  // namespace vexmon
