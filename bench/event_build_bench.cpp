// The whole build of an event from a received datagram: decode into the
// receiver's bindings, definition lookup, description filling and the event's
// fill, with the arrival time taken per event as the live path does. Target:
// at least 200,000 events per second on one core.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "config/config.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "malloc_counter.h"
#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"
#include "typical_trap.h"

namespace {

using vexmon::CConfig;
using vexmon::CTrap;
using vexmon::CTrapDef;
using vexmon::CTrapEnum;
using vexmon::CTrapMsg;

// A small trapdef: the typical trap's definition among a few others, and a value
// label for its first binding.
void loadDefinitions(CConfig& config)
{
    struct Definition {
        const char* name;
        const char* trapOid;
        const char* display;
    };
    constexpr Definition kDefinitions[]{
        {"Cold Start", "1.3.6.1.6.3.1.1.5.1", "Agent restarted"},
        {"Link Down", "1.3.6.1.6.3.1.1.5.3", "Interface %1 down"},
        {"Paper Out", "1.3.6.1.4.1.32473.0.12", "Port %1 is %2 at %3, up %4"},
        {"Toner Low", "1.3.6.1.4.1.32473.0.13", "Toner low on %1 (%2)"},
    };
    for (const Definition& d : kDefinitions) {
        auto def = std::make_unique<CTrapDef>();
        def->name = QString::fromLatin1(d.name);
        def->category = QStringLiteral("Printer");
        def->trapOid = QString::fromLatin1(d.trapOid);
        def->display = QString::fromLatin1(d.display);
        def->severity = vexmon::SeverityWarning;
        config.TrapDefs.append(std::move(def));
    }
    auto portState = std::make_unique<CTrapEnum>();
    portState->oid = QStringLiteral("1.3.6.1.4.1.32473.1.1");
    portState->labels = {QStringLiteral("Online"), QStringLiteral("Offline"), QStringLiteral("Jammed")};
    portState->values = {1, 2, 3};
    config.TrapEnums.append(std::move(portState));
}

void BM_EventBuildFromDatagram(benchmark::State& state)
{
    if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_FAILURE) std::abort();
    const HSNMP_SESSION session = SnmpOpen(nullptr, snmp::kSessionMessage);
    if (session == SNMPAPI_FAILURE) std::abort();
    {
        CConfig config;
        loadDefinitions(config);
        CTrapMsg receiver(config);
        const QByteArray datagram(reinterpret_cast<const char*>(bench::kTypicalTrap), sizeof bench::kTypicalTrap);
        const QString sender = QStringLiteral("192.0.2.7");
        const QString device = QStringLiteral("Print Server 7");
        std::size_t allocations = 0;
        for (auto _ : state) {
            const std::size_t before = bench::allocationCount();
            CTrap event;
            {
                bench::CountAllocations counting;
                if (receiver.decodeStoredMessage(session, sender, datagram) != 0 ||
                    event.fill(receiver, vexmon::Clock::now(), device, &datagram) != 0) {
                    state.SkipWithError("the typical trap built no event");
                    break;
                }
            }
            allocations = bench::allocationCount() - before;
            benchmark::DoNotOptimize(event.description.constData());
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
        state.counters["allocs_per_event"] = static_cast<double>(allocations);
    }
    SnmpClose(session);
    SnmpCleanup();
}
BENCHMARK(BM_EventBuildFromDatagram);

}  // namespace
