// The values the start reads for the whole run: discovery values, the OEM code
// list and where the trap listener binds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/core_application.h"
#include "base/data_files.h"
#include "base/error_box.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "definitions/definition_test_support.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "monitor/headless.h"
#include "monitor/log_dump.h"
#include "monitor/monitor.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"

namespace vexmon {
namespace {

// Settings of a scratch folder that also holds the logs, the sample definitions,
// and no discovery: nothing leaves the machine.
void useScratchSettings(const QTemporaryDir& dir)
{
    // The path is handed on to setSettingsFile and stays in use after this function returns, so
    // the caller must keep `dir` alive until its test has cleared both settings again.
    const QString settings = dir.filePath(QStringLiteral("vexmon.ini"));
    {
        // The inner block ends the QSettings object before anything else opens the file: its
        // destructor writes the pending values to disk.
        QSettings store(settings, QSettings::IniFormat);
        store.setValue(QStringLiteral("Logging/LogFileDirectory"), dir.path());
        store.setValue(QStringLiteral("Preferences/DiscoveryMode"), 2);
    }
    setSettingsFile(settings);
    // VEXMON_SOURCE_DATA_DIR has to be a string literal supplied by the build, since
    // QStringLiteral pastes a prefix onto its argument.
    setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
}

// One settings entry as a "Section/Name" path and its text. Numbers are given as text too, as an
// INI file holds them, so the readers under test must also convert them.
struct Value {
    const char* key;
    const char* value;
};

// These tests hand a QSettings object straight to the readers, so they change no process-wide
// settings path and need no clean-up beyond the temporary folder.
class MonitorSettingsTest : public ::testing::Test {
protected:
    // Callers dereference the result inside one expression, as in
    // readProcessSettings(*store(...)). The store is gone at the end of that expression, so what a
    // reader returns must not refer to it.
    std::unique_ptr<QSettings> store(const std::vector<Value>& values)
    {
        // Each call takes a new file name, s0.ini, s1.ini and so on. QSettings objects on the same
        // path share their contents, so a reused name would carry one case's values into the next.
        auto settings =
            std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.ini").arg(m_files++)), QSettings::IniFormat);
        for (const Value& v : values) settings->setValue(QString::fromLatin1(v.key), QString::fromLatin1(v.value));
        settings->sync();
        return settings;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(MonitorSettingsTest, OemCodesAreTheSectionsNamesThenTheMakersOwn)
{
    struct Case {
        const char* name;
        std::vector<Value> values;
        QStringList codes;
    };
    // LONGER, with six letters, is dropped, while WXYZ counts although its value is 0: the name
    // matters, not the value. ZEP is added last, and only while there is room. Of the nine names
    // in the third case A1 to A8 fill the eight places, so both A9 and ZEP are missing.
    const std::vector<Case> cases{
        {"no section", {}, {"ZEP"}},
        {"names, a long one left out",
         {{"OEM/ABC", "1"}, {"OEM/LONGER", "1"}, {"OEM/WXYZ", "0"}},
         {"ABC", "WXYZ", "ZEP"}},
        {"eight names leave no room",
         {{"OEM/A1", ""},
          {"OEM/A2", ""},
          {"OEM/A3", ""},
          {"OEM/A4", ""},
          {"OEM/A5", ""},
          {"OEM/A6", ""},
          {"OEM/A7", ""},
          {"OEM/A8", ""},
          {"OEM/A9", ""}},
         {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readProcessSettings(*store(c.values)).oemCodes, c.codes);
    }
}

TEST_F(MonitorSettingsTest, DiscoveryValuesHaveTheirDefaults)
{
    // An empty store shows the values used when nothing is set; the second store then proves that
    // each key replaces its own value.
    const ProcessSettings defaults = readProcessSettings(*store({}));
    EXPECT_EQ(defaults.discoveryPort, 4201);
    EXPECT_EQ(defaults.discoveryTimeoutMs, 1000);
    const ProcessSettings stored =
        readProcessSettings(*store({{"Access/DiscoveryPort", "14201"}, {"Timeouts/DiscoveryTimeout", "250"}}));
    EXPECT_EQ(stored.discoveryPort, 14201);
    EXPECT_EQ(stored.discoveryTimeoutMs, 250);
}

TEST_F(MonitorSettingsTest, CommandLineReplacesTheStoredListener)
{
    struct Case {
        const char* name;
        std::vector<Value> values;
        TransportOverrides overrides;
        std::uint16_t trapPort;
        std::uint16_t requestPort;
        const char* address;
    };
    // 162 and 161 are SNMP's standard ports for traps and requests. 70000 does not fit 16 bits and
    // would turn into 4464 if it were merely cut down, so the default is expected instead; a
    // stored 0 is refused as well. The overrides carry only the trap port and the address, so in
    // the last case the request port still comes from the store, which has none, and is 161.
    const std::vector<Case> cases{
        {"defaults", {}, {}, 162, 161, "0.0.0.0"},
        {"stored",
         {{"Access/TrapPort", "10162"}, {"Access/SnmpPort", "10161"}, {"Access/ListenAddress", "127.0.0.1"}},
         {},
         10162,
         10161,
         "127.0.0.1"},
        {"out of range falls back", {{"Access/TrapPort", "70000"}, {"Access/SnmpPort", "0"}}, {}, 162, 161, "0.0.0.0"},
        {"command line wins",
         {{"Access/TrapPort", "10162"}, {"Access/ListenAddress", "127.0.0.1"}},
         {20162, QStringLiteral("127.0.0.2")},
         20162,
         161,
         "127.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransportOptions options = readTransportOptions(*store(c.values), c.overrides);
        EXPECT_EQ(options.trapPort, c.trapPort);
        EXPECT_EQ(options.requestPort, c.requestPort);
        EXPECT_EQ(options.listenAddress, QString::fromLatin1(c.address));
    }
}

TEST_F(MonitorSettingsTest, SerialPortNamesStandForTheStoredDevices)
{
    // Without settings, index n stands for /dev/ttySn, counted from 0; the first and the last
    // index checked here pin both ends of that rule.
    const TransportOptions defaults = readTransportOptions(*store({}), {});
    EXPECT_EQ(defaults.serialPorts[0], QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(defaults.serialPorts[8], QStringLiteral("/dev/ttyS8"));
    // The settings key counts from 1 and the array from 0, so SerialPort2 replaces serialPorts[1]
    // and leaves its neighbour at the default.
    const TransportOptions stored = readTransportOptions(*store({{"Access/SerialPort2", "/dev/ttyUSB0"}}), {});
    EXPECT_EQ(stored.serialPorts[0], QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(stored.serialPorts[1], QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(MonitorSettingsTest, TheIpxTunnelIsReadFromAccess)
{
    struct Case {
        const char* name;
        std::vector<Value> values;
        bool enabled;
        std::uint16_t port;
        std::array<std::uint8_t, 4> address;  // {} when not read from the values
        snmp::IpxNetwork network;
        std::vector<snmp::IpxPeer> peers;
    };
    const std::vector<Case> cases{
        {"stored",
         {{"Access/IpxTunnel", "1"},
          {"Access/IpxTunnelPort", "40213"},
          {"Access/IpxTunnelAddress", "127.0.0.5"},
          {"Access/IpxNetwork", "0000abcd"},
          {"Access/IpxPeers", "127.0.0.6, 127.0.0.7:40214"}},
         true,
         40213,
         {127, 0, 0, 5},
         {0x00, 0x00, 0xAB, 0xCD},
         {{{127, 0, 0, 6}, 0}, {{127, 0, 0, 7}, 40214}}},
        {"only 1 turns it on",
         {{"Access/IpxTunnel", "2"}, {"Access/IpxTunnelAddress", "127.0.0.5"}},
         false,
         213,
         {127, 0, 0, 5},
         {},
         {}},
        {"unreadable values fall back to nothing",
         {{"Access/IpxTunnel", "1"},
          {"Access/IpxTunnelPort", "0"},
          {"Access/IpxTunnelAddress", "printserver"},
          {"Access/IpxNetwork", "123456789"},
          {"Access/IpxPeers", "127.0.0.6, broadcast"}},
         true,
         213,
         {0, 0, 0, 0},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const snmp::IpxTunnelConfig config = readTransportOptions(*store(c.values), {}).ipx;
        EXPECT_EQ(config.enabled, c.enabled);
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.localAddress, c.address);
        EXPECT_EQ(config.network, c.network);
        EXPECT_EQ(config.peers, c.peers);
    }
    // A settings file edited by hand: the peers without quotes are still every peer.
    const QString handWritten = m_dir.filePath(QStringLiteral("hand.ini"));
    {
        // The block closes the file, so its bytes are on disk before QSettings opens it.
        QFile file(handWritten);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QSettings splits an unquoted value at its commas and returns a string list instead of
        // one string. Values stored with setValue, as in the cases above, are quoted on writing
        // and come back whole, so only a raw file exercises the list form.
        file.write("[Access]\nIpxTunnel=1\nIpxTunnelAddress=127.0.0.5\nIpxPeers=127.0.0.6, 127.0.0.7:40214\n");
    }
    const QSettings edited(handWritten, QSettings::IniFormat);
    EXPECT_EQ(readTransportOptions(edited, {}).ipx.peers,
              (std::vector<snmp::IpxPeer>{{{127, 0, 0, 6}, 0}, {{127, 0, 0, 7}, 40214}}));
    // Without an address the node is this machine's first address off the loopback.
    const snmp::IpxTunnelConfig defaults = readIpxTunnelConfig(*store({}));
    EXPECT_FALSE(defaults.enabled);
    EXPECT_TRUE(defaults.peers.empty()) << "a broadcast reaches no one until peers are named";
    // The expected address depends on the machine running the test. Where it has none outside the
    // loopback, firstNonLoopbackIpv4 returns false and the comparison is left out.
    std::array<std::uint8_t, 4> first{};
    if (snmp::firstNonLoopbackIpv4(first)) {
        EXPECT_EQ(defaults.localAddress, first);
    }
}

// Each event is one line of five tab-separated texts, whatever its texts hold;
// a text kept from the line before is printed again only while it is the same.
TEST(EventLinePrinterTest, OneLinePerEventAsItsTextsAre)
{
    struct Case {
        const char* device;
        const char* description;
        const char* address;
        const char* line;
    };
    // The first two rows differ only in the description, so a kept device and address are used
    // again beside a new text. In the third, a tab, a carriage return and a line feed each become
    // one space, hence the two spaces after "Front Desk". The Latin letter must come out as UTF-8;
    // its expected literal is split because the "c" of "che" would otherwise be read as part of
    // the hex escape. The last row shows that empty texts keep their tabs.
    const std::vector<Case> cases{
        {"Front Desk", "Paper out", "192.0.2.7", "1/5/24 3:04:05 PM\tFront Desk\tPaper out\tWarning\t192.0.2.7\n"},
        {"Front Desk", "Paper in", "192.0.2.7", "1/5/24 3:04:05 PM\tFront Desk\tPaper in\tWarning\t192.0.2.7\n"},
        {"Front\tDesk\r\n", "Tray\n2", "192.0.2.7", "1/5/24 3:04:05 PM\tFront Desk  \tTray 2\tWarning\t192.0.2.7\n"},
        {"K\u00fcche", "Paper out", "2001:db8::7",
         "1/5/24 3:04:05 PM\tK\xc3\xbc"
         "che\tPaper out\tWarning\t2001:db8::7\n"},
        {"", "", "", "1/5/24 3:04:05 PM\t\t\tWarning\t\n"},
    };
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // One printer serves all the rows. A new one for each row would have no text from the line
    // before, and the reuse would go untested.
    EventLinePrinter printer(out);
    for (const Case& c : cases) {
        CTrap event;
        event.dateTime = QStringLiteral("1/5/24 3:04:05 PM");
        event.severityText = QStringLiteral("Warning");
        event.device = QString::fromUtf8(c.device);
        event.description = QString::fromUtf8(c.description);
        event.address = QString::fromUtf8(c.address);
        printer.print(event);
    }
    // The same stream is now read after being written, which C allows only after a flush or a
    // repositioning.
    std::fflush(out);
    std::rewind(out);
    char line[256];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
        EXPECT_EQ(std::string(line), c.line);
    }
    // Nothing may follow the five lines: a line end that slipped through from a text would leave
    // an extra line here.
    EXPECT_EQ(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
}

// The whole start on a loopback port, a trap waiting for timer 2002 at the
// close, and the log read back: the waiting event is logged before the note.
TEST(MonitorTest, TheCloseHandsOverWaitingEventsBeforeTheStopLoggingNote)
{
    test::ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    useScratchSettings(dir);
    // A port the system reports as free lets the test run without the privileges that binding to
    // 162 normally needs.
    const std::uint16_t port = snmp::test::freePort();

    std::FILE* printed = std::tmpfile();
    ASSERT_NE(printed, nullptr);
    {
        // The block destroys the monitor before the log is read back. The view refers to the
        // monitor's configuration, so it is declared second and therefore destroyed first.
        Monitor monitor(TransportOverrides{port, QStringLiteral("127.0.0.1")});
        HeadlessView view(monitor.config(), printed);
        ASSERT_TRUE(monitor.start(&view));
        ASSERT_TRUE(monitor.isReceiving());

        namespace ber = snmp::test;
        // The two bindings carry the port number 2 and the name LPT2, which the definitions turn
        // into "Paper out on port 2 (LPT2)" in the lines expected below.
        const ber::Bytes paperOut = ber::message(
            ber::v1TrapPdu(6, 1,
                           ber::bindings({ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0}, ber::integer(2)),
                                          ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 2, 0}, ber::octets("LPT2"))})));
        const snmp::test::LoopbackPeer sender;
        ASSERT_TRUE(sender.sendTo(port, paperOut));
        QElapsedTimer elapsed;
        elapsed.start();
        // The loop stops at the first turn that leaves an event pending. Running on could let the
        // timer deliver it, and the close would then have nothing to hand over. Ten seconds bound
        // the wait if the trap never arrives.
        while (monitor.arrival().pendingCount() == 0 && elapsed.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(monitor.arrival().pendingCount(), 1U);

        // Called explicitly, not left to the destructor, so that the receiver's state and the
        // counters can still be asked afterwards.
        monitor.closeForExit();
        EXPECT_FALSE(monitor.isReceiving());
        // A count of one shows that the pending event was delivered by the close and not dropped.
        EXPECT_EQ(monitor.arrival().counters().delivered, 1U);
    }

    std::FILE* dumped = std::tmpfile();
    ASSERT_NE(dumped, nullptr);
    CConfig definitions;
    // The conventions differ: load() reports success with 1, while the log calls and dumpLogs
    // report it with 0.
    ASSERT_EQ(definitions.load(), 1);
    EXPECT_EQ(dumpLogs(definitions, {dir.filePath(QStringLiteral("Event1.log"))}, dumped), 0);
    // Reads a scratch file from its start and closes it, so each file can be passed only once.
    const auto lines = [](std::FILE* file) {
        std::rewind(file);
        std::vector<std::string> result;
        char line[1024];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            const std::string text(line);
            // A line without a tab stays whole, because find returns npos and npos + 1 wraps round
            // to 0.
            result.push_back(text.substr(text.find('\t') + 1));  // without the locale's time
        }
        std::fclose(file);
        return result;
    };
    const std::vector<std::string> start{"Vexmon\tStart Logging\tNote\t\n",
                                         "127.0.0.1\tPaper out on port 2 (LPT2)\tUrgent\t127.0.0.1\n"};
    // The printed lines end with the event. The stop note is expected in the log alone, which is
    // why it is added only to the second list.
    EXPECT_EQ(lines(printed), start);
    std::vector<std::string> logged = start;
    logged.push_back("Vexmon\tStop Logging\tNote\t\n");
    EXPECT_EQ(lines(dumped), logged);

    // Both settings belong to the process, so they are cleared before the folder they point into
    // is removed and another test starts.
    setDataDirectory(QString());
    setSettingsFile(QString());
}

// The active log held by another copy: the question names that reason in Linux
// terms, and a No ends the start with the reason on standard error.
TEST(MonitorTest, AnActiveLogInUseAnsweredNoEndsTheStartAndSaysSo)
{
    test::ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    useScratchSettings(dir);
    CConfig config;
    ASSERT_EQ(config.load(), 1);
    // Stands in for the other running copy. It must stay open until the monitor has tried to
    // start, since its hold on the file is what makes the start ask.
    CTrapLog otherCopy;
    ASSERT_EQ(otherCopy.OpenActiveLog(config), 0);

    // The one scripted answer is No. The presenter has to exist before the start, or the question
    // would not reach it.
    test::ScriptedPresenter presenter({IDNO});
    std::FILE* printed = std::tmpfile();
    ASSERT_NE(printed, nullptr);
    ::testing::internal::CaptureStderr();
    // Begins as true, so the check below can pass only if start() really returned false.
    bool started = true;
    {
        Monitor monitor(TransportOverrides{snmp::test::freePort(), QStringLiteral("127.0.0.1")});
        HeadlessView view(monitor.config(), printed);
        started = monitor.start(&view);
    }
    // The capture is taken back before the first check that can leave the test early; otherwise a
    // failure would leave standard error redirected. The monitor is already destroyed by now, so
    // anything it wrote while ending is included.
    const std::string error = ::testing::internal::GetCapturedStderr();
    std::fclose(printed);
    EXPECT_FALSE(started);
    // An ASSERT, because the next line reads the first box and would go past the end of an empty
    // list.
    ASSERT_EQ(presenter.boxes.size(), 1U);
    const QString& text = presenter.boxes[0].text;
    EXPECT_TRUE(text.startsWith(loadString(kStrOpenActiveLogError))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "The file is in use as the active event log of a running copy of Vexmon, which keeps it locked.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SHARE.EXE"))) << text.toStdString();
    // The message must name the full path of the log, taken here from the copy that holds it.
    EXPECT_NE(error.find("vexmon: the active event log " + otherCopy.GetFilePath().toStdString() +
                         " was not opened, so Vexmon ends"),
              std::string::npos)
        << error;

    setDataDirectory(QString());
    setSettingsFile(QString());
}

// A log written before trapdef.ini lost a definition: `dump` prints every record
// that still decodes, in order, counts the others once and ends with status 0.
TEST(MonitorTest, DumpSkipsEventsWhoseDefinitionIsGone)
{
    test::ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No log directory is set: this test starts no monitor and names its log file by path.
    setSettingsFile(dir.filePath(QStringLiteral("vexmon.ini")));
    setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
    namespace ber = snmp::test;
    // Fills in the time, the device, the address and the raw message, but no description or
    // severity. Those texts in the dump can therefore come only from decoding the message with the
    // definitions loaded at that time.
    const auto stored = [](const ber::Bytes& pdu) {
        const ber::Bytes bytes = ber::message(pdu);
        CTrap event;
        event.timeStamp = QDateTime(QDate(2024, 5, 6), QTime(8, 0, 0));
        event.device = QStringLiteral("PS");
        event.address = QStringLiteral("127.0.0.1");
        // This QByteArray constructor copies the data, so the event may outlive the local `bytes`.
        event.rawMessage =
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return event;
    };
    // The loaded definitions have no entry for trap 12, so this event plays the one whose
    // definition was removed.
    const CTrap undefined = stored(ber::v1TrapPdu(6, 12, ber::bindings({})));
    const CTrap paperOut = stored(
        ber::v1TrapPdu(6, 1,
                       ber::bindings({ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0}, ber::integer(2)),
                                      ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 2, 0}, ber::octets("LPT2"))})));
    const QString file = dir.filePath(QStringLiteral("changed.log"));
    {
        // The block closes the log before the dump opens it.
        CTrapLog log;
        ASSERT_EQ(log.Create(file), 0);
        ASSERT_EQ(log.WriteNote(LogRecordType::StartLogging), 0);
        // Undecodable events come first, singly and two in a row, between good ones, so the dump
        // has to go on after each. Three of the five are lost and two are printed.
        for (const CTrap* event : {&undefined, &paperOut, &undefined, &undefined, &paperOut}) {
            ASSERT_EQ(log.WriteEvent(*event), 0);
        }
        ASSERT_EQ(log.WriteNote(LogRecordType::StopLogging), 0);
    }

