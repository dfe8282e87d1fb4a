// The document of one event log window: its CTrapLog and the live list of
// events (the cache) from which the window's view shows what the view filter
// lets through. One document is the active log: it owns the active log file,
// receives every arriving event and its window cannot be closed.
//
//   CAlertDoc active(config, wait);
//   active.SetPermanent(true);
//   if (!active.OnNewDocument()) return 1;        // open refused or roll failed
//   active.setView(&view);
//   active.WritePendingNotes();                   // "Start Logging"
//   bool shown = active.AddEvent(std::move(event));
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "eventlog/log_reader.h"
#include "eventlog/log_rolling.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"

namespace vexmon {

class CConfig;
class CDeviceArray;
class CWaitEvent;

// What the document needs of its window's event list. The rows point into the
// document's live list; the document removes a row before it deletes the event.
class AlertView {
public:
    virtual ~AlertView() = default;
    // Adds the event's row: in its sorted place when live, at the end otherwise.
    virtual void InsertEvent(const CTrap& event, bool live) = 0;
    // Removes the event's row, if it has one.
    virtual void removeEvent(const CTrap& event) = 0;
    // The same for the oldest event the document holds, which the cache drops
    // with each new one once full: a list that keeps arrival order can tell at
    // once whether it has the row.
    virtual void removeOldestEvent(const CTrap& event) { removeEvent(event); }
    // Drops rows beyond "EventLimit".
    virtual void TrimView(bool live) = 0;
    // The events of the rows, in the list's current order.
    virtual std::vector<const CTrap*> rows() const = 0;
};

class CAlertDoc : public QObject, public ActiveLogDocument {
    Q_OBJECT
public:
    // The save dialog's filters, in their order.
    enum class SaveFormat : int { EventLog = 1, TabSeparated = 2, CommaSeparated = 3 };

    CAlertDoc(CConfig& config, CWaitEvent& wait, QObject* parent = nullptr);
    ~CAlertDoc() override;
    CAlertDoc(const CAlertDoc&) = delete;
    CAlertDoc& operator=(const CAlertDoc&) = delete;

    // The view's list; null while the window has none.
    void setView(AlertView* view) { m_view = view; }

    // An arriving event, or a note, on the active log: notes are always logged,
    // events when the log filter passes them; a failed write asks 2501. The event
    // is cached either way. Returns whether the view shows it.
    bool AddEvent(std::unique_ptr<CTrap> event);
    // Around the AddEvent calls of one arrival batch: the log writes the batch's
    // records together (CTrapLog::BeginBatch); a failed write asks 2501 once.
    void beginArrivalBatch();
    void endArrivalBatch();
    // Caches the event (dropping the oldest beyond "CacheLimit") and shows it when
    // the view filter passes it. live: an arriving event rather than a loaded one.
    bool AddToList(std::unique_ptr<CTrap> event, bool live);
    // An event to build the next arrival into: one the cache has dropped, whose
    // texts keep their room, else a new one. A steady stream of traps then costs
    // no allocation of events, their messages or their descriptions.
    std::unique_ptr<CTrap> takeSpareEvent();
    // Events the cache dropped are kept for reuse up to this many: a batch's
    // worth at 18,000 traps a second, some 10 Mbytes at most.
    static constexpr std::size_t kSpareEventLimit = 16384;

    // Reads the log into the cache, from its first record, through readLogEvents:
    // the view's rows follow. The active log stops at its record count at the
    // start: later events come in through the arrival path. Progress goes to the
    // wait object, whose cancel ends the load with what was read; damage and
    // skipped records are shown once at the end (2510, 2513).
    LogReadResult LoadLogEvents();
    // Gives the view, oldest first as loaded rows, every cached event that the
    // view filter passes.
    void RefillView();

    // Opens the active log; a failed open offers one roll (2503). False when the
    // program cannot start with this log.
    bool OnNewDocument();
    // Opens a saved log for reading; a failure is shown (2511).
    bool OnOpenDocument(const QString& path);
    // Deletes every cached event and closes the log.
    void DeleteContents();
    // The clear commands and a reload: the event leaves the cache (and its row,
    // if any) and is deleted; the log stays open.
    void deleteEvent(const CTrap& event);
    void deleteAllEvents();
    // Refuses (2508) for the permanent window.
    bool CanCloseFrame();
    // After the device list changed: every cached event, shown or not, takes
    // the name the list gives its address (the first entry of that address).
    // Whether any name changed.
    bool renameDevices(const CDeviceArray& devices);

    // Save As once the file is chosen: the rows of the view, in their order, as an
    // event log or as tab- or comma-separated lines. 0, or the failure shown.
    int SaveAs(const QString& path, SaveFormat format);

    int RollActiveLog() { return m_rolling.RollActiveLog(); }
    void WritePendingNotes(const std::optional<QDateTime>& time = std::nullopt) { m_rolling.WritePendingNotes(time); }

    void SetPermanent(bool permanent) { m_permanent = permanent; }
    bool IsPermanent() const { return m_permanent; }
    const QString& title() const { return m_title; }
    CTrapLog& log() { return m_log; }
    const ActiveLogRolling& rolling() const { return m_rolling; }
    // The cache, oldest first.
    const std::deque<std::unique_ptr<CTrap>>& liveList() const { return m_liveList; }

    // ActiveLogDocument
    void AddNoteEvent(std::unique_ptr<CTrap> note) override { AddEvent(std::move(note)); }
    void ActiveLogRenamed(const QString& fileName) override;

signals:
    // The title changed; the main window repaints its frame.
    void titleChanged(const QString& title);
    // The user chose to change the log settings after a failed write (command 701).
    void logSettingsRequested();

private:
    void TrimCache();
    // Question 2501 for a failed write of the active log; Yes opens the log settings.
    void askAboutWriteFailure(int result);
    int writeRows(const std::vector<CTrap>& rows, const QString& path, SaveFormat format);

    CConfig& m_config;
    CWaitEvent& m_wait;
    CTrapLog m_log;
    ActiveLogRolling m_rolling;
    // A deque: the oldest event leaves in constant time however large the cache.
    std::deque<std::unique_ptr<CTrap>> m_liveList;
    std::vector<std::unique_ptr<CTrap>> m_spareEvents;
    AlertView* m_view = nullptr;
    bool m_permanent = false;
    QString m_title;
};

}  // namespace vexmon
