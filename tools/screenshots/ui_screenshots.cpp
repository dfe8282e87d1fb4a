// Takes the screenshots of the desktop monitor that scripts/screenshots asks
// for: the real program is started on a loopback port, fed traps of mixed
// severities by Net-SNMP's snmptrap, and its main window, event details and
// find dialog are grabbed to PNG files, with the "Please Wait" dialog part way
// through a load, every page of the log and view sheets, Preferences, the
// add-device and community name dialogs, and a sheet of the program's icons at
// 16 and 32 pixels; then a report window over the events, a page of its print
// preview and the report wizard's pages; the graph selection dialog, graph
// windows drawn from the report, the Graph Editor and a graph's print preview;
// the "Unknown Traps" window over a few traps without a definition, and the
// definition editor on one of them; last the help window on a page of the
// user guide, and the print dialog "Select Report".
//
//   ui_screenshots --out DIR --trap-port PORT --data-dir DIR --guide-dir DIR [--count N]
// The settings come from VEXMON_SETTINGS (the script writes a fresh file).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <vector>

#include "base/data_files.h"
#include "base/help_guide.h"
#include "base/settings_store.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "filters/event_filter.h"
#include "monitor/arrival_path.h"
#include "monitor/definition_writer.h"
#include "monitor/monitor.h"
#include "ui/add_device_dlg.h"
#include "ui/alert_view.h"
#include "ui/config_prefs_dlg.h"
#include "ui/definition_editor.h"
#include "ui/desktop_app.h"
#include "ui/event_rows.h"
#include "ui/filter_sheets.h"
#include "ui/find_dlg.h"
#include "ui/graph_dlg.h"
#include "ui/graph_doc.h"
#include "ui/graph_editor.h"
#include "ui/graph_selection.h"
#include "ui/graph_view.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/main_frame.h"
#include "ui/report_print.h"
#include "ui/report_view.h"
#include "ui/trap_details_dlg.h"
#include "ui/unknown_traps_window.h"
#include "ui/wait_dialog.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon {
namespace {

constexpr int kGiveUpMs = 60000;
constexpr char kEnterprise[] = "1.3.6.1.4.1.32473";
constexpr char kPortOid[] = "1.3.6.1.4.1.32473.6.2.1.0";
constexpr char kPortNameOid[] = "1.3.6.1.4.1.32473.6.2.2.0";
constexpr char kPortStatusOid[] = "1.3.6.1.4.1.32473.6.2.3.0";
constexpr char kIfIndexOid[] = "1.3.6.1.2.1.2.2.1.1";

// The snmptrap arguments of trap number i: print-server traps (specific 1 to 5:
// paper out, toner low, offline, cover open, online) and a few generic ones,
// from a handful of loopback source addresses.
QStringList trapArguments(int i, quint16 port)
{
    const QString source = QStringLiteral("127.0.0.%1").arg(10 + i % 7);
    QStringList args{QStringLiteral("--clientaddr=") + source,
                     QStringLiteral("-v"),
                     QStringLiteral("1"),
                     QStringLiteral("-c"),
                     QStringLiteral("public"),
                     QStringLiteral("127.0.0.1:%1").arg(port)};
    const int kind = i % 9;
    const int printerPort = 1 + i % 4;
    if (kind < 6) {
        static constexpr int kSpecific[] = {1, 2, 3, 4, 5, 2};
        static constexpr int kStatus[] = {3, 4, 2, 5, 1, 4};
        args << QLatin1String(kEnterprise) << source << QStringLiteral("6") << QString::number(kSpecific[kind])
             << QString() << QLatin1String(kPortOid) << QStringLiteral("i") << QString::number(printerPort)
             << QLatin1String(kPortNameOid) << QStringLiteral("s") << QStringLiteral("Tray %1").arg(printerPort)
             << QLatin1String(kPortStatusOid) << QStringLiteral("i") << QString::number(kStatus[kind]);
        return args;
    }
    static constexpr int kGeneric[] = {2, 3, 4};  // link down, link up, authentication failure
    args << QLatin1String(kEnterprise) << source << QString::number(kGeneric[kind - 6]) << QStringLiteral("0")
         << QString();
    if (kind != 8) {
        args << QStringLiteral("%1.%2").arg(QLatin1String(kIfIndexOid)).arg(printerPort) << QStringLiteral("i")
             << QString::number(printerPort);
    }
    return args;
}

bool save(const QPixmap& picture, const QString& path)
{
    const bool saved = picture.save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    std::fflush(saved ? stdout : stderr);
    return saved;
}

// Each icon at 16 and 32 pixels on a light and a dark strip, and the 16-pixel
// one enlarged without smoothing, so that every pixel can be judged.
QPixmap iconSheet()
{
    const std::vector<QIcon> icons = {
        programIcon(),
        trayStateIcon(TrayIconId::NoNewEvents),
        trayStateIcon(TrayIconId::Urgent),
        trayStateIcon(TrayIconId::Warning),
        trayStateIcon(TrayIconId::Informational),
        trayStateIcon(TrayIconId::Debug),
        severityIcon(kStrSeverityUrgent),
        severityIcon(kStrSeverityWarning),
        severityIcon(kStrSeverityInformational),
        severityIcon(kStrSeverityDebug),
        severityIcon(kStrSeverityNote),
    };
    constexpr int kCell = 140;
    constexpr int kZoom = 6;
    QPixmap sheet(kCell * static_cast<int>(icons.size()), 230);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.fillRect(0, 50, sheet.width(), 40, QColor(0x30, 0x30, 0x30));
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const int x = static_cast<int>(i) * kCell + 10;
        for (const int y : {10, 54}) {
            painter.drawPixmap(x, y + 8, icons[i].pixmap(16, 16));
            painter.drawPixmap(x + 30, y, icons[i].pixmap(32, 32));
        }
        const QImage small = icons[i].pixmap(16, 16).toImage();
        painter.drawImage(QRect(x, 100, 16 * kZoom, 16 * kZoom), small);
    }
    return sheet;
}

