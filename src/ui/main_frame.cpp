/*
 * Builds the main window around a QMdiArea and routes the program's commands through it. Menu,
 * toolbar and tray commands meet in onCommand, which offers them first to the active document
 * window, then handles them itself or passes them on as programCommand. Event views report changes
 * in rows and selection, and these lead to updateMenus and, through a zero-delay timer, to
 * updateStatusPanes. The actions are kept in one map by command id, so they must be created before
 * the menus and toolbar that look them up. Closing asks the document windows first, then signals
 * the end of logging, stores the placement and asks for the settings to be saved.
 */
#include "ui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <clocale>

#include "base/data_files.h"
#include "base/error_box.h"
#include "base/help_guide.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "config/config.h"
#include "devices/utility_command.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_salvage.h"
#include "events/trap_msg.h"
#include "monitor/arrival_path.h"
#include "ui/alert_view.h"
#include "ui/document_commands.h"
#include "ui/find_dlg.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/recent_files.h"
#include "ui/report_print.h"
#include "ui/trap_details_dlg.h"
#include "ui/tray_icon.h"
#include "ui/unknown_traps_window.h"

namespace vexmon {
namespace {

// Show commands of the stored placement.
enum class ShowCommand : int { Normal = 1, Minimized = 2, Maximized = 3 };

// These keys are shared by readWindowState and writeWindowState. Changing one makes the program
// ignore what earlier runs stored under it.
constexpr char kWorkbookModeKey[] = "General/WorkbookMode";
constexpr char kBarStateKey[] = "General/SecBarState";
constexpr char kPlacementPrefix[] = "General/wp.";

// The frame's status panes after the message pane: sized by their string, then
// filled from their format with the active event window's counts.
struct StatusPane {
    StringId sizeText;
    StringId format;
};
// The order is fixed by updateStatusPanes, which pairs entry i with its own counts array: log,
// cache, view. createStatusBar loops over m_panes, so this table needs at least as many entries as
// that array, which is three.
constexpr StatusPane kPanes[] = {
    {kStrPaneLogEvents, kStrPaneLogEventsFormat},
    {kStrPaneCacheEvents, kStrPaneCacheEventsFormat},
    {kStrPaneViewEvents, kStrPaneViewEventsFormat},
};

// The string table keeps the C placeholders ("%d", "%ld").
QString countText(StringId format, qint64 count)
{
    // Matches both "%d" and "%ld", the l being optional. It is static, so the pattern is built
    // once and not on every status update.
    static const QRegularExpression placeholder(QStringLiteral("%l?d"));
    // Replaces every placeholder in the string with the same number: a format "%ld events" with a
    // count of 12 gives "12 events".
    return loadString(format).replace(placeholder, QString::number(count));
}

// Joins the prefix and a field name, so "left" becomes "General/wp.left".
QString placementKey(const char* name)
{
    return QLatin1String(kPlacementPrefix) + QLatin1String(name);
}

}  // namespace

// Each arg call fills the lowest numbered marker still left, so the chain must stay in the order
// %1 to %10. Marker %5 is the optional list of security causes, put in brackets after the count of
// %4 and left out with its brackets when there are none.
QString arrivalFunnel(const ReceiverCounters& receiver, const ArrivalCounters& arrival)
{
    const QString causes = securityCausesText(receiver, false);
    QString text =
        CMainFrame::tr("Dropped by the system: %1\nDatagrams: %2\nRefused: %3\nRefused by SNMPv3 security: %4%5\n"
                       "Unusable: %6\nUndefined: %7\nBuilt: %8\nDelivered: %9\nShown: %10")
            .arg(receiver.droppedBySystem)
            .arg(receiver.datagrams)
            .arg(receiver.refused)
            .arg(receiver.refusedBySecurity)
            .arg(causes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(causes))
            .arg(receiver.unusable)
            .arg(receiver.undefined)
            .arg(receiver.built)
            .arg(arrival.delivered)
            .arg(arrival.shown);
    // Traps lost while no log was open: rare, and then the one thing worth seeing.
    if (arrival.droppedNoLog != 0) text += CMainFrame::tr("\nDropped without a log: %1").arg(arrival.droppedNoLog);
    return text;
}

// Without an ownedDocument the window shows a document that belongs to someone else, and that
// document must then outlive the window. The canClose function is kept and asked on each close, so
// whatever it captures must live as long as the window too.
CChildFrame::CChildFrame(QWidget* view, std::function<bool()> canClose, std::unique_ptr<QObject> ownedDocument)
    : m_canClose(std::move(canClose)), m_ownedDocument(std::move(ownedDocument))
{
    // setWidget makes this window the view's parent, so from here the view must not be deleted by
    // its creator as well.
    setWidget(view);
    // A closed window is destroyed and not just hidden. Pointers to it that outlive a close
    // therefore need to be QPointers, as m_activeLogWindow is.
    setAttribute(Qt::WA_DeleteOnClose);
}

// The view goes before the document it shows.
CChildFrame::~CChildFrame()
{
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // view would still exist when m_ownedDocument is gone, so it is deleted here while the
    // document is alive.
    delete widget();
}

// An empty m_canClose lets the window close without asking. A refusal ignores the event, which
// keeps the window and its document as they are.
void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_canClose && !m_canClose()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// The order matters. createMenus and createToolBar fetch their actions from the map that
// createActions fills, and readWindowState restores the toolbar's position, so the toolbar must
// exist by then. updateMenus and updateStatusPanes come last because they touch the actions, menus
// and panes without checking for null.
CMainFrame::CMainFrame(CConfig& config, CWaitEvent& wait, QWidget* parent)
    : QMainWindow(parent), m_config(config), m_wait(wait)
{
    setObjectName(loadString(kStrWindowClass));
    setWindowTitle(loadString(kStrAppTitle));
    setWindowIcon(programIcon());
    m_workbook = new QMdiArea(this);
    m_workbook->setDocumentMode(true);
    m_workbook->setTabsClosable(true);
    m_workbook->setTabsMovable(true);
    setCentralWidget(m_workbook);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    // The tray object is made whether or not the tray setting is on; only showing the icon depends
    // on it. The other methods can therefore use m_tray without a null check.
    m_tray = std::make_unique<CTrapTrayIcon>(this);
    connect(m_tray.get(), &CTrapTrayIcon::command, this, &CMainFrame::onCommand);
    if (m_config.SystemTray != 0) m_tray->ShowTrayIcon();

    // Single shot with a delay: changeEvent starts it again on each locale change, so a run of
    // changes reformats the rows once, after the last of them.
    m_localeTimer.setSingleShot(true);
    m_localeTimer.setInterval(kLocaleChangeDelay);
    connect(&m_localeTimer, &QTimer::timeout, this, &CMainFrame::reformatEventTimes);
    // Counts are shown once the events of a burst are in, not once per row.
    m_statusTimer.setSingleShot(true);
    // An interval of zero fires as soon as control returns to the event loop, after the signals
    // now being handled.
    m_statusTimer.setInterval(0);
    connect(&m_statusTimer, &QTimer::timeout, this, &CMainFrame::updateStatusPanes);
    // Qt also emits this with a null window when the last active one goes, so the commands and
    // panes are switched off then too.
    connect(m_workbook, &QMdiArea::subWindowActivated, this, [this] {
        updateMenus();
        updateStatusPanes();
    });

    readWindowState();
    updateMenus();
    updateStatusPanes();
}

CMainFrame::~CMainFrame()
{
    // The windows' views go while the frame's actions and timers still exist. They
    // are deleted, not closed: the permanent window would refuse with a message.
    for (QMdiSubWindow* window : m_workbook->subWindowList()) delete window;
}

// Makes an action that sends its id to onCommand and enters it in the map under that id. The frame
// is its parent, so removing it from a menu does not delete it; the methods that rebuild menu
// entries have to do that themselves.
QAction* CMainFrame::makeAction(int id, const QString& text, const QKeySequence& shortcut)
{
    auto* made = new QAction(text, this);
    made->setShortcut(shortcut);
    // setReportNames reads the id back from here to tell the report entries from the others in the
    // menu.
    made->setData(id);
    connect(made, &QAction::triggered, this, [this, id] { onCommand(id); });
    // An id that is already in the map is overwritten without deleting its old action, so callers
    // that reuse ids remove the old entry first.
    m_actions[id] = made;
    return made;
}

// One action per command is shared by the menus, the toolbar and the event list's context menu, so
// enabling or disabling it once, in updateMenus, shows in all of them.
void CMainFrame::createActions()
{
    // Standard keys where the desktop has one; Ctrl+A stays Select All.
    makeAction(kCmdOpen, tr("&Open..."), QKeySequence::Open);
    makeAction(kCmdSave, tr("&Save"), QKeySequence::Save);
    makeAction(kCmdSaveAs, tr("Save &As..."), QKeySequence::SaveAs);
    makeAction(kCmdPrint, tr("&Print..."), QKeySequence::Print);
    makeAction(kCmdPrintPreview, tr("Print Pre&view"));
    makeAction(kCmdLogSettings, tr("&Log Settings..."), QKeySequence(Qt::CTRL | Qt::Key_L));
    makeAction(kCmdPreferences, tr("Pre&ferences..."), QKeySequence::Preferences);
    makeAction(kCmdManageDevice, tr("&Manage Device..."), QKeySequence(Qt::CTRL | Qt::Key_T))
        ->setToolTip(loadString(kStrManageDeviceTip));
    makeAction(kCmdExit, tr("E&xit"), QKeySequence::Quit);
    makeAction(kCmdFind, tr("Fi&nd..."), QKeySequence::Find);
    makeAction(kCmdDetails, tr("&Details..."), QKeySequence(Qt::Key_Return));
    makeAction(kCmdClearEvent, tr("&Clear Event"), QKeySequence::Delete);
    makeAction(kCmdClearAllEvents, tr("Clear All E&vents"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    makeAction(kCmdLoadLogEvents, tr("&Load Log Events"), QKeySequence(Qt::Key_F5));
    makeAction(kCmdFilterSettings, tr("&Filter Settings..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    // Until the arrival path is attached there is no inbox to show.
    makeAction(kCmdUnknownTraps, tr("&Unknown Traps..."))->setEnabled(false);
    makeAction(kCmdReportWizard, tr("&Report Wizard..."), QKeySequence(Qt::CTRL | Qt::Key_W));
    makeAction(kCmdGraphWizard, tr("&Graph Wizard..."));
    makeAction(kCmdClose, tr("Cl&ose"));
    makeAction(kCmdCloseAll, tr("Clo&se All"));
    makeAction(kCmdWorkbook, tr("&Workbook"))->setCheckable(true);
    makeAction(kCmdHelpTopics, tr("&Help Topics"), QKeySequence::HelpContents);
    makeAction(kCmdUsingHelp, tr("&Using Help"));
    makeAction(kCmdAbout, tr("&About Vexmon..."));
    // Runs after the fixed commands are made and finds each icon by id. Report and recent-file
    // actions are made later or elsewhere, so they get no icon from this loop.
    for (const auto& [id, made] : m_actions) made->setIcon(commandIcon(id));
    // Enter belongs to the list, where it opens the details; the menu shows the key.
    action(kCmdDetails)->setShortcutContext(Qt::WidgetShortcut);
}

void CMainFrame::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    QMenu* file = m_fileMenu;
    file->addAction(action(kCmdOpen));
    file->addAction(action(kCmdSave));
    file->addAction(action(kCmdSaveAs));
    file->addSeparator();
    file->addAction(action(kCmdPrint));
    file->addAction(action(kCmdPrintPreview));
    file->addSeparator();
    file->addAction(action(kCmdLogSettings));
    file->addAction(action(kCmdPreferences));
    file->addAction(action(kCmdManageDevice));
    file->addSeparator();
    // The recent files go here, with a separator of their own.
    m_recentSeparator = file->addSeparator();
    m_recentSeparator->setVisible(false);
    file->addAction(action(kCmdExit));

    // A graph window's own menu, shown while one is active.
    m_editMenu = menuBar()->addMenu(tr("&Edit"));
    m_editMenu->addAction(action(kCmdGraphWizard));

    m_viewMenu = menuBar()->addMenu(tr("&View"));
    m_viewMenu->addAction(action(kCmdFind));
    m_viewMenu->addAction(action(kCmdDetails));
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(action(kCmdClearEvent));
    m_viewMenu->addAction(action(kCmdClearAllEvents));
    m_viewMenu->addAction(action(kCmdLoadLogEvents));
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(action(kCmdFilterSettings));
    m_viewMenu->addAction(action(kCmdUnknownTraps));

    m_reportMenu = menuBar()->addMenu(tr("&Report"));
    // Called with no names so that the wizard entry is there from the start; the real list
    // replaces it through the same method.
    setReportNames({});

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    window->addAction(action(kCmdClose));
    window->addAction(action(kCmdCloseAll));
    window->addSeparator();
    window->addAction(action(kCmdWorkbook));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(action(kCmdHelpTopics));
    help->addAction(action(kCmdUsingHelp));
    help->addSeparator();
    help->addAction(action(kCmdAbout));
}

// Rebuilds the whole menu. The old report actions are found by their id range, taken out of the
// map and deleted, then up to kMostReports names get the ids from kCmdFirstReport on: the third
// name has kCmdFirstReport + 2. Further names are dropped.
void CMainFrame::setReportNames(const QStringList& names)
{
    for (QAction* old : m_reportMenu->actions()) {
        // A separator carries no data, so its id reads as 0.
        const int id = old->data().toInt();
        if (id >= kCmdFirstReport && id < kCmdFirstReport + kMostReports) {
            m_actions.erase(id);
            // The deletion waits for the event loop, because the list may be replaced while one of
            // these actions is still delivering its triggered signal.
            old->deleteLater();
        }
    }
    // Deletes the actions the menu itself owns, such as the separator, but only removes those
    // whose parent is the frame. The wizard action therefore survives and can be added again
    // below.
    m_reportMenu->clear();
    m_reportMenu->addAction(action(kCmdReportWizard));
    m_reportMenu->addSeparator();
    for (int i = 0; i < names.size() && i < kMostReports; ++i) {
        m_reportMenu->addAction(makeAction(kCmdFirstReport + i, names[i]));
    }
}

// Replaces the recent-file entries of the File menu. The id range is walked in full, since fewer
// files may come than last time, and leftovers would keep their place in the menu and the map.
void CMainFrame::setRecentFiles(const QStringList& paths)
{
    for (int id = kCmdFirstRecentFile; id < kCmdFirstRecentFile + RecentFiles::kMostFiles; ++id) {
        if (QAction* old = action(id); old != nullptr) {
            m_actions.erase(id);
            m_fileMenu->removeAction(old);
            old->deleteLater();
        }
    }
    for (int i = 0; i < paths.size() && i < RecentFiles::kMostFiles; ++i) {
        QAction* entry = makeAction(kCmdFirstRecentFile + i, recentFileMenuText(i, paths[i]));
        entry->setToolTip(paths[i]);
        // Each entry goes directly before the separator and so after the one inserted before it,
        // which keeps the order of paths.
        m_fileMenu->insertAction(m_recentSeparator, entry);
    }
    m_recentSeparator->setVisible(!paths.isEmpty());
}

void CMainFrame::createToolBar()
{
    QToolBar* bar = addToolBar(tr("Toolbar"));
    // saveState and restoreState recognise a toolbar by its object name. Changing the name loses
    // the position stored for it.
    bar->setObjectName(QStringLiteral("Toolbar"));
    // Pictures with tooltips; text beside or under them only where the style asks for it.
    bar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    // Zero marks a separator in the list below, so no command shown on the toolbar may have the id
    // 0.
    constexpr int kSeparator = 0;
    constexpr int kButtons[] = {kCmdExit,       kSeparator,         kCmdOpen,           kCmdSaveAs,       kCmdPrint,
                                kSeparator,     kCmdLogSettings,    kCmdFilterSettings, kCmdReportWizard, kSeparator,
                                kCmdClearEvent, kCmdClearAllEvents, kCmdLoadLogEvents,  kCmdFind,         kCmdDetails,
                                kSeparator,     kCmdManageDevice,   kSeparator,         kCmdHelpTopics};
    for (const int id : kButtons) {
        if (id == kSeparator) {
            bar->addSeparator();
        } else {
            bar->addAction(action(id));
        }
    }
}

void CMainFrame::createStatusBar()
{
    statusBar()->showMessage(tr("Ready"));
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        auto* pane = new QLabel(this);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The width is measured from a sample string and not from the current count, so the panes
        // do not shift as numbers grow within that width.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(loadString(kPanes[i].sizeText)) + 8);
        statusBar()->addPermanentWidget(pane);
        m_panes[i] = pane;
    }
    m_unknownPane = new QLabel(this);
    m_unknownPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Hidden until updateStatusPanes finds a total above zero.
    m_unknownPane->hide();
    statusBar()->addPermanentWidget(m_unknownPane);
}

// Gives null for an id without an action, such as a recent-file slot not in use. The fixed
// commands can be used without a check once createActions has run.
QAction* CMainFrame::action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// When no window is active but the workbook holds just one, that one counts as active. With
// several windows and none active, or with a report or graph in front, the result is null, and
// callers must expect that.
CAlertView* CMainFrame::activeEventView() const
{
    QMdiSubWindow* active = m_workbook->activeSubWindow();
    if (active == nullptr && m_workbook->subWindowList().size() == 1) active = m_workbook->subWindowList().front();
    return active != nullptr ? qobject_cast<CAlertView*>(active->widget()) : nullptr;
}

EventRows* CMainFrame::activeEventRows() const
{
    CAlertView* view = activeEventView();
    return view != nullptr ? &view->eventRows() : nullptr;
}

// The caller owns the view until it hands it to showActiveLogWindow. m_activeLogView follows it as
// a QPointer and turns null when the view is deleted.
std::unique_ptr<CAlertView> CMainFrame::createActiveLogView()
{
    auto view = std::make_unique<CAlertView>(m_config, m_wait);
    m_activeLogView = view.get();
    return view;
}

void CMainFrame::showActiveLogWindow(std::unique_ptr<CAlertView> view, CAlertDoc& document)
{
    // The document has to be attached before the window joins the workbook, because activating a
    // window runs updateStatusPanes, which dereferences the view's document.
    view->attachDocument(document);
    // The window owns the view from here.
    auto* frame = new CChildFrame(view.get(), [&document] { return document.CanCloseFrame(); });
    // The frame became the view's parent through setWidget, so the unique_ptr lets go here;
    // otherwise the view would be deleted at the end of this method.
    CAlertView& shown = *view.release();
    m_activeLogWindow = frame;
    frame->setWindowTitle(document.title());
    connect(&document, &CAlertDoc::titleChanged, frame, &QWidget::setWindowTitle);
    connect(&shown, &CAlertView::countsResetRequested, m_tray.get(), &CTrapTrayIcon::ResetCounts);
    addEventWindow(shown, *frame);
    frame->showMaximized();
    shown.OnInitialUpdate();
}

CAlertView* CMainFrame::openEventLog(const QString& path)
{
    // The salvaged copy is opened by the same helper and not by this method, so a copy that fails
    // to open does not lead to a second offer.
    if (CAlertView* view = openEventLogWindow(path)) return view;
    // A damaged log may still hold its records: offered once, the salvaged copy opens as it is.
    const QString salvaged = offerLogSalvage(path);
    return salvaged.isEmpty() ? nullptr : openEventLogWindow(salvaged);
}

CAlertView* CMainFrame::openEventLogWindow(const QString& path)
{
    auto document = std::make_unique<CAlertDoc>(m_config, m_wait);
    // On failure the document is destroyed here and no window has been made yet, so there is
    // nothing to undo.
    if (!document->OnOpenDocument(path)) return nullptr;
    // The reference is taken before the document is moved into the frame. Moving the unique_ptr
    // leaves the object where it is, so the reference stays valid for the close function and the
    // calls below.
    CAlertDoc& opened = *document;
    auto* view = new CAlertView(m_config, m_wait);
    view->attachDocument(opened);
    auto* frame = new CChildFrame(
        view, [&opened] { return opened.CanCloseFrame(); }, std::move(document));
    frame->setWindowTitle(opened.title());
    addEventWindow(*view, *frame);
    frame->show();
    view->OnInitialUpdate();
    return view;
}

CChildFrame* CMainFrame::addDocumentWindow(QWidget* view, std::unique_ptr<QObject> document)
{
    // The view is a plain QWidget here; the cast finds out whether it also implements
    // DocumentCommands. If it does not, the window may close without being asked.
    auto* commands = dynamic_cast<DocumentCommands*>(view);
    auto* frame = new CChildFrame(
        view, [commands] { return commands == nullptr || commands->canClose(); }, std::move(document));
    m_workbook->addSubWindow(frame);
    frame->show();
    return frame;
}

void CMainFrame::addEventWindow(CAlertView& view, CChildFrame& frame)
{
    m_workbook->addSubWindow(&frame);
    connectView(view);
}

// Row and selection changes are tied to the menus and panes here, for the active log and saved
// logs alike. The list must already have its model, since setting another one would bring a new
// selection model that this connection does not follow.
void CMainFrame::connectView(CAlertView& view)
{
    connect(&view, &CAlertView::rowCountChanged, this, &CMainFrame::scheduleStatusUpdate);
    connect(view.list().selectionModel(), &QItemSelectionModel::selectionChanged, this, &CMainFrame::updateMenus);
    connect(&view.list(), &CMainList::contextMenuRequested, this, &CMainFrame::showContextMenu);
    connect(&view.list(), &CMainList::detailsRequested, this, &CMainFrame::showDetails);
    connect(&view.model(), &QAbstractItemModel::rowsInserted, this, &CMainFrame::updateMenus);
    connect(&view.model(), &QAbstractItemModel::rowsRemoved, this, &CMainFrame::updateMenus);
    connect(&view.model(), &QAbstractItemModel::modelReset, this, &CMainFrame::updateMenus);
}

// A batch of more than one event holds the list's redraw, each shown event is counted and may
// raise an alert, and the end of the batch releases the redraw. Call it once per path: the lambdas
// would be connected again by a second call, and each event would count twice.
void CMainFrame::attachArrivalPath(ArrivalPath& arrival)
{
    m_arrival = &arrival;
    connect(&arrival, &ArrivalPath::batchStarting, this, [this](int count) {
        if (count > 1 && m_activeLogView != nullptr) m_activeLogView->holdRedraw(true);
    });
    connect(&arrival, &ArrivalPath::eventShown, this, [this](const CTrap& event) {
        m_tray->CountEvent(event);
        m_tray->RaiseArrivalAlert(event, m_config);
    });
    connect(&arrival, &ArrivalPath::batchDelivered, this, [this] {
        // Released after every batch, including those of one event that never held it, so the end
        // does not have to remember how the batch began.
        if (m_activeLogView != nullptr) m_activeLogView->holdRedraw(false);
        scheduleStatusUpdate();
    });
    connect(&arrival.unknownTraps(), &UnknownTrapInbox::recorded, this, &CMainFrame::scheduleStatusUpdate);
    connect(&arrival.unknownTraps(), &UnknownTrapInbox::cleared, this, &CMainFrame::scheduleStatusUpdate);
    // updateMenus does not touch this action, so it stays enabled from here on.
    action(kCmdUnknownTraps)->setEnabled(true);
}

void CMainFrame::showUnknownTraps()
{
    if (m_arrival == nullptr) return;
    // Created at the first request and then reused. m_unknownTraps is a QPointer, so a window that
    // has been deleted meanwhile is simply made again.
    if (m_unknownTraps == nullptr) {
        m_unknownTraps = new UnknownTrapsWindow(m_arrival->unknownTraps(), m_config.TrapDefs,
                                                userDataFile(loadString(kStrTrapDefFile)), this);
    }
    m_unknownTraps->show();
    m_unknownTraps->raise();
    m_unknownTraps->activateWindow();
}

void CMainFrame::manageDevice()
{
    const DeviceUtilityLaunch launch = deviceUtilityLaunch(
        openSettingsStore()->value(QLatin1String(kUtilityCommandKey)).toString(), selectedEventAddress());
    bool started = false;
    switch (launch.kind) {
    case DeviceUtilityLaunch::NotAnAddress: return;  // the command is disabled for such a row
    // Leaves started false, so a missing program ends in the same message as one that does not
    // start.
    case DeviceUtilityLaunch::NoProgram: break;
    case DeviceUtilityLaunch::Browser: started = QDesktopServices::openUrl(QUrl(launch.url)); break;
    case DeviceUtilityLaunch::Program: started = QProcess::startDetached(launch.program, launch.arguments); break;
    }
    if (!started) {
        ShowErrorBox(kStrManageDeviceError, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
    }
}

QString CMainFrame::selectedEventAddress() const
{
    const CAlertView* view = activeEventView();
    const CTrap* event = view != nullptr ? view->selectedEvent() : nullptr;
    return event != nullptr ? event->address : QString();
}

UnknownTrapsWindow* CMainFrame::unknownTrapsWindow() const
{
    return m_unknownTraps;
}

// isHidden tells whether the pane itself was hidden, not whether it can be seen, so the text is
// also right while the whole frame is hidden in the tray.
QString CMainFrame::unknownTrapsPaneText() const
{
    return m_unknownPane->isHidden() ? QString() : m_unknownPane->text();
}

// Sets every state afresh from the active window, so it can be called at any time and in any
// number. The states for event lists are set first, then a window with DocumentCommands overrides
// them for Save As and the two print commands; changing that order would leave those commands
// disabled for reports and graphs.
void CMainFrame::updateMenus()
{
    CAlertView* view = activeEventView();
    const bool eventList = view != nullptr;
    const bool selected = eventList && view->hasSelection();
    action(kCmdFind)->setEnabled(eventList);
    action(kCmdDetails)->setEnabled(selected);
    action(kCmdClearEvent)->setEnabled(selected);
    action(kCmdManageDevice)->setEnabled(isHostAddress(selectedEventAddress()));
    action(kCmdClearAllEvents)->setEnabled(eventList && view->rowCount() > 0);
    action(kCmdLoadLogEvents)->setEnabled(eventList);
    action(kCmdSaveAs)->setEnabled(eventList);
    action(kCmdPrint)->setEnabled(eventList);
    action(kCmdPrintPreview)->setEnabled(eventList);
    QMdiSubWindow* active = m_workbook->activeSubWindow();
    // The permanent log window refuses to close, so the command is not offered for it.
    action(kCmdClose)->setEnabled(active != nullptr && active != m_activeLogWindow);
    // More than one window means there is at least one besides the permanent log.
    action(kCmdCloseAll)->setEnabled(m_workbook->subWindowList().size() > 1);
    action(kCmdWorkbook)->setChecked(m_workbook->viewMode() == QMdiArea::TabbedView);
    for (const auto& [id, command] : m_actions) {
        if (id >= kCmdFirstReport && id < kCmdFirstReport + kMostReports) command->setEnabled(eventList);
    }
    DocumentCommands* document = activeDocumentCommands();
    const bool graph = document != nullptr && document->handlesCommand(kCmdGraphWizard);
    action(kCmdSave)->setEnabled(graph);
    action(kCmdGraphWizard)->setEnabled(graph);
    m_editMenu->menuAction()->setVisible(graph);
    if (document != nullptr) {
        for (const int id : {kCmdSaveAs, kCmdPrint, kCmdPrintPreview}) {
            action(id)->setEnabled(document->handlesCommand(id));
        }
    }
    showDocumentMenu(document != nullptr ? document->documentMenu() : nullptr);
}

void CMainFrame::showDocumentMenu(QMenu* menu)
{
    // updateMenus runs on each change of selection, so an unchanged menu is left in the bar
    // instead of being removed and inserted again.
    if (menu == m_documentMenu) return;
    // A menu whose window has closed has taken its place in the bar with it.
    if (m_documentMenu != nullptr) menuBar()->removeAction(m_documentMenu->menuAction());
    m_documentMenu = menu;
    if (menu != nullptr) menuBar()->insertAction(m_reportMenu->menuAction(), menu->menuAction());
}

// Unlike activeEventView this has no fallback to a sole window: without an active window there are
// no document commands.
DocumentCommands* CMainFrame::activeDocumentCommands() const
{
    QMdiSubWindow* active = m_workbook->activeSubWindow();
    return active != nullptr ? dynamic_cast<DocumentCommands*>(active->widget()) : nullptr;
}

// Many calls before the event loop runs end in one update: 500 rows inserted in one go start the
// timer once.
void CMainFrame::scheduleStatusUpdate()
{
    if (!m_statusTimer.isActive()) m_statusTimer.start();
}

void CMainFrame::updateStatusPanes()
{
    CAlertView* view = activeEventView();
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        m_panes[i]->setEnabled(view != nullptr);
        if (view == nullptr) {
            m_panes[i]->clear();
            continue;
        }
        CAlertDoc& document = *view->document();
        // The order must match kPanes, as both are read with the same index.
        const qint64 counts[] = {document.log().GetEventCount(), static_cast<qint64>(document.liveList().size()),
                                 view->rowCount()};
        m_panes[i]->setText(countText(kPanes[i].format, counts[i]));
    }
    if (m_arrival != nullptr) {
        // Shown on the first pane whichever window is active, because these counts concern the
        // arrival of traps and not the window in front.
        m_panes[0]->setToolTip(arrivalFunnel(m_arrival->receiverCounters(), m_arrival->counters()));
        const std::uint64_t unknown = m_arrival->unknownTraps().total();
        m_unknownPane->setText(tr("Unknown: %1").arg(unknown));
        m_unknownPane->setVisible(unknown > 0);
    }
}

QStringList CMainFrame::statusPaneTexts() const
{
    QStringList texts;
    for (const QLabel* pane : m_panes) texts.push_back(pane->isEnabled() ? pane->text() : QString());
    return texts;
}

void CMainFrame::onCommand(int id)
{
    // A document window gets the first say, so Save As or Print in a report runs the report's own
    // version. Commands it does not handle fall through to the frame.
    if (DocumentCommands* document = activeDocumentCommands(); document != nullptr && document->handlesCommand(id)) {
        document->runCommand(id);
        updateMenus();
        return;
    }
    CAlertView* view = activeEventView();
    switch (id) {
    case kCmdTrayOpen:
        m_tray->ResetCounts();
        showNormal();
        raise();
        activateWindow();
        break;
    case kCmdTrayExit:
    case kCmdExit:
        // Must be set before close, because closeEvent would otherwise hide the window in the tray
        // instead of ending the program.
        m_exiting = true;
        close();
        break;
    case kCmdFind: showFind(); break;
    case kCmdUnknownTraps: showUnknownTraps(); break;
    case kCmdManageDevice: manageDevice(); break;
    case kCmdDetails: showDetails(); break;
    case kCmdClearEvent:
        if (view != nullptr) view->OnClearEvent();
        break;
    case kCmdClearAllEvents:
        if (view != nullptr) view->OnClearAllEvents();
        break;
    case kCmdLoadLogEvents:
        if (view != nullptr) view->Reload();
        break;
    case kCmdSaveAs: saveActiveAs(); break;
    case kCmdPrint:
    case kCmdPrintPreview:
        if (view != nullptr) {
            const QMdiSubWindow* window = m_workbook->activeSubWindow();
            printList(this, view->list(), id == kCmdPrintPreview,
                      window != nullptr ? window->windowTitle() : QString());
        }
        break;
    case kCmdClose:
        if (QMdiSubWindow* active = m_workbook->activeSubWindow(); active != nullptr) active->close();
        break;
    case kCmdCloseAll: closeAllDocuments(); break;
    case kCmdHelpTopics: showHelp(*this, activeHelpContext()); break;
    case kCmdUsingHelp: showHelp(*this, QString::fromLatin1(kHelpUsingHelp)); break;
    case kCmdWorkbook:
        m_workbook->setViewMode(m_workbook->viewMode() == QMdiArea::TabbedView ? QMdiArea::SubWindowView
                                                                               : QMdiArea::TabbedView);
        break;
    default:
        // Covers open, save, the wizards, the report entries and the recent files, which have no
        // case above. The check on the action matters because onCommand can be called directly,
        // past the menu that would block a disabled command.
        if (action(id) != nullptr && action(id)->isEnabled()) emit programCommand(id);
        break;
    }
    updateMenus();
    scheduleStatusUpdate();
}

QString CMainFrame::activeHelpContext() const
{
    if (activeEventView() != nullptr) return QString::fromLatin1(kHelpEventWindow);
    if (const DocumentCommands* document = activeDocumentCommands(); document != nullptr) {
        return QString::fromLatin1(document->handlesCommand(kCmdGraphWizard) ? kHelpGraphWindow : kHelpReportWindow);
    }
    return QString::fromLatin1(kHelpContents);
}

// The permanent log is brought to the front and left open. Each other window is closed through its
// own closeEvent, so one that refuses stays open while the loop goes on with the rest.
// subWindowList returns a copy, so closing windows does not disturb the loop.
void CMainFrame::closeAllDocuments()
{
    if (m_activeLogWindow != nullptr) m_workbook->setActiveSubWindow(m_activeLogWindow);
    for (QMdiSubWindow* window : m_workbook->subWindowList()) {
        if (window != m_activeLogWindow) window->close();
    }
}

void CMainFrame::showDetails()
{
    CAlertView* view = activeEventView();
    if (view == nullptr || !view->hasSelection()) return;
    CTrapDetailsDlg details(view->eventRows(), this);
    details.exec();
    view->list().setFocus();
}

void CMainFrame::showFind()
{
    if (activeEventView() == nullptr) return;
    // The dialog gets a function instead of the rows, so it can ask for those of the window that
    // is active at that moment. The answer may be null.
    CFindDlg find([this] { return activeEventRows(); }, this);
    find.exec();
}

void CMainFrame::showContextMenu(const QPoint& globalPosition)
{
    // Brings the states up to date before the View menu opens as the context menu, so they fit the
    // row under the selection.
    updateMenus();
    m_viewMenu->exec(globalPosition);
}

void CMainFrame::saveActiveAs()
{
    CAlertView* view = activeEventView();
    if (view == nullptr) return;
    const QStringList filters = {tr("Event Log Files (.log) (*.log)"), tr("Tab Delimited Text (.txt) (*.txt)"),
                                 tr("Comma Delimited Text (.*txt) (*.txt)")};
    QString chosenFilter = filters.front();
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The position in filters plus one is the format: the log filter gives 1, tab delimited 2,
    // comma delimited 3. The order of the list must therefore follow the values of
    // CAlertDoc::SaveFormat.
    const auto format = static_cast<CAlertDoc::SaveFormat>(filters.indexOf(dialog.selectedNameFilter()) + 1);
    view->document()->SaveAs(dialog.selectedFiles().front(), format);
}

// Visits every window of the workbook; the cast skips reports and graphs, which are not event
// lists.
void CMainFrame::refillEventWindows()
{
    for (QMdiSubWindow* window : m_workbook->subWindowList()) {
        if (auto* view = qobject_cast<CAlertView*>(window->widget()); view != nullptr) {
            view->UpdateDeviceNames();
            view->RefillList();
        }
    }
    scheduleStatusUpdate();
}

void CMainFrame::reformatEventTimes()
{
    for (QMdiSubWindow* window : m_workbook->subWindowList()) {
        if (auto* view = qobject_cast<CAlertView*>(window->widget()); view != nullptr) view->ReformatTimes();
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        std::setlocale(LC_TIME, "");
        // Starting a running timer begins its delay again, so the rows are reformatted
        // kLocaleChangeDelay after the last change.
        m_localeTimer.start();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized() && m_config.SystemTray != 0 &&
               m_tray->canHideWindow()) {
        // Hidden after the state change has been handled, so it comes back as a normal window.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The window is only hidden when the tray is in use, no exit was asked for and the tray
    // reports that the window can be hidden. If any of these fails, the close is a real one.
    if (m_config.SystemTray != 0 && !m_exiting && m_tray->canHideWindow()) {
        m_tray->ResetCounts();
        hide();
        event->ignore();
        return;
    }
    // As a document program does: each window with unsaved changes asks first,
    // and Cancel keeps the program running.
    for (QMdiSubWindow* window : m_workbook->subWindowList()) {
        auto* commands = dynamic_cast<DocumentCommands*>(window->widget());
        if (commands == nullptr) continue;
        // The window is brought to the front so that the user sees which document the question is
        // about.
        m_workbook->setActiveSubWindow(window);
        if (!commands->canClose()) {
            // The exit is called off, so the next close from the title bar hides the window in the
            // tray again if that is set. Nothing has been saved or signalled at this point, since
            // the loop runs before any of that.
            m_exiting = false;
            event->ignore();
            return;
        }
    }
    // Reached once every document window has agreed. The window state is stored before the
    // settings signal goes out, so it is already in the settings store when the receivers run.
    emit stopLoggingRequested();
    writeWindowState();
    emit saveSettingsRequested();
    event->accept();
}

// The minimum is applied first and the available area last, so the window never exceeds the
// screen. An area of 1920 by 1040 gives 1280 by 693; 800 by 600 gives 640 by 480, as two thirds
// would be too small; 600 by 400 gives 600 by 400.
QRect firstWindowGeometry(const QRect& available)
{
    constexpr int kMinimumWidth = 640;
    constexpr int kMinimumHeight = 480;
    const QSize size(std::min(available.width(), std::max(kMinimumWidth, available.width() * 2 / 3)),
                     std::min(available.height(), std::max(kMinimumHeight, available.height() * 2 / 3)));
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
}

void CMainFrame::readWindowState()
{
    const auto store = openSettingsStore();
    const QRect current = normalGeometry();
    // The stored right and bottom lie one past the last pixel, while QRect counts the last pixel
    // itself, hence the 1 taken off. A window at left 100 with width 800 is stored as 100 and 900
    // and read back as 100 to 899. A missing edge falls back to the current geometry.
    const QRect stored(QPoint(readInt(*store, placementKey("left"), current.left()),
                              readInt(*store, placementKey("top"), current.top())),
                       QPoint(readInt(*store, placementKey("right"), current.right() + 1) - 1,
                              readInt(*store, placementKey("bottom"), current.bottom() + 1) - 1));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The primary screen's full size, measured from its corner at 0, 0. Without a screen the
    // rectangle is empty and no stored placement matches.
    const QRect screenArea = screen != nullptr ? QRect(QPoint(0, 0), screen->size()) : QRect();
    // The left edge stands for the whole placement: if it is missing, this counts as a first
    // start. A placement that is stored but invalid or off the screen leaves the geometry as it
    // is.
    if (!store->contains(placementKey("left"))) {
        if (screen != nullptr) setGeometry(firstWindowGeometry(screen->availableGeometry()));
    } else if (stored.isValid() && stored.intersects(screenArea)) {
        setGeometry(stored);
    }
    // On a first start there are no bytes; restoreState then fails and leaves the bars as
    // createToolBar placed them.
    restoreState(store->value(QLatin1String(kBarStateKey)).toByteArray());
    m_workbook->setViewMode(readInt(*store, QLatin1String(kWorkbookModeKey), 1) != 0 ? QMdiArea::TabbedView
                                                                                     : QMdiArea::SubWindowView);
}

void CMainFrame::writeWindowState() const
{
    const auto store = openSettingsStore();
    // normalGeometry is the size the window returns to, so a maximised or minimised window does
    // not store its maximised or minimised rectangle as its placement.
    const QRect normal = normalGeometry();
    const ShowCommand show =
        isMaximized() ? ShowCommand::Maximized : (isMinimized() ? ShowCommand::Minimized : ShowCommand::Normal);
    constexpr int kNoPoint = -1;
    const std::pair<const char*, int> values[] = {
        {"showCmd", static_cast<int>(show)},
        {"flags", 0},
        {"ptMinPosition.x", kNoPoint},
        {"ptMinPosition.y", kNoPoint},
        {"ptMaxPosition.x", kNoPoint},
        {"ptMaxPosition.y", kNoPoint},
        {"left", normal.left()},
        {"right", normal.right() + 1},
        {"top", normal.top()},
        {"bottom", normal.bottom() + 1},
    };
    for (const auto& [name, value] : values) store->setValue(placementKey(name), value);
    store->setValue(QLatin1String(kBarStateKey), saveState());
    store->setValue(QLatin1String(kWorkbookModeKey), m_workbook->viewMode() == QMdiArea::TabbedView ? 1 : 0);
}

}  // namespace vexmon