    test::RecordingPresenter presenter;
    CConfig definitions;
    ASSERT_EQ(definitions.load(), 1);
    std::FILE* dumped = std::tmpfile();
    ASSERT_NE(dumped, nullptr);
    // Skipped events do not count as a failure: the status is 0 and the loss is told in a box.
    EXPECT_EQ(dumpLogs(definitions, {file}, dumped), 0);
    std::rewind(dumped);
    std::vector<std::string> lines;
    char line[1024];
    while (std::fgets(line, sizeof line, dumped) != nullptr) {
        const std::string text(line);
        lines.push_back(text.substr(text.find('\t') + 1));
    }
    std::fclose(dumped);
    const std::string shown = "PS\tPaper out on port 2 (LPT2)\tUrgent\t127.0.0.1\n";
    EXPECT_EQ(lines, (std::vector<std::string>{"Vexmon\tStart Logging\tNote\t\n", shown, shown,
                                               "Vexmon\tStop Logging\tNote\t\n"}));
    // One box for three skipped events: the count is gathered and shown once, not event by event.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("could not be decoded: 3.")))
        << presenter.boxes[0].text.toStdString();

    setDataDirectory(QString());
    setSettingsFile(QString());
}

// A log whose file header is damaged is refused whole by `dump`; `dump --salvage`
// prints every record its blocks hold, as dump printed them before the damage,
// and says how many on standard error; `--into` writes them to a new log that
// dump reads cleanly. The damaged file is never written.
TEST(MonitorTest, DumpSalvagesALogBehindADamagedHeader)
{
    test::ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setSettingsFile(dir.filePath(QStringLiteral("vexmon.ini")));
    setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
    namespace ber = snmp::test;
    const QString file = dir.filePath(QStringLiteral("damaged.log"));
    {
        CTrapLog log;
        ASSERT_EQ(log.Create(file), 0);
        // The times are fixed because this test compares whole lines, time included, between
        // several dumps.
        ASSERT_EQ(log.WriteNote(LogRecordType::StartLogging, QDateTime(QDate(2024, 5, 6), QTime(7, 0, 0))), 0);
        // Each event gets its own second, so a lost, doubled or misplaced record changes the
        // output. Event 199, for example, is stamped 8:03:19 and names port 199 % 4 + 1 = 4.
        for (int i = 0; i < 200; ++i) {
            const ber::Bytes bytes = ber::message(ber::v1TrapPdu(
                6, 1,
                ber::bindings({ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0}, ber::integer(i % 4 + 1)),
                               ber::binding({1, 3, 6, 1, 4, 1, 32473, 6, 2, 2, 0}, ber::octets("LPT2"))})));
            CTrap event;
            event.timeStamp = QDateTime(QDate(2024, 5, 6), QTime(8, i / 60, i % 60));
            event.device = QStringLiteral("PS");
            event.address = QStringLiteral("127.0.0.1");
            event.rawMessage =
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
            ASSERT_EQ(log.WriteEvent(event), 0);
        }
        ASSERT_EQ(log.WriteNote(LogRecordType::StopLogging, QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0))), 0);
        // The log must span several blocks, or salvaging would be tested on a single one.
        ASSERT_GE(log.GetBlockCount(), 3);
    }
    // Unlike the helper in the other tests, this one keeps the time at the start of each line. It
    // also closes the file it is given.
    const auto lines = [](std::FILE* printed) {
        std::rewind(printed);
        std::vector<std::string> result;
        char line[1024];
        while (std::fgets(line, sizeof line, printed) != nullptr) result.emplace_back(line);
        std::fclose(printed);
        return result;
    };
    // Standard error of a call, as text.
    const auto errorOutput = [](const std::function<int()>& call, int& status) {
        // Text already buffered for the real standard error is written out first, so that it does
        // not land in the capture.
        std::fflush(stderr);
        std::FILE* captured = std::tmpfile();
        // Keeps a second descriptor for the real standard error, from which descriptor 2 is
        // restored after the call.
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(captured), STDERR_FILENO);
        status = call();
        // Flushed again before the switch back, or the call's last words would go to the real
        // standard error and be missing from the result.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // The writes through descriptor 2 moved the file offset that `captured` shares, so reading
        // has to begin with a rewind.
        std::rewind(captured);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, captured) != nullptr) text += buffer;
        std::fclose(captured);
        return text;
    };

    // A file that cannot be opened gives an empty array, the same as an empty file.
    const auto contents = [](const QString& path) {
        QFile opened(path);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    };

    test::RecordingPresenter presenter;
    CConfig definitions;
    ASSERT_EQ(definitions.load(), 1);
    std::FILE* sound = std::tmpfile();
    // The dump of the undamaged log is the yardstick for the salvage and for the copy: 200 events
    // and two notes make 202 lines.
    ASSERT_EQ(dumpLogs(definitions, {file}, sound), 0);
    const std::vector<std::string> expected = lines(sound);
    ASSERT_EQ(expected.size(), 202U);

    QByteArray bytes = contents(file);
    bytes[0] = 'k';  // the magic
    {
        QFile damage(file);
        // ReadWrite leaves the rest of the file in place, whereas WriteOnly alone would empty it.
        // One byte is replaced, so the file now equals `bytes` in memory.
        ASSERT_TRUE(damage.open(QIODevice::ReadWrite));
        ASSERT_EQ(damage.write(bytes.left(1)), 1);
    }
    // Taken from memory and compared with the file at the very end, to show that no call in
    // between changed it.
    const QByteArray damaged = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // A refusal means status 1 and not a single line, even though the records behind the header
    // are intact.
    std::FILE* refused = std::tmpfile();
    EXPECT_EQ(dumpLogs(definitions, {file}, refused), 1);
    EXPECT_TRUE(lines(refused).empty());

    std::FILE* salvaged = std::tmpfile();
    // Starts at a value that neither outcome uses, so a 0 below must come from the call itself.
    int status = -1;
    const std::string told = errorOutput([&] { return salvageLogs(definitions, {file}, salvaged); }, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines(salvaged), expected);
    EXPECT_NE(told.find(": salvaged 202 records from "), std::string::npos) << told;

    const QString copy = dir.filePath(QStringLiteral("salvaged.log"));
    EXPECT_EQ(salvageLogCopy(file, copy), 0);
    std::FILE* copied = std::tmpfile();
    // Drops whatever boxes the earlier calls raised, so the emptiness check below speaks for the
    // copy alone.
    presenter.boxes.clear();
    EXPECT_EQ(dumpLogs(definitions, {copy}, copied), 0);
    EXPECT_EQ(lines(copied), expected);
    EXPECT_TRUE(presenter.boxes.empty());

    // Never into an existing file, the damaged one least of all.
    const QByteArray copyBytes = contents(copy);
    // The returned text is not needed here; the helper keeps the expected complaint out of the
    // test's own output and passes on the status.
    errorOutput([&] { return salvageLogCopy(file, copy); }, status);
    EXPECT_EQ(status, 1);
    // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
    EXPECT_TRUE(contents(copy) == copyBytes);
    // With source and target the same, opening the target as a new log would destroy the very
    // records to be salvaged, so this too must end with status 1.
    errorOutput([&] { return salvageLogCopy(file, file); }, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(QCryptographicHash::hash(contents(file), QCryptographicHash::Sha256), damaged);

    setDataDirectory(QString());
    setSettingsFile(QString());
}

}  // namespace
}  // namespace vexmon