// Each of the report wizard's pages, over the log being written.
bool wizardShots(CMainFrame& frame, CConfig& config, const QDir& out)
{
    bool saved = true;
    config.ReportFiles = {QDir(config.LogFileDirectory).filePath(QStringLiteral("Event1.log"))};
    config.ReportDirs = {config.LogFileDirectory};
    CWizardReportSheet wizard(config, &frame);
    wizard.resize(620, 480);
    wizard.show();
    const char* const pages[] = {"wizard_logs.png", "wizard_date_time.png", "wizard_devices.png", "wizard_events.png",
                                 "wizard_report.png"};
    for (const char* page : pages) {
        QApplication::processEvents();
        saved = save(wizard.grab(), out.filePath(QString::fromLatin1(page))) && saved;
        wizard.next();
    }
    wizard.reject();
    return saved;
}

// The "Events by Device" report over the shown events and a page of its print
// preview.
bool reportShots(CMainFrame& frame, const QDir& out)
{
    frame.onCommand(kCmdFirstReport + 1);
    QApplication::processEvents();
    bool saved = save(frame.grab(), out.filePath(QStringLiteral("report_window.png")));
    QMdiSubWindow* window = frame.workbook()->activeSubWindow();
    auto* view = window != nullptr ? dynamic_cast<CReportView*>(window->widget()) : nullptr;
    if (view == nullptr) {
        std::fputs("ui_screenshots: the report window did not open\n", stderr);
        return false;
    }

    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &frame);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [view](QPrinter* target) {
        CReport report;
        report.ResetPrintJob(2, view->windowTitle());
        report.LoadListForPrint(view->list(), false);
        printReport(report, *target);
    });
    preview.resize(820, 900);
    preview.show();
    QApplication::processEvents();
    saved = save(preview.grab(), out.filePath(QStringLiteral("print_preview.png"))) && saved;
    preview.close();

    return saved;
}

