// vexmon: the desktop monitor, the same monitor without windows (--headless, or
// when no display can be reached), `vexmon dump FILE...`, `vexmon report NAME PATH...`,
// `vexmon discover` and `vexmon graph IN OUT`.
#include <arpa/inet.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/data_files.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "config/config.h"
#include "monitor/discover_command.h"
#include "monitor/graph_command.h"
#include "monitor/headless.h"
#include "monitor/log_dump.h"
#include "monitor/report_command.h"
#include "monitor/single_instance.h"
#include "snmp/udp_socket.h"
#include "ui/desktop_app.h"
#include "ui/display_mode.h"

namespace {

// Also the status of a report's usage errors, because there 2 already tells the caller that no
// event matched.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The command words count only as the first argument. In `vexmon --headless dump` the word is an
// ordinary positional argument and is refused as unexpected.
constexpr char kDumpCommand[] = "dump";
constexpr char kReportCommand[] = "report";
constexpr char kDiscoverCommand[] = "discover";
constexpr char kGraphCommand[] = "graph";

// What parseCommandLine hands to main. At most one of dump, report and discover is true; with none
// of them the monitor itself runs, with or without windows. main may still turn headless on after
// parsing, when no display is found.
struct CommandLine {
    bool dump = false;
    bool salvage = false;
    // Empty unless --into was given; the parser lets a non-empty name through only together with
    // dump, --salvage and exactly one file, and runDump relies on that.
    QString salvageInto;
    bool report = false;
    bool discover = false;
    vexmon::ReportCommand reportCommand;
    vexmon::DiscoverRequest discoverRequest;
    bool headless = false;
    bool printUnknown = false;
    QStringList files;
    vexmon::TransportOverrides overrides;
};

QString usageText(const QCommandLineParser& parser)
{
    // The parser's help text opens with its own usage line and a blank line, as no description is
    // set; section() from field 2 drops both, so that only the option list follows the usage
    // written here.
    return QStringLiteral("Usage: vexmon [options]\n"
                          "       vexmon dump [options] FILE...\n"
                          "       vexmon dump --salvage [--into NEW.log] [options] FILE...\n"
                          "       vexmon report [options] NAME PATH...\n"
                          "       vexmon discover [--target ADDRESS] [--multicast] [--ipx] [--bindery] [options]\n"
                          "       vexmon graph [--kind N] [--columns A,B,...] [--rows I,J,...] IN OUT\n\n"
                          "Without --headless the desktop monitor starts; with no display it runs headless.\n"
                          "dump prints every record of event log files, one tab-separated line each.\n"
                          "dump --salvage reads a damaged log block by block, whatever its header says, and\n"
                          "prints every intact record in time order (--into: writes them to a new log\n"
                          "instead); the damaged file is only read.\n"
                          "report computes the report NAME of rptdef.ini over event log files and folders (each\n"
                          "folder's *.log files) and prints it as Save As writes it; status 0 when printed,\n"
                          "2 when no event matched, 1 on any other failure.\n"
                          "discover searches the network for print servers as the settings say and prints one\n"
                          "tab-separated line for each: address, name, product number, type, version, MAC\n"
                          "address, serial number, port count, status. Status 0, also when none answered;\n"
                          "1 when the search could not run. --ipx asks by SAP over the IPX tunnel of the\n"
                          "settings, --bindery reads the NetWare bindery.\n"
                          "graph draws a saved report or a .gph file as a .png or .svg picture, or saves it as\n"
                          "a .gph file (see vexmon graph --help); status 0 when written, 1 when IN cannot be\n"
                          "read or OUT written, 2 for a bad kind, column or row.\n\n") +
           parser.helpText().section(u'\n', 2);
}

// Parses before any application object exists: the mode decides which one.
// Ends the process on --help, --version and bad values.
CommandLine parseCommandLine(int argc, char* argv[])
{
    // Converted by hand because QCoreApplication::arguments() needs an application object. The
    // program name stays at index 0, where QCommandLineParser::parse() expects it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

    CommandLine line;
    // The command word is taken out so that it doesn't count as a file: `vexmon dump a.log` is
    // parsed as `vexmon a.log` with dump set. This must come before any call of fail, which picks
    // its exit status by line.report.
    if (arguments.size() > 1 && arguments[1] == QLatin1String(kDumpCommand)) {
        line.dump = true;
        arguments.removeAt(1);
    } else if (arguments.size() > 1 && arguments[1] == QLatin1String(kReportCommand)) {
        line.report = true;
        arguments.removeAt(1);
    } else if (arguments.size() > 1 && arguments[1] == QLatin1String(kDiscoverCommand)) {
        line.discover = true;
        arguments.removeAt(1);
    }

    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version({"v", "version"}, "Show the version.");
    const QCommandLineOption headless("headless", "Run without windows: print each shown event to standard output.");
    const QCommandLineOption settings("settings", "Keep the settings in this INI file.", "FILE");
    const QCommandLineOption dataDir("data-dir", "Folder of trapdef.ini and rptdef.ini.", "DIR");
    const QCommandLineOption trapPort("trap-port", "UDP port the trap listener binds to (default 162).", "N");
    const QCommandLineOption listen(
        "listen", "Local IPv4 or IPv6 address to listen on (default 0.0.0.0; :: takes both families).", "ADDRESS");
    const QCommandLineOption format("format", "report: print the tab (default) or comma form.", "tab|comma");
    const QCommandLineOption allEvents("all-events", "report: count every event but notes, not the report filter's.");
    const QCommandLineOption target(
        "target", "discover: ask only the print server at this IPv4 address (with --ipx: NETWORK-NODE).", "ADDRESS");
    const QCommandLineOption multicast("multicast", "discover: search by multicast, whatever the settings say.");
    const QCommandLineOption ipx("ipx", "discover: search by SAP over IPX, whatever the settings say.");
    const QCommandLineOption bindery("bindery", "discover: search the NetWare bindery, whatever the settings say.");
    const QCommandLineOption usmUsers("usm-users", "SNMPv3 users file (default usm-users.ini beside the settings).",
                                      "FILE");
    const QCommandLineOption printUnknown("print-unknown",
                                          "Headless: print each trap without a definition to standard error.");
    const QCommandLineOption salvage("salvage", "dump: find every intact record of a damaged log, block by block.");
    const QCommandLineOption into("into", "dump --salvage: write the records to this new log file instead.", "NEW.log");
    parser.addOptions({help, version, headless, settings, dataDir, trapPort, listen, format, allEvents, target,
                       multicast, ipx, bindery, printUnknown, usmUsers, salvage, into});
    parser.addPositionalArgument("FILE", "dump: event log files. report: NAME, then log files and folders.",
                                 "[FILE...]");

    // A report's status 2 means that no event matched; its usage errors are failures.
    const auto fail = [&line](const QString& message) {
        // Never returns: the checks below use it as a plain statement, and the code after each one
        // relies on the condition having held.
        std::fprintf(stderr, "vexmon: %s\n", message.toLocal8Bit().constData());
        std::exit(line.report ? kExitFailure : kExitUsage);
    };
    // parse() rather than process(), which needs an application object. Errors come first, so an
    // unknown option beside --help gives the error and not the help.
    if (!parser.parse(arguments)) fail(parser.errorText() + QStringLiteral(" (see --help)"));
    if (parser.isSet(help)) {
        std::fputs(usageText(parser).toLocal8Bit().constData(), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("vexmon %s\n", VEXMON_VERSION);
        std::exit(0);
    }

    line.headless = parser.isSet(headless);
    line.printUnknown = parser.isSet(printUnknown);
    line.files = parser.positionalArguments();
    if (line.dump && line.files.isEmpty()) fail(QStringLiteral("dump needs at least one event log file"));
    line.salvage = parser.isSet(salvage);
    line.salvageInto = parser.value(into);
    // Tests whether --into was given, not its value, so that an empty name is caught as well. Once
    // this check is passed, --salvage and --into imply dump.
    if (!line.dump && (line.salvage || parser.isSet(into)))
        fail(QStringLiteral("--salvage and --into belong to dump (see --help)"));
    if (parser.isSet(into) && !line.salvage) fail(QStringLiteral("--into goes with --salvage"));
    // salvageLogCopy takes one source and one destination, hence the single file.
    if (parser.isSet(into) && (line.salvageInto.isEmpty() || line.files.size() != 1))
        fail(QStringLiteral("--into needs a new file name and exactly one damaged log"));
    if (line.report) {
        if (line.files.size() < 2)
            fail(QStringLiteral("report needs a report name and at least one log file or folder"));
        // takeFirst() shortens the list, so the name must be taken before the paths are copied.
        // With `report Daily a.log logs`, name becomes Daily and paths a.log and logs.
        line.reportCommand.name = line.files.takeFirst();
        line.reportCommand.paths = line.files;
        const QString form = parser.value(format);
        // Without --format the value is empty and the request keeps its default form; `tab` leaves
        // it alone too. An empty value given explicitly is refused.
        if (form == QLatin1String("comma")) {
            line.reportCommand.form = vexmon::ReportTextForm::Comma;
        } else if (parser.isSet(format) && form != QLatin1String("tab")) {
            fail(QStringLiteral("--format needs tab or comma"));
        }
        line.reportCommand.allEvents = parser.isSet(allEvents);
    } else if (parser.isSet(format) || parser.isSet(allEvents)) {
        fail(QStringLiteral("--format and --all-events belong to report (see --help)"));
    }
    // Catches a mistyped command as well: `vexmon dmp a.log` stops here naming dmp, instead of
    // starting the monitor.
    if (!line.dump && !line.report && !line.files.isEmpty())
        fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(line.files.first()));
    if (!line.discover && (parser.isSet(target) || parser.isSet(multicast)))
        fail(QStringLiteral("--target and --multicast belong to discover (see --help)"));
    if (!line.discover && (parser.isSet(ipx) || parser.isSet(bindery)))
        fail(QStringLiteral("--ipx and --bindery belong to discover (see --help)"));
    // Each bool adds as 0 or 1: --multicast with --ipx makes 2 and is refused, while none at all
    // makes 0 and leaves the choice to the settings.
    if (parser.isSet(multicast) + parser.isSet(ipx) + parser.isSet(bindery) > 1)
        fail(QStringLiteral("--multicast, --ipx and --bindery each choose the search: give one"));
    line.discoverRequest.ipx = parser.isSet(ipx);
    line.discoverRequest.bindery = parser.isSet(bindery);
    // The form of the target depends on the search, so ipx and bindery must be filled in before
    // this. --bindery takes the same NETWORK-NODE form as --ipx.
    if (parser.isSet(target) && (line.discoverRequest.ipx || line.discoverRequest.bindery)) {
        if (!vexmon::isIpxTargetText(parser.value(target)))
            fail(QStringLiteral("--target with --ipx needs NETWORK-NODE such as 0000ABCD-00C0F0123456"));
        line.discoverRequest.target = parser.value(target);
    } else if (parser.isSet(target)) {
        in_addr parsed{};
        // inet_pton returns 1 only for a complete four-part address; host names and shortened
        // forms give 0. The parsed result serves the check alone, and the request carries the
        // text.
        if (::inet_pton(AF_INET, parser.value(target).toLatin1().constData(), &parsed) != 1)
            fail(QStringLiteral("--target needs a dotted IPv4 address such as 192.0.2.7"));
        line.discoverRequest.target = parser.value(target);
    }
    line.discoverRequest.multicast = parser.isSet(multicast);

    // The settings file and data folder come first: the stored ports are read from there.
    if (parser.isSet(settings)) vexmon::setSettingsFile(parser.value(settings));
    if (parser.isSet(dataDir)) vexmon::setDataDirectory(parser.value(dataDir));

    if (parser.isSet(trapPort)) {
        bool valid = false;
        const uint port = parser.value(trapPort).toUInt(&valid);
        // toUInt clears valid for text, negative numbers and overflow. The range must be checked
        // before the cast below, which would turn 70000 into 4464. Port 0 is refused because a
        // bind to it lets the system pick a port.
        if (!valid || port == 0 || port > 65535)
            fail(QStringLiteral("--trap-port needs a port number from 1 to 65535"));
        line.overrides.trapPort = static_cast<std::uint16_t>(port);
    }
    if (parser.isSet(usmUsers)) line.overrides.usmUsersFile = parser.value(usmUsers);
    if (parser.isSet(listen)) {
        snmp::IpEndpoint parsed;
        // Checked here so that a bad address ends the process with a usage error before anything
        // starts; the override keeps the text as typed.
        if (!snmp::parseIpAddress(parser.value(listen).toLatin1().constData(), parsed))
            fail(QStringLiteral("--listen needs an IPv4 or IPv6 address such as 127.0.0.1, :: or ::1"));
        line.overrides.listenAddress = parser.value(listen);
    }
    return line;
}

// Salvaging into a new log comes before the configuration is loaded, so it works even when the
// definitions can't be read. The two printing forms need them and fail if loading does. Any
// nonzero result of the log functions becomes exit status 1.
int runDump(const CommandLine& line)
{
    // The definitions give the events their descriptions; their loaders have told why not.
    if (!line.salvageInto.isEmpty())
        return vexmon::salvageLogCopy(line.files.first(), line.salvageInto) == 0 ? 0 : kExitFailure;
    vexmon::CConfig config;
    if (!config.load()) return kExitFailure;
    if (line.salvage) return vexmon::salvageLogs(config, line.files, stdout) == 0 ? 0 : kExitFailure;
    return vexmon::dumpLogs(config, line.files, stdout) == 0 ? 0 : kExitFailure;
}

int runReportCommand(const CommandLine& line)
{
    vexmon::CConfig config;
    if (!config.load()) return kExitFailure;
    // Passed on unchanged, since the caller must be able to tell 0, 1 and 2 apart; a configuration
    // that fails to load gives 1, not the 2 of an empty report.
    return vexmon::runReport(config, line.reportCommand, stdout);
}

// Refuses a second copy on the same settings unless "General"/"MultipleInstance"
// is set. Null when this copy must end (the running one was asked to come forward).
std::optional<std::unique_ptr<vexmon::SingleInstance>> claimInstance(const QString& settings)
{
    const auto store = vexmon::openSettingsStore();
    // Returns an optional that holds a null pointer, which differs from nullopt: the copy may run,
    // but has no instance object. Callers must test the optional first and then the pointer inside
    // it.
    if (vexmon::readInt(*store, QStringLiteral("General/MultipleInstance"), 0) != 0)
        return std::unique_ptr<vexmon::SingleInstance>();
    auto instance = std::make_unique<vexmon::SingleInstance>(vexmon::loadString(vexmon::kStrWindowClass), settings);
    // Asks before listening: this copy takes the listening role only when no running copy has
    // answered.
    if (instance->askRunningCopy()) return std::nullopt;
    instance->listen();
    return instance;
}

// Qt derives default settings and data locations from these names, so each path through main sets
// them right after creating its application and before it loads a configuration or opens the
// settings store.
void setApplicationNames()
{
    QCoreApplication::setOrganizationName(vexmon::loadString(vexmon::kStrCompanyKey));
    QCoreApplication::setApplicationName(QString::fromLatin1(vexmon::kApplicationKey));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXMON_VERSION));
}

}  // namespace

