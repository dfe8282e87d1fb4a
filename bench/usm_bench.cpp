// SNMPv3 arrival cost: a 150-octet authPriv trap (HMAC-SHA-256, AES-128)
// decoded, its digest checked and its scopedPDU decrypted, as each arrives. The
// keys are made before the loop, as the users file's are at start: key
// localization is never on the arrival path. Run with scripts/bench.
#include <benchmark/benchmark.h>

#include <cstring>

#include "malloc_counter.h"
#include "snmp/engine_internal.h"
#include "snmp/usm_internal.h"

namespace {

using namespace snmp::detail;

constexpr std::uint8_t kEngineId[] = {0x80, 0x00, 0x7e, 0xd9, 0x05, 1, 2, 3, 4};
constexpr smiUINT32 kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
constexpr smiUINT32 kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
constexpr smiUINT32 kTrapOid[] = {1, 3, 6, 1, 4, 1, 32473, 0, 1};
constexpr smiUINT32 kPortOid[] = {1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0};

template <std::size_t N>
void setName(VarBind& binding, const smiUINT32 (&arcs)[N])
{
    std::memcpy(binding.nameRoom.arcs, arcs, sizeof arcs);
    binding.name = {static_cast<smiUINT32>(N), binding.nameRoom.arcs};
}

// A trap from user "ops" as this engine's own would be: authenticated and encrypted.
smiOCTETS makeTrap(smiBYTE* buffer)
{
    snmp::UsmConfiguration usm;
    usm.engineId.assign(std::begin(kEngineId), std::end(kEngineId));
    usm.users.push_back({.name = "ops",
                         .authProtocol = snmp::UsmAuthProtocol::Sha256,
                         .authPassphrase = "benchmark passphrase",
                         .privProtocol = snmp::UsmPrivProtocol::Aes128,
                         .privPassphrase = "benchmark privacy"});
    snmp::SnmpSetUsmConfiguration(std::move(usm));

    V3Received v3;
    v3.messageId = 1;
    v3.flags = 3;
    v3.keys = usmState().keys.front().get();
    v3.userName.length = 3;
    std::memcpy(v3.userName.octets, "ops", 3);
    v3.contextEngineId.length = sizeof kEngineId;
    std::memcpy(v3.contextEngineId.octets, kEngineId, sizeof kEngineId);
    PduRecord pdu;
    pdu.type = SNMP_PDU_TRAP;
    pdu.requestId = 7;
    auto vbl = std::make_unique<VblRecord>();
    VarBind& upTime = vbl->fresh(0);
    setName(upTime, kSysUpTime);
    upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
    upTime.value.value.uNumber = 123456;
    VarBind& trapOid = vbl->fresh(1);
    setName(trapOid, kSnmpTrapOid);
    trapOid.value.syntax = SNMP_SYNTAX_OID;
    trapOid.value.value.oid = {static_cast<smiUINT32>(std::size(kTrapOid)), const_cast<smiUINT32*>(kTrapOid)};
    VarBind& port = vbl->fresh(2);
    setName(port, kPortOid);
    port.value.syntax = SNMP_SYNTAX_INT;
    port.value.value.sNumber = 2;
    vbl->count = 3;
    smiOCTETS message{};
    if (encodeV3Response(v3, pdu, *vbl, buffer, message) != SNMPAPI_SUCCESS) return {};
    return message;
}

void BM_DecodeAuthenticatedEncryptedTrap(benchmark::State& state)
{
    static smiBYTE buffer[SNMP_MAX_MESSAGE];
    const smiOCTETS message = makeTrap(buffer);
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
