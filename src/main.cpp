// vexmon, for now a plain trap listener: every received trap is printed to
// standard output as one line (sender, community, bindings in SNMPv2 form).
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/config.h"
#include "app/data_files.h"
#include "app/qt_notification_target.h"
#include "app/settings_store.h"
#include "app/trap_line.h"
#include "snmp/snmpapi.h"

namespace {

constexpr std::uint32_t kTrapMessage = 0xA01;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The write end of the signal pipe; the handler may touch nothing else.
int signalPipeWrite = -1;

void onTerminationSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipeWrite, &byte, 1);
}

// Turns SIGINT and SIGTERM into a quit of the event loop, so that the engine
// is shut down on the main thread.
class TerminationSignals {
public:
    TerminationSignals()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
        signalPipeWrite = fds_[1];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        struct sigaction action{};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals()
    {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        notifier_.reset();
        signalPipeWrite = -1;
        for (int fd : fds_) {
            if (fd >= 0) ::close(fd);
        }
    }

private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

struct Options {
    std::uint16_t trapPort = 162;
    std::uint16_t requestPort = 161;
    std::string listenAddress = "0.0.0.0";
};

// The ports and address kept in the settings ("Access"); the command line overrides them.
Options storedOptions()
{
    const auto store = vexmon::openSettingsStore();
    const auto port = [&](const char* key, int standard) {
        const int value = vexmon::readInt(*store, QString::fromLatin1(key), standard);
        return static_cast<std::uint16_t>(value > 0 && value <= 65535 ? value : standard);
    };
    Options options;
    options.trapPort = port("Access/TrapPort", 162);
    options.requestPort = port("Access/SnmpPort", 161);
    options.listenAddress = store->value("Access/ListenAddress", "0.0.0.0").toString().toStdString();
    return options;
}

// Parses the command line; exits on --help, --version and on bad values.
Options parseOptions(const QCoreApplication& application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Listens for SNMPv1 traps and prints each one as a line.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption trapPort("trap-port", "UDP port the trap listener binds to (default 162).", "N");
    const QCommandLineOption listen("listen", "Local IPv4 address to listen on (default 0.0.0.0).", "ADDRESS");
    const QCommandLineOption settings("settings", "Keep the settings in this INI file.", "FILE");
    const QCommandLineOption dataDir("data-dir", "Folder of trapdef.ini and rptdef.ini.", "DIR");
    parser.addOptions({trapPort, listen, settings, dataDir});
    parser.process(application);

    // The settings file and data folder come first: the stored ports are read from there.
    if (parser.isSet(settings))
        vexmon::setSettingsFile(parser.value(settings));
    if (parser.isSet(dataDir))
        vexmon::setDataDirectory(parser.value(dataDir));

    Options options = storedOptions();
    if (parser.isSet(trapPort)) {
        bool valid = false;
        const uint port = parser.value(trapPort).toUInt(&valid);
        if (!valid || port == 0 || port > 65535) {
            std::cerr << "vexmon: --trap-port needs a port number from 1 to 65535\n";
            std::exit(kExitUsage);
        }
        options.trapPort = static_cast<std::uint16_t>(port);
    }
    if (parser.isSet(listen))
        options.listenAddress = parser.value(listen).toStdString();
    in_addr parsed{};
    if (::inet_pton(AF_INET, options.listenAddress.c_str(), &parsed) != 1) {
        std::cerr << "vexmon: --listen needs a dotted IPv4 address such as 127.0.0.1\n";
        std::exit(kExitUsage);
    }
    return options;
}

// Opens the trap listener of a session; the engine's code on failure.
smiUINT32 listenForTraps(HSNMP_SESSION session, const Options& options)
{
    // Only the entity's transport matters to the listener; an address with a dot picks UDP.
    const std::string self = options.listenAddress == "0.0.0.0" ? "127.0.0.1" : options.listenAddress;
    const HSNMP_ENTITY entity = SnmpStrToEntity(session, self.c_str());
    if (entity == SNMPAPI_FAILURE) return SnmpGetLastError(0);
    const smiUINT32 result = SnmpRegister(session, entity, 0, 0, nullptr, 1);
    SnmpFreeEntity(entity);
    // A failed listener comes back as 0 with its code kept as the last error.
    return result == SNMPAPI_FAILURE ? SnmpGetLastError(session) : result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("vexmon");
    QCoreApplication::setApplicationVersion(VEXMON_VERSION);
    const Options options = parseOptions(application);

    // The definition files must load, as at every start; their loaders have told why not.
    vexmon::CConfig config;
    if (!config.load())
        return kExitFailure;

    SnmpUdpSettings udp = SnmpGetUdpSettings();
    udp.trapPort = options.trapPort;
    udp.requestPort = options.requestPort;
    udp.listenAddress = options.listenAddress;
    SnmpSetUdpSettings(udp);

    if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_FAILURE) {
        std::cerr << "vexmon: Cannot initialize WinSNMP.\n";
        return kExitFailure;
    }
    vexmon::QtNotificationTarget target;
    const HSNMP_SESSION session = SnmpOpen(&target, kTrapMessage);
    if (session == SNMPAPI_FAILURE) {
        std::cerr << "vexmon: cannot open an SNMP session (error " << SnmpGetLastError(0) << ")\n";
        SnmpCleanup();
        return kExitFailure;
    }
    const smiUINT32 listening = listenForTraps(session, options);
    if (listening != SNMPAPI_SUCCESS) {
        std::cerr << "vexmon: cannot listen for traps on " << options.listenAddress << " UDP port "
                  << options.trapPort << " (error " << listening
                  << "): the port is in use, or below 1024 without the privilege to bind it.\n"
                  << "Choose a free high port with --trap-port N, or allow low ports with\n"
                  << "  sudo setcap cap_net_bind_service=+ep " << argv[0] << '\n';
        SnmpClose(session);
        SnmpCleanup();
        return kExitFailure;
    }

    target.setHandler([session](std::uint32_t message, std::uintptr_t, std::intptr_t) {
        if (message != kTrapMessage) return;
        std::string line;
        const smiUINT32 result = vexmon::receiveMessageLine(session, line);
        if (result == SNMPAPI_SUCCESS) {
            std::cout << line << std::endl;
        } else {
            std::cerr << "vexmon: a received message was refused (error " << result << ")" << std::endl;
        }
    });
    std::cerr << "vexmon: listening for traps on " << options.listenAddress << " UDP port " << options.trapPort
              << std::endl;

    int status = 0;
    {
        const TerminationSignals termination;
        status = QCoreApplication::exec();
    }
    SnmpClose(session);
    SnmpCleanup();
    return status;
}