// From the report window that reportShots left open: the selection dialog for
// a bar chart and a pie, the graph windows they make, and the Graph Editor.
bool graphShots(CMainFrame& frame, const QDir& out)
{
    CReportView* report = nullptr;
    for (QMdiSubWindow* window : frame.workbook()->subWindowList()) {
        if (auto* view = dynamic_cast<CReportView*>(window->widget()); view != nullptr) report = view;
    }
    if (report == nullptr) {
        std::fputs("ui_screenshots: no report window to draw a graph from\n", stderr);
        return false;
    }
    const ReportTable& table = report->list().table();
    bool saved = true;
    const auto shootGraph = [&](GraphKind kind, const char* dialogName, const char* windowName) {
        GraphSelection selection(table, kind, {});
        {
            CGraphDlg dialog(selection, &frame);
            dialog.show();
            QApplication::processEvents();
            saved = save(dialog.grab(), out.filePath(QString::fromLatin1(dialogName))) && saved;
            dialog.reject();
        }
        GraphRequest request;
        request.title = report->document().title();
        request.dateTimeReport = report->document().dateTimeFlag() != 0;
        selection.fillRequest(request);
        CGraphView* view = openGraphWindow(frame, CGraphDocument::fromRequest(table, request));
        view->parentWidget()->showMaximized();
        QApplication::processEvents();
        saved = save(frame.grab(), out.filePath(QString::fromLatin1(windowName))) && saved;
        return view;
    };
    shootGraph(GraphKind::Pie, "graph_dialog_pie.png", "graph_window_pie.png");
    CGraphView* bars = shootGraph(GraphKind::VerticalBar, "graph_dialog.png", "graph_window.png");

    CGraphEditorDlg editor(bars->document().graph(), &frame);
    editor.show();
    QApplication::processEvents();
    saved = save(editor.grab(), out.filePath(QStringLiteral("graph_editor.png"))) && saved;
    editor.reject();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, &frame);
    const GraphData graph = bars->document().graph();
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&graph](QPrinter* target) { printGraph(graph, *target); });
    preview.resize(1000, 760);
    preview.show();
    QApplication::processEvents();
    saved = save(preview.grab(), out.filePath(QStringLiteral("graph_print_preview.png"))) && saved;
    preview.close();
    return saved;
}

// Traps of an enterprise that trapdef.ini does not define, sent with snmptrap
// and awaited in the inbox; then the window over them and the editor on the
// newest. False when a trap did not arrive or a picture was not written.
bool unknownTrapShots(CMainFrame& frame, ArrivalPath& arrival, CTrapDefArray& definitions, quint16 port,
                      const QDir& out)
{
    constexpr int kUnknown = 3;
    const int before = arrival.unknownTraps().size();
    for (int i = 0; i < kUnknown; ++i) {
        const QString source = QStringLiteral("127.0.0.%1").arg(30 + i);
        QProcess::execute(QStringLiteral("snmptrap"),
                          {QStringLiteral("--clientaddr=") + source, QStringLiteral("-v"), QStringLiteral("1"),
                           QStringLiteral("-c"), QStringLiteral("public"), QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("1.3.6.1.4.1.32473.40"), source, QStringLiteral("6"), QString::number(7 + i),
                           QString(), QStringLiteral("1.3.6.1.4.1.32473.40.1.1.0"), QStringLiteral("i"),
                           QString::number(2 + i), QStringLiteral("1.3.6.1.4.1.32473.40.1.2.0"), QStringLiteral("s"),
                           QStringLiteral("Stacker %1 full").arg(i + 1)});
    }
    QElapsedTimer waited;
    waited.start();
    while (arrival.unknownTraps().size() < before + kUnknown && waited.elapsed() < kGiveUpMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (arrival.unknownTraps().size() < before + kUnknown) {
        std::fputs("ui_screenshots: the unknown traps did not arrive\n", stderr);
        return false;
    }
    frame.onCommand(kCmdUnknownTraps);
    UnknownTrapsWindow* window = frame.unknownTrapsWindow();
    window->table()->resizeColumnsToContents();
    window->table()->selectRow(arrival.unknownTraps().size() - 1);
    QApplication::processEvents();
    bool saved = save(window->grab(), out.filePath(QStringLiteral("unknown_traps.png")));
    // Shown and cancelled: trapdef.ini stays as it is.
    DefinitionEditorDlg editor(definitionSection(arrival.unknownTraps().at(arrival.unknownTraps().size() - 1)),
                               findDataFile(QStringLiteral("trapdef.ini")), definitions, window);
    editor.show();
    QApplication::processEvents();
    saved = save(editor.grab(), out.filePath(QStringLiteral("definition_editor.png"))) && saved;
    editor.reject();
    window->close();
    return saved;
}

}  // namespace
}  // namespace vexmon

