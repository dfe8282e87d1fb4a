// The program's main window: a tabbed workbook of document windows with the
// menus, the toolbar and a status bar counting the active event window's events.
// It is where arriving events are shown (the arrival path hands them to the
// active log's document; the frame holds the list's redraw during a batch and
// counts and alerts on the tray icon), it follows locale changes, and in monitor
// mode closing or minimising it only hides it.
//
//   CMainFrame frame(config, wait);
//   auto view = frame.createActiveLogView();
//   ...the monitor's start opens the active log on the view...
//   frame.showActiveLogWindow(std::move(view), *monitor.activeDocument());
//   frame.attachArrivalPath(monitor.arrival());
//   connect(&frame, &CMainFrame::stopLoggingRequested, &monitor, &Monitor::stopLogging);
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "ui/commands.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace vexmon {

class ArrivalPath;
class CAlertDoc;
class CAlertView;
class UnknownTrapsWindow;
class CConfig;
class CTrapTrayIcon;
class CWaitEvent;
class DocumentCommands;
class EventRows;

// The frame of every document window. The window's document decides whether it
// may close; the permanent active log window never does.
struct ArrivalCounters;
struct ReceiverCounters;

// The "Log Events" pane's tooltip: what became of the traps that reached this
// computer, in the order they pass; the traps dropped without a log whenever
// there are any.
QString arrivalFunnel(const ReceiverCounters& receiver, const ArrivalCounters& arrival);

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT
public:
    // canClose is asked on every close; ownedDocument (a saved log's) goes with the window.
    CChildFrame(QWidget* view, std::function<bool()> canClose, std::unique_ptr<QObject> ownedDocument = nullptr);
    ~CChildFrame() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> m_canClose;
    std::unique_ptr<QObject> m_ownedDocument;
};

// Where the main window opens the first time, before a placement is stored:
// two thirds of the screen's free area each way (at least 640 by 480, at most
// all of it), in its middle.
QRect firstWindowGeometry(const QRect& available);

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLocaleChangeDelay{5000};

    CMainFrame(CConfig& config, CWaitEvent& wait, QWidget* parent = nullptr);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The active log's view exists before its document opens (its notes are its
    // first rows); the window is shown once the document is there.
    std::unique_ptr<CAlertView> createActiveLogView();
    void showActiveLogWindow(std::unique_ptr<CAlertView> view, CAlertDoc& document);
    // A saved log in a window of its own; null when it cannot be opened (2511 shown). A log
    // damaged past opening is offered for salvage, and its salvaged copy opens instead.
    CAlertView* openEventLog(const QString& path);
    // Any other document window (reports, graphs), shown as a tab.
    CChildFrame* addDocumentWindow(QWidget* view, std::unique_ptr<QObject> document);

    // The arrivals counted and shown; the "Log Events" pane's tooltip tells
    // what became of the traps, from those the system dropped on.
    void attachArrivalPath(ArrivalPath& arrival);

    // The window's placement ("General"/"wp.*"), bar state ("SecBarState") and
    // "WorkbookMode". A stored placement outside the screen is not used.
    void readWindowState();
    void writeWindowState() const;

    // The Report menu: the wizard, a separator and one command per definition.
    void setReportNames(const QStringList& names);
    // File's recent-file entries, newest first, commands from kCmdFirstRecentFile.
    void setRecentFiles(const QStringList& paths);

    QAction* action(int id) const;
    CAlertView* activeLogView() const { return m_activeLogView; }
    // The view of the active document window when it is an event list.
    CAlertView* activeEventView() const;
    // The sender address of the active event list's first selected event; empty without one.
    QString selectedEventAddress() const;
    CTrapTrayIcon* trayIcon() const { return m_tray.get(); }
    QMdiArea* workbook() const { return m_workbook; }
    // The status panes' texts: log, cache and view events; empty when disabled.
    QStringList statusPaneTexts() const;
    // The count of unknown traps; empty while there are none (the pane is then hidden).
    QString unknownTrapsPaneText() const;
    // The "Unknown Traps" window once the View menu opened it.
    UnknownTrapsWindow* unknownTrapsWindow() const;
    bool isExiting() const { return m_exiting; }

    // Runs a command of the menus, toolbar or tray menu.
    void onCommand(int id);
    // After the view filter or the device list changed: every event window's
    // device names and rows again.
    void refillEventWindows();

signals:
    // The real close: write "Stop Logging", then the settings are saved.
    void stopLoggingRequested();
    void saveSettingsRequested();
    // A command the program handles rather than the frame (open, about, the
    // management utility, the reports).
    void programCommand(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The log's window, without the salvage offer.
    CAlertView* openEventLogWindow(const QString& path);
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void updateMenus();
    // The active window's own menu, before the Report menu; null removes the last one.
    void showDocumentMenu(QMenu* menu);
    void scheduleStatusUpdate();
    void updateStatusPanes();
    void addEventWindow(CAlertView& view, CChildFrame& frame);
    void connectView(CAlertView& view);
    void reformatEventTimes();
    void closeAllDocuments();
    // The guide's topic for the window in front of the workbook (Help Topics).
    QString activeHelpContext() const;
    void saveActiveAs();
    void showDetails();
    void showFind();
    void showContextMenu(const QPoint& globalPosition);
    void showUnknownTraps();
    // 101: the selected event's device page in the browser, or the program of
    // "Preferences"/"UtilityCommand" (2113 when neither starts).
    void manageDevice();
    EventRows* activeEventRows() const;
    // The active window's own commands (a report's Save As and printing).
    DocumentCommands* activeDocumentCommands() const;
    QAction* makeAction(int id, const QString& text, const QKeySequence& shortcut = {});

    CConfig& m_config;
    CWaitEvent& m_wait;
    QMdiArea* m_workbook = nullptr;
    std::map<int, QAction*> m_actions;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_reportMenu = nullptr;
    QPointer<QMenu> m_documentMenu;
    QAction* m_recentSeparator = nullptr;
    std::array<QLabel*, 3> m_panes{};
    QLabel* m_unknownPane = nullptr;
    QPointer<UnknownTrapsWindow> m_unknownTraps;
    std::unique_ptr<CTrapTrayIcon> m_tray;
    QPointer<CAlertView> m_activeLogView;
    QPointer<CChildFrame> m_activeLogWindow;
    QTimer m_localeTimer;
    QTimer m_statusTimer;
    QPointer<ArrivalPath> m_arrival;  // it may go before the frame
    bool m_exiting = false;
};

}  // namespace vexmon
