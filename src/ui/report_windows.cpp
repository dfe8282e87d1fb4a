/*
 * Turns reports into windows: a report run over cached events or over logs, or one read back from
 * a saved file. The two kinds of run check the report index and name the window, then give build a
 * function that calls the engine; build runs it under the wait dialog and passes a table with rows
 * on to show. openSaved reads its table and goes to show directly. show makes the document, the
 * view and the frame and connects the graph menu. Settings and report definitions come from one
 * shared config, which the wizard may change just before its run.
 */
#include "ui/report_windows.h"

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "events/trap_msg.h"
#include "reports/report_logs.h"
#include "snmp/window_messages.h"
#include "ui/alert_view.h"
#include "ui/graph_view.h"
#include "ui/main_frame.h"
#include "ui/report_view.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon {

namespace {

const QLatin1String kDateTimeKey("<DateTime>");

QString processedText(int count)
{
    return loadString(kStrReportEventsProcessed).replace(QLatin1String("%d"), QString::number(count));
}

// The "Please Wait" dialog during a run, Cancel keeping what was counted: the
// count changes with each paced pump.
class WaitProgress final : public ReportProgress {
public:
    explicit WaitProgress(CWaitEvent& wait) : m_wait(wait), m_pump(wait) {}
    bool eventsRead(int count) override
    {
        // Between paced pumps the count is dropped and the run goes on. When one is due the text
        // is set first, so that the pump works with the new count.
        if (!m_pump.due()) return true;
        m_wait.SetWaitText(processedText(count));
        return m_pump.pump();
    }

private:
    CWaitEvent& m_wait;
    PacedPump m_pump;
};

// The receiver's session, or one of the run's own when the receiver is closed.
class RunSession {
public:
    explicit RunSession(HSNMP_SESSION receiver) : m_handle(receiver)
    {
        // A receiver session is borrowed and m_own stays 0, so the destructor closes just a
        // session opened here. If SnmpOpen fails, the handle stays 0 and the run goes on with
        // that.
        if (m_handle != 0) return;
        const HSNMP_SESSION own = SnmpOpen(nullptr, snmp::kSessionMessage);
        if (own != SNMPAPI_FAILURE) m_handle = m_own = own;
    }
    // A copy would close the same session a second time.
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;
    ~RunSession()
    {
        if (m_own != 0) SnmpClose(m_own);
    }
    HSNMP_SESSION handle() const { return m_handle; }

private:
    HSNMP_SESSION m_handle = 0;
    HSNMP_SESSION m_own = 0;
};

}  // namespace

ReportWindows::ReportWindows(CMainFrame& frame, CConfig& config, CWaitEvent& wait,
                             std::function<HSNMP_SESSION()> receiverSession)
    : m_frame(frame), m_config(config), m_wait(wait), m_receiverSession(std::move(receiverSession))
{
}

CReportView* ReportWindows::show(const QString& title, const QString& path, ReportTable table, int dateTimeFlag)
{
    auto document = std::make_unique<CReportDoc>(title, path);
    document->setDateTimeFlag(dateTimeFlag);
    // The view keeps a reference to the document. Moving the pointer into addDocumentWindow below
    // leaves the object itself where it is.
    auto* view = new CReportView(*document);
    // Built or read, a report's columns fit what they show.
    view->list().setTable(std::move(table), CRptListCtrl::Widths::FitContents);
    CChildFrame* frame = m_frame.addDocumentWindow(view, std::move(document));
    frame->setWindowTitle(title);
    CMainFrame& mainFrame = m_frame;
    // The lambda holds the main frame and the view, not this object; with the view as context the
    // connection ends when the view is destroyed.
    QObject::connect(&view->list(), &CRptListCtrl::graphCommand, view,
                     [&mainFrame, view](int id) { graphFromReport(mainFrame, *view, id); });
    return view;
}

