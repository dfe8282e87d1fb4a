// Net-SNMP's parse of the same trap octets, for the side-by-side ratio with
// BM_DecodeAndConvertTrap (Net-SNMP keeps the v1 form; it converts nothing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <vector>

#include "malloc_counter.h"
#include "typical_trap.h"

namespace {

// Parses the octets once per iteration into a fresh PDU and reports bytes per second and the
// allocations of the last parse. The session is only initialised, never opened, and its version is
// set to match the v1 message.
void BM_NetSnmpParseTrap(benchmark::State& state)
{
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_1;
    // snmp_parse takes a pointer to non-const octets, so it gets a copy, made once outside the
    // timed loop.
    std::vector<u_char> octets(std::begin(bench::kTypicalTrap), std::end(bench::kTypicalTrap));
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Allocated before counting starts, so the PDU structure itself is missing from
        // allocs_per_msg, though its cost is timed.
        auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
        const std::size_t before = bench::allocationCount();
        int result = 0;
        {
            bench::CountAllocations counting;
            result = snmp_parse(nullptr, &session, pdu, octets.data(), octets.size());
        }
        allocations = bench::allocationCount() - before;
        if (result != 0) {
            snmp_free_pdu(pdu);
            state.SkipWithError("Net-SNMP could not parse the trap");
            break;
        }
        snmp_free_pdu(pdu);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof bench::kTypicalTrap));
    state.counters["allocs_per_msg"] = static_cast<double>(allocations);
}
BENCHMARK(BM_NetSnmpParseTrap);

}  // namespace
