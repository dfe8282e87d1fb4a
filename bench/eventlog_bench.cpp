// The event log: appending typical event records to the active log (target at
// least 150,000 records per second, no fsync), reading a log of 100,000 events
// back into events through the receiver's decode (target at least 300,000 events
// per second), a saved log of 10,000 events opened in an event window (the
// cache's default size; its progress dialog is pumped along the way, target
// under a second), and a log under the default overwrite policy that keeps its
// size while 1,000,000 records pass through it.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_rolling.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"
#include "typical_trap.h"

namespace {

using vexmon::CConfig;
using vexmon::CTrap;
using vexmon::CTrapLog;
using vexmon::CTrapMsg;
using vexmon::LogPosition;

constexpr int kReadLogEvents = 100000;
constexpr int kWindowEvents = 10000;
constexpr int kSteadyRecords = 1000000;

// The typical trap's definition, with a label for its first binding.
void loadDefinition(CConfig& config)
{
    auto def = std::make_unique<vexmon::CTrapDef>();
    def->name = QStringLiteral("Paper Out");
    def->category = QStringLiteral("Printer");
    def->trapOid = QStringLiteral("1.3.6.1.4.1.32473.0.12");
    def->display = QStringLiteral("Port %1 is %2 at %3, up %4");
    def->severity = vexmon::SeverityWarning;
    config.TrapDefs.append(std::move(def));
    auto portState = std::make_unique<vexmon::CTrapEnum>();
    portState->oid = QStringLiteral("1.3.6.1.4.1.32473.1.1");
    portState->labels = {QStringLiteral("Online"), QStringLiteral("Offline"), QStringLiteral("Jammed")};
    portState->values = {1, 2, 3};
    config.TrapEnums.append(std::move(portState));
}

// The engine, a session to decode on, the definitions and a directory for logs.
class LogBench {
public:
    LogBench()
    {
        if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_FAILURE) std::abort();
        session = SnmpOpen(nullptr, snmp::kSessionMessage);
        if (session == SNMPAPI_FAILURE || !dir.isValid()) std::abort();
        loadDefinition(config);
        config.LogFileDirectory = dir.path();
        decoder = std::make_unique<CTrapMsg>(config);
        const QByteArray datagram(reinterpret_cast<const char*>(bench::kTypicalTrap), sizeof bench::kTypicalTrap);
        if (decoder->decodeStoredMessage(session, QStringLiteral("192.0.2.7"), datagram) != 0 ||
            typical.fill(*decoder, vexmon::Clock::now(), QStringLiteral("Print Server 7"), &datagram) != 0) {
            std::abort();
        }
    }
    ~LogBench()
    {
        decoder.reset();
        SnmpClose(session);
        SnmpCleanup();
    }
    LogBench(const LogBench&) = delete;
    LogBench& operator=(const LogBench&) = delete;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    HSNMP_SESSION session = 0;
    CConfig config;
    std::unique_ptr<CTrapMsg> decoder;
    CTrap typical;  // 195 bytes in the log
};

// The active log never rolls here: the default overwrite policy with no roll handler.
void BM_AppendTypicalEvents(benchmark::State& state)
{
    LogBench bench;
    CTrapLog log;
    log.SetRetention(&bench.config, nullptr);
    if (log.Create(bench.path("Event1.log")) != 0) {
        state.SkipWithError("cannot create the log");
        return;
    }
    for (auto _ : state) {
        if (log.WriteEvent(bench.typical) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AppendTypicalEvents);

void BM_ReadAndRebuildEvents(benchmark::State& state)
{
    LogBench bench;
    const QString file = bench.path("saved.log");
    {
        CTrapLog log;  // a saved copy: it grows without a limit
        if (log.Create(file) != 0) std::abort();
        for (int i = 0; i < kReadLogEvents; ++i) {
            if (log.WriteEvent(bench.typical) != 0) std::abort();
        }
    }
    for (auto _ : state) {
        CTrapLog log;
        if (log.Open(file, true) != 0) {
            state.SkipWithError("cannot open the log");
            break;
        }
        int read = 0;
        CTrap event;
        for (LogPosition position = log.GetFirstPosition(); !position.isEnd(); ++read) {
            if (log.ReadEvent(position, event, *bench.decoder, bench.session) != 0) {
                state.SkipWithError("read failed");
                return;
            }
        }
        if (read != kReadLogEvents) state.SkipWithError("events missing");
        benchmark::DoNotOptimize(event.description.constData());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kReadLogEvents);
}
BENCHMARK(BM_ReadAndRebuildEvents)->Unit(benchmark::kMillisecond);

// File Open of a saved log: every event read, built and cached by the window's
// document while its wait dialog is pumped, which needs an event loop.
void BM_OpenSavedLogInAWindow(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "vexmon_bench";
    static char* argv[] = {name, nullptr};
    static const auto application =
        QCoreApplication::instance() == nullptr ? std::make_unique<QCoreApplication>(argc, argv) : nullptr;
    LogBench bench;
    const QString file = bench.path("window.log");
    {
        CTrapLog log;
        if (log.Create(file) != 0) std::abort();
        for (int i = 0; i < kWindowEvents; ++i) {
            if (log.WriteEvent(bench.typical) != 0) std::abort();
        }
    }
    for (auto _ : state) {
        vexmon::CWaitEvent wait;
        vexmon::CAlertDoc document(bench.config, wait);
        if (!document.OnOpenDocument(file) || document.LoadLogEvents().result != 0 ||
            document.liveList().size() != kWindowEvents) {
            state.SkipWithError("the log did not open whole");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWindowEvents);
}
BENCHMARK(BM_OpenSavedLogInAWindow)->Unit(benchmark::kMillisecond);

// "LogMode" 1 with the default 128 Kbytes: 16 blocks, the oldest reused in place.
void BM_OverwritePolicySteadySize(benchmark::State& state)
{
    LogBench bench;
    bench.config.LogMode = static_cast<int>(vexmon::LogMode::OverwriteBySize);
    bench.config.OverwriteSize = 128;
    const QString file = bench.path("Event1.log");
    for (auto _ : state) {
        CTrapLog log;
        log.SetRetention(&bench.config, nullptr);
        if (log.Create(file) != 0) {
            state.SkipWithError("cannot create the log");
            break;
        }
        qint64 largest = 0;
        for (int i = 0; i < kSteadyRecords; ++i) {
            if (log.WriteEvent(bench.typical) != 0) {
                state.SkipWithError("write failed");
                return;
            }
            if (i % 4096 == 0) largest = std::max(largest, QFileInfo(file).size());
        }
        state.counters["blocks"] = log.GetBlockCount();
        state.counters["largest_bytes"] = static_cast<double>(largest);
        state.counters["final_bytes"] = static_cast<double>(QFileInfo(file).size());
        state.counters["records_kept"] = log.GetEventCount();
        if (log.GetBlockCount() != 16 || largest > 131072) state.SkipWithError("the log outgrew its limit");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSteadyRecords);
}
BENCHMARK(BM_OverwritePolicySteadySize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
