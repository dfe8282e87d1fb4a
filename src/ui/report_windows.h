// Where report windows come from: a report run over the active event window's
// cached events (the Report menu), over the wizard's logs, or a saved report
// opened again. Each shows its messages (2616, 2509, 2625, 2510, 2632, 2633)
// and makes a window only for a report there is to show.
//
//   ReportWindows reports(frame, config, wait, [&] { return monitor.receiver().sessionHandle(); });
//   reports.runOnEventWindow(id - kCmdFirstReport, *frame.activeEventView());
//   reports.openSaved(path);
#pragma once

#include <QString>

#include <functional>

#include "reports/trap_report.h"
#include "snmp/snmpapi.h"
#include "ui/config_dev_page.h"

namespace vexmon {

class CAlertView;
class CChildFrame;
class CConfig;
class CMainFrame;
class CReportView;
class CWaitEvent;

class ReportWindows {
public:
    // receiverSession: the receiver's engine session, 0 when it is not open (a
    // session of its own is then opened for the run).
    ReportWindows(CMainFrame& frame, CConfig& config, CWaitEvent& wait, std::function<HSNMP_SESSION()> receiverSession);

    // Command 1000 + report: the window's cached events through the view filter,
    // titled "<report> - <log file name>". Null when nothing matched (2616).
    CReportView* runOnEventWindow(int report, CAlertView& events);
    // The wizard's Finish: "ReportFiles", then "ReportDirs", through the report
    // filter, report "ReportSelection". Null when given up, failed or empty.
    CReportView* runOnReportLogs();
    // Command 514: the wizard, its device page asking the print servers through
    // the sources; on Finish the settings are saved (when changed), the event
    // windows take the devices' names, and the report is built as
    // runOnReportLogs builds it.
    CReportView* runWizard(DeviceSources sources);
    // A report saved as text; null after 2632 or 2633.
    CReportView* openSaved(const QString& path);

private:
    CReportView* show(const QString& title, const QString& path, ReportTable table, int dateTimeFlag);
    // Runs the engine under the wait dialog with a decoding session of its own, then
    // shows the table, or 2616 when nothing matched.
    using ReportRun = std::function<ReportOutcome(CTrapReport&, ReportDecoder&, ReportTable&)>;
    CReportView* build(int report, const QString& title, const ReportRun& run);

    CMainFrame& m_frame;
    CConfig& m_config;
    CWaitEvent& m_wait;
    std::function<HSNMP_SESSION()> m_receiverSession;
};

}  // namespace vexmon
