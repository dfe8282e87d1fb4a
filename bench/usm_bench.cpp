// SNMPv3 arrival cost: a 150-octet authPriv trap (HMAC-SHA-256, AES-128)
// decoded, its digest checked and its scopedPDU decrypted, as each arrives. The
// keys are made before the loop, as the users file's are at start: key
// localization is never on the arrival path. Run with scripts/bench.
#include <benchmark/benchmark.h>

#include "malloc_counter.h"
#include "v3_trap.h"

namespace {

using namespace snmp::detail;

void BM_DecodeAuthenticatedEncryptedTrap(benchmark::State& state)
{
    static smiBYTE buffer[SNMP_MAX_MESSAGE];
    const smiOCTETS message = bench::makeV3Trap(buffer);
    if (message.len == 0) {
        state.SkipWithError("the trap could not be made");
        return;
    }
    auto received = std::make_unique<ReceivedRecord>();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = bench::allocationCount();
        smiUINT32 decoded = 0;
        {
            bench::CountAllocations counting;
            decoded = decodeV3Message(message, received->context, received->pdu, received->vbl, received->v3);
        }
        allocations = bench::allocationCount() - before;
        if (decoded != SNMPAPI_SUCCESS) {
            state.SkipWithError("the trap was refused");
            break;
        }
        benchmark::DoNotOptimize(received->vbl.count);
        releaseBindings(received->vbl);
    }
    state.counters["octets"] = message.len;
    state.counters["allocs_per_msg"] = static_cast<double>(allocations);
    snmp::SnmpSetUsmConfiguration({});
}
BENCHMARK(BM_DecodeAuthenticatedEncryptedTrap);

}  // namespace
