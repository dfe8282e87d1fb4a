// Discovery of many print servers: vexmon-sim runs 100 of them on loopback and
// one broadcast-style discovery (to the simulator's segment address) must
// find them all in the passes and quiet periods the protocol needs, waiting
// rather than spinning. Prints the wall time, the passes and the CPU time.
//
//   vexmon_discovery_bench [--servers N] [--timeout MS]
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <set>
#include <string>

#include "base/wait_event.h"
#include "devices/ip_list_manager.h"
#include "devices/sim_process.h"

namespace {

double cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{QStringLiteral("servers"), QStringLiteral("Simulated print servers."), QStringLiteral("n"),
                        QStringLiteral("100")},
                       {QStringLiteral("timeout"), QStringLiteral("Discovery time-out (ms)."), QStringLiteral("ms"),
                        QStringLiteral("1000")}});
    parser.process(application);
    const int servers = parser.value(QStringLiteral("servers")).toInt();
    const int timeoutMs = parser.value(QStringLiteral("timeout")).toInt();
    if (servers < 1 || servers > 250 || timeoutMs < 2) {
        std::fputs("vexmon_discovery_bench: --servers 1 to 250, --timeout at least 2\n", stderr);
        return 2;
    }

    vexmon::test::SimProcess sim({"--servers", std::to_string(servers)});
    if (!sim.ready()) {
        std::fprintf(stderr, "vexmon_discovery_bench: vexmon-sim did not start: %s\n", sim.failure().c_str());
        return 1;
    }
    vexmon::DiscoveryOptions options;
    options.port = static_cast<std::uint16_t>(sim.port());
    options.timeoutMs = timeoutMs;
    options.broadcastAddress = QStringLiteral("127.0.0.1");
    vexmon::CWaitEvent wait;
    vexmon::CIpListManager manager(wait, options);

    QElapsedTimer wall;
    const double cpuBefore = cpuMs();
    wall.start();
    manager.DiscoverBroadcast();
    const qint64 wallMs = wall.elapsed();
    const double cpu = cpuMs() - cpuBefore;
    manager.RemoveDuplicates();

    std::set<QString> found;
    for (int i = 0; i < manager.GetSize(); ++i) {
        if (manager[i].HasResponded != 0) found.insert(manager[i].slotText(vexmon::kSlotIpAddress));
    }
    // Every pass ends with a quiet half time-out; two passes at the least.
    const qint64 quietMs = static_cast<qint64>(manager.passes()) * (timeoutMs / 2);
    std::printf("discovery of %d simulated servers: found %zu in %d passes\n", servers, found.size(), manager.passes());
    std::printf("  wall %lld ms (quiet periods %lld ms, answers and requests %lld ms)\n",
                static_cast<long long>(wallMs), static_cast<long long>(quietMs),
                static_cast<long long>(wallMs - quietMs));
    std::printf("  CPU %.1f ms, %.1f%% of the wall time\n", cpu,
                wallMs > 0 ? 100.0 * cpu / static_cast<double>(wallMs) : 0.0);
    return static_cast<int>(found.size()) == servers ? 0 : 1;
}
