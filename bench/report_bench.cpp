// The report engine over event logs already in the page cache: a report keyed
// by event name over 1,000,000 typical events (target at least 1,000,000 events
// per second on one core, so the rate is taken over the process's CPU time),
// and the heap it holds at its peak, which must grow with the rows of the report
// and not with the events read. Each open log holds a 16-Kbyte read window, so
// ten logs hold 144 Kbytes more than one.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "config/config.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "reports/trap_report.h"
#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"
#include "typical_trap.h"

namespace {

using vexmon::CTrapLog;
using vexmon::CTrapReport;

constexpr int kLogs = 10;
constexpr int kEventsPerLog = 100000;
constexpr int kDevices = 1000;
constexpr int kHeapSampleEvery = 10000;

// Ten logs of the typical trap, from a thousand devices in turn; the reports
// keyed by event name and by device name.
class ReportBench {
public:
    ReportBench()
    {
        if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_FAILURE) std::abort();
        session = SnmpOpen(nullptr, snmp::kSessionMessage);
        if (session == SNMPAPI_FAILURE || !dir.isValid()) std::abort();
        auto def = std::make_unique<vexmon::CTrapDef>();
        def->name = QStringLiteral("Paper Out");
        def->trapOid = QStringLiteral("1.3.6.1.4.1.32473.0.12");
        def->display = QStringLiteral("Port %1 is %2 at %3, up %4");
        def->fieldNames.insert(1, QStringLiteral("Port"));
        config.TrapDefs.append(std::move(def));
        byName = addReport(QStringLiteral("<EventName>,Event"));
        byDevice = addReport(QStringLiteral("<DeviceName>,Device"));
        decoder = std::make_unique<vexmon::CTrapMsg>(config);
        writeLogs();
    }
    ~ReportBench()
    {
        decoder.reset();
        SnmpClose(session);
        SnmpCleanup();
    }
    ReportBench(const ReportBench&) = delete;
    ReportBench& operator=(const ReportBench&) = delete;

    QString logPath(int i) const { return dir.filePath(QStringLiteral("Event%1.log").arg(i + 1)); }

    QTemporaryDir dir;
    HSNMP_SESSION session = 0;
    vexmon::CConfig config;
    std::unique_ptr<vexmon::CTrapMsg> decoder;
    int byName = 0;
    int byDevice = 0;

private:
    int addReport(const QString& key)
    {
        auto report = std::make_unique<vexmon::CReportDef>();
        report->name = key;
        report->key = key;
        report->columns = {QStringLiteral("<EventCount>,Events"), QStringLiteral("Port,Ports")};
        config.ReportDefs.append(std::move(report));
        return config.ReportDefs.size() - 1;
    }

    void writeLogs()
    {
        const QByteArray datagram(reinterpret_cast<const char*>(bench::kTypicalTrap), sizeof bench::kTypicalTrap);
        vexmon::CTrap event;
        if (decoder->decodeStoredMessage(session, QStringLiteral("192.0.2.7"), datagram) != 0 ||
            event.fill(*decoder, vexmon::Clock::now(), QString(), &datagram) != 0) {
            std::abort();
        }
        for (int i = 0, written = 0; i < kLogs; ++i) {
            CTrapLog log;
            if (log.Create(logPath(i)) != 0) std::abort();
            for (int n = 0; n < kEventsPerLog; ++n, ++written) {
                event.device = QStringLiteral("Print Server %1").arg(written % kDevices);
                if (log.WriteEvent(event) != 0) std::abort();
            }
        }
    }
};

ReportBench& fixture()
{
    static ReportBench bench;
    return bench;
}

// Samples the heap in use while the report runs.
class HeapPeak : public vexmon::ReportProgress {
public:
    HeapPeak() : m_base(inUse()) {}
    bool eventsRead(int count) override
    {
        if (count % kHeapSampleEvery == 0) m_peak = std::max(m_peak, inUse());
        return true;
    }
    double peakKbytes() const { return static_cast<double>(m_peak > m_base ? m_peak - m_base : 0) / 1024.0; }

private:
    static std::size_t inUse() { return mallinfo2().uordblks; }
    std::size_t m_base;
    std::size_t m_peak = 0;
};

// Arguments: the report (0 by event name, 1 by device), the number of logs.
void BM_ReportOverLogs(benchmark::State& state)
{
    ReportBench& bench = fixture();
    const int report = state.range(0) == 0 ? bench.byName : bench.byDevice;
    const int logCount = static_cast<int>(state.range(1));
    double peak = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CTrapLog>> logs;
        std::vector<CTrapLog*> pointers;
        for (int i = 0; i < logCount; ++i) {
            logs.push_back(std::make_unique<CTrapLog>());
            if (logs.back()->Open(bench.logPath(i), true) != 0) {
                state.SkipWithError("cannot open a log");
                return;
            }
            pointers.push_back(logs.back().get());
        }
        HeapPeak heap;
        vexmon::ReportDecoder decoder{*bench.decoder, bench.session, &heap};
        vexmon::ReportTable table;
        CTrapReport engine(bench.config);
        if (engine.RunOnLogs(report, pointers, vexmon::reportFilter(bench.config), decoder, table) !=
            vexmon::ReportOutcome::Built) {
            state.SkipWithError("no report");
            return;
        }
        if (table.rows.back().at(1) != QString::number(qint64{logCount} * kEventsPerLog)) {
            state.SkipWithError("events missing");
            return;
        }
        peak = heap.peakKbytes();
        state.counters["rows"] = static_cast<double>(table.rows.size() - 1);
    }
    state.counters["peak_heap_KB"] = peak;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * logCount * kEventsPerLog);
}
BENCHMARK(BM_ReportOverLogs)
    ->Args({0, 1})
    ->Args({0, kLogs})
    ->Args({1, 1})
    ->Args({1, kLogs})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
