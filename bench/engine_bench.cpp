// Engine speed: decode plus v1-to-v2 conversion of a typical trap, encode of a
// GetRequest, and the OID text conversions. Run with scripts/bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "malloc_counter.h"
#include "snmp/snmpapi.h"
#include "typical_trap.h"

// Replaces malloc, calloc and realloc with versions that count calls while a flag is up, and times
// four operations of the SNMP engine. CountAllocations raises the flag for its scope; a caller
// reads allocationCount before and after and subtracts, since the total is never reset. Each
// benchmark first builds an Engine, which keeps the library started and a session open until the
// function returns. Of the four, only the decode benchmark counts allocations.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {

// A plain flag, not a depth: when an inner counting scope closes, it ends counting for an outer
// one too.
bool g_counting = false;
std::size_t g_allocations = 0;

}  // namespace

// glibc lets the program supply malloc; these count and forward to the real one.
extern "C" void* malloc(std::size_t size)
{
    // The block still comes from glibc, so glibc's own free, which is not replaced here, can
    // release it.
    if (g_counting) ++g_allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    // One call adds one whatever the count: calloc(10, 8) raises the total by 1, not 10.
    if (g_counting) ++g_allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size)
{
    // Counts the call even if the block is resized in place.
    if (g_counting) ++g_allocations;
    return __libc_realloc(p, size);
}

namespace bench {

std::size_t allocationCount()
{
    return g_allocations;
}
CountAllocations::CountAllocations()
{
    g_counting = true;
}
CountAllocations::~CountAllocations()
{
    g_counting = false;
}

}  // namespace bench

namespace {

struct Engine {
    Engine()
    {
        if (!SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr)) std::abort();
        session = SnmpOpen(nullptr, 0xA01);
        if (!session) std::abort();
    }
    ~Engine()
    {
        // The session belongs to the started library, so it is closed before the cleanup.
        SnmpClose(session);
        SnmpCleanup();
    }
    HSNMP_SESSION session = 0;
};

// Leaves a decoded trap holds, in its records' rooms or, when too long, on the heap:
// every name, and every octet or OID value.
std::size_t countLeaves(HSNMP_VBL vbl)
{
    std::size_t leaves = 0;
    const smiUINT32 count = SnmpCountVbl(vbl);
    for (smiUINT32 i = 1; i <= count; ++i) {
        smiOID name{};
        smiVALUE value{};
        SnmpGetVb(vbl, i, &name, &value);
        ++leaves;
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        if (!snmp::holdsLeaf(value.syntax)) continue;
        ++leaves;
        // The value is a union, so its syntax decides which member holds the descriptor to free.
        if (snmp::valueHolds(value.syntax) == snmp::ValueHolds::Oid) {
            SnmpFreeDescriptor(value.syntax, &value.value.oid);
        } else {
            SnmpFreeDescriptor(value.syntax, &value.value.string);
        }
    }
    return leaves;
}

void releaseDecoded(HSNMP_CONTEXT context, HSNMP_PDU pdu)
{
    // The bindings are reached through the PDU, so their handle is fetched before the PDU is
    // freed.
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl);
    SnmpFreeVbl(vbl);
    SnmpFreePdu(pdu);
    SnmpFreeContext(context);
}

void BM_DecodeAndConvertTrap(benchmark::State& state)
{
    Engine engine;
    smiOCTETS message{sizeof bench::kTypicalTrap, const_cast<smiBYTE*>(bench::kTypicalTrap)};
    std::size_t allocations = 0;
    std::size_t leaves = 0;
    for (auto _ : state) {
        HSNMP_CONTEXT context = 0;
        HSNMP_PDU pdu = 0;
        const std::size_t before = bench::allocationCount();
        {
            bench::CountAllocations counting;
            if (!SnmpDecodeMsg(engine.session, nullptr, nullptr, &context, &pdu, &message)) {
                state.SkipWithError("decode failed");
                break;
            }
        }
        // Only the decode lies inside the counting scope; the release below is timed but not
        // counted. Each iteration overwrites the figure, so the last one is reported.
        allocations = bench::allocationCount() - before;
        // Runs until a count is known, normally in the first iteration alone, and after counting
        // has stopped, so its own allocations stay out of the figure.
        if (leaves == 0) {
            HSNMP_VBL vbl = 0;
            SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl);
            leaves = countLeaves(vbl);
        }
        releaseDecoded(context, pdu);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof bench::kTypicalTrap));
    state.counters["allocs_per_msg"] = static_cast<double>(allocations);
    // The v1 body's enterprise and agent address are decoded too before conversion releases them.
    state.counters["leaves_per_msg"] = static_cast<double>(leaves + 2);
}
BENCHMARK(BM_DecodeAndConvertTrap);

void BM_EncodeGetRequest(benchmark::State& state)
{
    Engine engine;
    smiOID name{};
    SnmpStrToOid("1.3.6.1.2.1.1.1.0", &name);
    smiVALUE null{};
    null.syntax = SNMP_SYNTAX_NULL;
    const HSNMP_VBL vbl = SnmpCreateVbl(engine.session, &name, &null);
    // The list is encoded long after this, so it must not depend on the caller's name.
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    const HSNMP_PDU pdu = SnmpCreatePdu(engine.session, SNMP_PDU_GET, 0, 0, 0, vbl);
    const HSNMP_ENTITY agent = SnmpStrToEntity(engine.session, "127.0.0.1");
    char community[] = "public";
    // The length is 6, the letters of "public" without the terminating zero.
    smiOCTETS communityOctets{6, reinterpret_cast<smiBYTE*>(community)};
    const HSNMP_CONTEXT context = SnmpStrToContext(engine.session, &communityOctets);
    for (auto _ : state) {
        smiOCTETS encoded{};
        if (!SnmpEncodeMsg(engine.session, 0, agent, context, pdu, &encoded)) {
            state.SkipWithError("encode failed");
            break;
        }
        benchmark::DoNotOptimize(encoded.ptr);
        // Every encoding gets its own buffer; without this, memory would grow with the iterations.
        // The release is part of the measured time.
        SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &encoded);
    }
}
BENCHMARK(BM_EncodeGetRequest);

void BM_StrToOid(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        smiOID oid{};
        if (SnmpStrToOid("1.3.6.1.4.1.32473.1.2.3.4.5", &oid) == SNMPAPI_FAILURE) {
            state.SkipWithError("SnmpStrToOid failed");
            break;
        }
        benchmark::DoNotOptimize(oid.ptr);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    }
}
BENCHMARK(BM_StrToOid);

void BM_OidToStr(benchmark::State& state)
{
    Engine engine;
    smiOID oid{};
    if (SnmpStrToOid("1.3.6.1.4.1.32473.1.2.3.4.5", &oid) == SNMPAPI_FAILURE) {
        state.SkipWithError("SnmpStrToOid failed");
        return;
    }
    char text[128];
    for (auto _ : state) {
        // The text is 27 characters plus its terminator, well within the 128 bytes.
        if (SnmpOidToStr(&oid, sizeof text, text) == SNMPAPI_FAILURE) {
            state.SkipWithError("SnmpOidToStr failed");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    // One OID serves all iterations, so it is freed after the loop, which a failed conversion also
    // reaches.
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
}
BENCHMARK(BM_OidToStr);

}  // namespace

BENCHMARK_MAIN();