int main(int argc, char** argv)
{
    using namespace vexmon;
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{QStringLiteral("out"), QStringLiteral("Folder for the PNG files."), QStringLiteral("dir")},
         {QStringLiteral("trap-port"), QStringLiteral("Loopback trap port."), QStringLiteral("port")},
         {QStringLiteral("data-dir"), QStringLiteral("Where trapdef.ini is."), QStringLiteral("dir")},
         {QStringLiteral("guide-dir"), QStringLiteral("Where the user guide is."), QStringLiteral("dir")},
         {QStringLiteral("count"), QStringLiteral("Traps to send."), QStringLiteral("n"), QStringLiteral("50")}});
    parser.process(application);
    const QDir out(parser.value(QStringLiteral("out")));
    const auto port = static_cast<quint16>(parser.value(QStringLiteral("trap-port")).toUInt());
    const int count = parser.value(QStringLiteral("count")).toInt();
    if (!out.exists() || port == 0 || count <= 0) {
        std::fputs("ui_screenshots: --out must be an existing folder and --trap-port a port\n", stderr);
        return 2;
    }

    setDataDirectory(parser.value(QStringLiteral("data-dir")));
    setGuideDirectory(parser.value(QStringLiteral("guide-dir")));
    // Screenshots run on scratch settings and never discover: nothing leaves the machine.
    openSettingsStore()->setValue(QStringLiteral("Preferences/DiscoveryMode"), 2);
    DesktopApp desktop(TransportOverrides{port, QStringLiteral("127.0.0.1")});
    if (!desktop.start()) return 1;
    CMainFrame& frame = *desktop.frame();
    frame.resize(1180, 760);

    int shown = 0;
    int status = 1;
    auto shoot = [&] {
        frame.raise();
        frame.activateWindow();
        QApplication::processEvents();
        bool saved = save(frame.grab(), out.filePath(QStringLiteral("main_window.png")));

        EventRows& rows = frame.activeLogView()->eventRows();
        rows.selectOnly(4);
        CTrapDetailsDlg details(rows, &frame);
        details.show();
        QApplication::processEvents();
        saved = save(details.grab(), out.filePath(QStringLiteral("details.png"))) && saved;
        details.close();

        CFindDlg find([&rows] { return &rows; }, &frame);
        FindOptions options;
        options.searchText = QStringLiteral("toner");
        find.setOptions(options);
        find.show();
        QApplication::processEvents();
        saved = save(find.grab(), out.filePath(QStringLiteral("find.png"))) && saved;
        find.close();

        // Before the sheets' devices below narrow the view filter to other addresses.
        saved = reportShots(frame, out) && saved;

        // The settings sheets page by page, Preferences and the small dialogs. The
        // device pages show their trees: two devices, ports of one selected.
        CConfig& config = desktop.monitor().config();
        config.Devices.Add(CDevice(QStringLiteral("Print Server 7"), QStringLiteral("192.0.2.7"), 0x3, 0x3, 0x3, 3));
        config.Devices.Add(CDevice(QStringLiteral("Front Desk"), QStringLiteral("192.0.2.20"), 0, 0, 0, 2));
        config.LogSelectionMethod = static_cast<int>(SelectionMethod::DeviceAddress);
        config.ViewSelectionMethod = static_cast<int>(SelectionMethod::DeviceAddress);
        const auto shootSheet = [&](CPropertySheet& sheet, const QString& name) {
            sheet.show();
            for (int i = 0; i < sheet.pageCount(); ++i) {
                sheet.SetActivePage(i);
                QApplication::processEvents();
                saved = save(sheet.grab(), out.filePath(QStringLiteral("%1_%2.png").arg(name).arg(i + 1))) && saved;
            }
            sheet.reject();
        };
        {
            CLogSheet sheet(config, desktop.monitor().activeDocument(), &frame);
            shootSheet(sheet, QStringLiteral("log_sheet"));
        }
        {
            CViewSheet sheet(config, &frame);
            shootSheet(sheet, QStringLiteral("view_sheet"));
        }
        const auto shootDialog = [&](QDialog& dialog, const char* name) {
            dialog.show();
            QApplication::processEvents();
            saved = save(dialog.grab(), out.filePath(QString::fromLatin1(name))) && saved;
            dialog.reject();
        };
        {
            CConfigPrefsDlg preferences(config, {true, true, false}, &frame);
            shootDialog(preferences, "preferences.png");
            CIpAddDeviceDlg ip(&frame);
            shootDialog(ip, "add_device_ip.png");
            CIpxAddDeviceDlg ipx(&frame);
            shootDialog(ipx, "add_device_ipx.png");
            CCommNameDlg name(&frame);
            shootDialog(name, "community_name.png");
            CReportDlg selectReport(true, &frame);
            shootDialog(selectReport, "select_report.png");
        }

        CWaitEvent& wait = desktop.monitor().wait();
        wait.BeginWait(&frame, nullptr, false);
        wait.SetWaitText(QStringLiteral("Loading Events... 300"));
        wait.SetWaitProgress(40);
        QApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* waitDialog = qobject_cast<CWaitDialog*>(window); waitDialog != nullptr) {
                saved = save(waitDialog->grab(), out.filePath(QStringLiteral("please_wait.png"))) && saved;
            }
        }
        wait.EndWait();

        saved = save(iconSheet(), out.filePath(QStringLiteral("icons.png"))) && saved;
        saved = wizardShots(frame, desktop.monitor().config(), out) && saved;
        saved = graphShots(frame, out) && saved;
        saved = unknownTrapShots(frame, desktop.monitor().arrival(), desktop.monitor().config().TrapDefs, port, out) &&
                saved;
        if (HelpWindow* help = showHelp(frame, QStringLiteral("Preferences")); help != nullptr) {
            help->resize(760, 620);
            QApplication::processEvents();
            saved = save(help->grab(), out.filePath(QStringLiteral("help_window.png"))) && saved;
            help->close();
        } else {
            saved = false;
        }
        status = saved ? 0 : 1;
        // Ends as the user would, with the "Stop Logging" note and the settings saved.
        frame.onCommand(kCmdTrayExit);
    };
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&desktop.monitor().arrival(), &ArrivalPath::batchDelivered, &frame, [&](int, int batchShown) {
        shown += batchShown;
        if (shown < count) return;
        // Every trap is in: the shots may take longer than the wait for them.
        giveUp.stop();
        QTimer::singleShot(0, &frame, shoot);
    });
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        std::fprintf(stderr, "ui_screenshots: only %d of %d traps were shown\n", shown, count);
        QApplication::quit();
    });
    giveUp.start(kGiveUpMs);

    // One snmptrap at a time, started when the last has finished.
    QProcess sender;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIBS"), QString());
    sender.setProcessEnvironment(environment);
    int sent = 0;
    auto sendNext = [&] {
        if (sent == count) return;
        sender.start(QStringLiteral("snmptrap"), trapArguments(sent++, port));
    };
    QObject::connect(&sender, &QProcess::finished, &frame, sendNext);
    QObject::connect(&sender, &QProcess::errorOccurred, [&](QProcess::ProcessError) {
        std::fputs("ui_screenshots: snmptrap could not be run (Debian package snmp)\n", stderr);
        QApplication::quit();
    });
    QTimer::singleShot(0, &frame, sendNext);
    QApplication::exec();
    return status;
}