CReportView* ReportWindows::build(int report, const QString& title, const ReportRun& run)
{
    const RunSession session(m_receiverSession());
    CTrapMsg message(m_config);
    WaitProgress progress(m_wait);
    ReportDecoder decoder{message, session.handle(), &progress};
    ReportTable table;
    ReportOutcome outcome = ReportOutcome::NoRows;
    {
        // The scope ends with this block, before a message or the report window comes up.
        const WaitScope scope(m_wait, processedText(0), &m_frame);
        CTrapReport engine(m_config);
        outcome = run(engine, decoder, table);
    }
    if (outcome == ReportOutcome::ReadFailed) return nullptr;
    if (outcome == ReportOutcome::NoRows) {
        ShowErrorBox(kStrNoEventsMatched, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    // Only the first 10 characters are compared, so a key with more text after "<DateTime>" also
    // sets the flag to 1.
    const bool byTime = m_config.ReportDefs.at(report).key.left(kDateTimeKey.size()) == kDateTimeKey;
    return show(title, QString(), std::move(table), byTime ? 1 : 0);
}

CReportView* ReportWindows::runOnEventWindow(int report, CAlertView& events)
{
    // build looks the definition up by this index again without a check of its own, so a bad one
    // has to stop here.
    if (report < 0 || report >= m_config.ReportDefs.size() || events.document() == nullptr) return nullptr;
    CAlertDoc& document = *events.document();
    // Named for what it counts: several windows of one report stay apart.
    const QString title =
        m_config.ReportDefs.at(report).name + QStringLiteral(" - cached events of ") + document.log().GetFileName();
    // build calls the lambda before it returns, so capturing locals by reference holds.
    return build(report, title, [&](CTrapReport& engine, ReportDecoder& decoder, ReportTable& table) {
        return engine.RunOnCache(report, document.liveList(), viewFilter(m_config), decoder, table);
    });
}

CReportView* ReportWindows::runOnReportLogs()
{
    const int report = m_config.ReportSelection;
    if (report < 0 || report >= m_config.ReportDefs.size()) return nullptr;
    ReportLogs logs;
    if (!openReportLogs(m_config.ReportFiles, m_config.ReportDirs, logs)) return nullptr;
    QString counted = logs.paths.isEmpty() ? QString() : QFileInfo(logs.paths.front()).fileName();
    // With 3 logs, more is 2 and the title ends in the first name and " and 2 more logs". With
    // none, the signed size gives -1 and nothing is added.
    if (const qsizetype more = logs.paths.size() - 1; more > 0) {
        counted += more == 1 ? QStringLiteral(" and 1 more log") : QStringLiteral(" and %1 more logs").arg(more);
    }
    return build(report, m_config.ReportDefs.at(report).name + QStringLiteral(" - ") + counted,
                 [&](CTrapReport& engine, ReportDecoder& decoder, ReportTable& table) {
                     return engine.RunOnLogs(report, logs.pointers(), reportFilter(m_config), decoder, table);
                 });
}

CReportView* ReportWindows::runWizard(DeviceSources sources)
{
    {
        // The block destroys the wizard before the report runs. Giving up returns before the save
        // below.
        CWizardReportSheet wizard(m_config, &m_frame);
        wizard.devicePage().setDeviceSources(std::move(sources));
        if (wizard.exec() != QDialog::Accepted) return nullptr;
    }
    if (m_config.Modified) {
        m_config.save();
        m_config.Modified = false;
        // The device page may have named devices anew.
        m_frame.refillEventWindows();
    }
    return runOnReportLogs();
}

CReportView* ReportWindows::openSaved(const QString& path)
{
    ReportTable table;
    unsigned cause = 0;
    // A result other than 0 is the number of the message to show; cause adds a file system error
    // when it is not 0.
    if (const int result = readReportFile(path, table, cause); result != 0) {
        ShowErrorBox(static_cast<unsigned>(result), ErrorCategory::Program, cause,
                     cause != 0 ? ErrorCategory::FileSystem : ErrorCategory::None, path, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    // The window is titled with the bare file name while the document keeps the whole path. A
    // report read back gets date-time flag 0.
    return show(QFileInfo(path).fileName(), path, std::move(table), 0);
}

}  // namespace vexmon