// The graph command leaves before parseCommandLine, which doesn't know its options. Dump, report
// and discover each run under a console application and return without claiming an instance, so
// they work beside a running monitor. What remains is the monitor: choose the mode, create the
// matching application, claim the settings, then run.
int main(int argc, char* argv[])
{
    // Its own options and its own application, which draws offscreen.
    if (argc > 1 && std::strcmp(argv[1], kGraphCommand) == 0) return vexmon::runGraphCommand(argc, argv);
    CommandLine line = parseCommandLine(argc, argv);
    if (line.dump) {
        // QCoreApplication needs no display. It keeps a reference to argc, and it sees the command
        // word still, because the parser removed it only from its own copy of the arguments.
        QCoreApplication application(argc, argv);
        setApplicationNames();
        return runDump(line);
    }
    if (line.report) {
        QCoreApplication application(argc, argv);
        setApplicationNames();
        return runReportCommand(line);
    }
    if (line.discover) {
        QCoreApplication application(argc, argv);
        setApplicationNames();
        return vexmon::runDiscover(line.discoverRequest, stdout);
    }

    // Must be settled before the application is created: QApplication aborts the process when it
    // can't reach a display. Setting line.headless makes every later branch agree with the choice.
    if (!line.headless && !vexmon::ui::displayAvailable()) {
        std::fputs("vexmon: no display; running headless\n", stderr);
        line.headless = true;
    }

    // Declared before instance, so it is destroyed after it: the instance is a QObject and should
    // not outlive the application.
    std::unique_ptr<QCoreApplication> application;
    if (line.headless) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
    }
    setApplicationNames();

    // Read after parsing, so a file given by --settings is already in effect. The same text
    // identifies the instance and appears in the message below.
    const QString settings = vexmon::settingsInUse();
    auto instance = claimInstance(settings);
    // Tests the optional, not the pointer: a copy allowed by MultipleInstance passes here with a
    // null pointer inside.
    if (!instance) {
        // A headless copy that cannot run has failed: a service or script must see it.
        std::fprintf(stderr, "vexmon: another copy is running with the settings %s; it was asked to come forward%s\n",
                     settings.toLocal8Bit().constData(), line.headless ? ", and this one ends" : "");
        return line.headless ? kExitFailure : 0;
    }

    if (line.headless) {
        // Null when several copies are allowed, and then there is no signal to connect. A headless
        // copy has no window to raise, so it answers a second start with a line on standard error.
        if (*instance) {
            QObject::connect(instance->get(), &vexmon::SingleInstance::comeForwardAsked, [] {
                std::fputs("vexmon: another copy was started; this one runs on headless\n", stderr);
            });
        }
        return vexmon::runHeadless(line.overrides, line.printUnknown);
    }
    // The connection needs a DesktopApp, which main first gets through this callback. Capturing
    // instance by reference holds because it is a local of main and lives until runDesktop has
    // returned. With desktop as the receiver, Qt drops the connection when that object is
    // destroyed.
    return vexmon::runDesktop(line.overrides, [&instance](vexmon::DesktopApp& desktop) {
        if (*instance)
            QObject::connect(instance->get(), &vexmon::SingleInstance::comeForwardAsked, &desktop,
                             &vexmon::DesktopApp::comeForward);
    });
}
