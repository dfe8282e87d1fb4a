// A 150-octet SNMPv3 authPriv trap (HMAC-SHA-256, AES-128) from user "ops" of engine
// 80007ed90501020304, "Paper Out" of the sample definitions (trap 1.3.6.1.4.1.32473.0.1, port 2),
// encoded by the engine as an agent's would be. Shared by the decode benchmark and the load
// generator, whose receiver is given the same user through usersFileText().
#pragma once

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "snmp/engine_internal.h"
#include "snmp/usm_internal.h"

namespace bench {

using namespace snmp::detail;

inline constexpr std::uint8_t kEngineId[] = {0x80, 0x00, 0x7e, 0xd9, 0x05, 1, 2, 3, 4};
inline constexpr char kUser[] = "ops";
inline constexpr char kAuthPassphrase[] = "benchmark passphrase";
inline constexpr char kPrivPassphrase[] = "benchmark privacy";
inline constexpr smiUINT32 kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
inline constexpr smiUINT32 kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
inline constexpr smiUINT32 kTrapOid[] = {1, 3, 6, 1, 4, 1, 32473, 0, 1};
inline constexpr smiUINT32 kPortOid[] = {1, 3, 6, 1, 4, 1, 32473, 6, 2, 1, 0};

template <std::size_t N>
void setName(VarBind& binding, const smiUINT32 (&arcs)[N])
{
    std::memcpy(binding.nameRoom.arcs, arcs, sizeof arcs);
    binding.name = {static_cast<smiUINT32>(N), binding.nameRoom.arcs};
}

// The users file of a receiver that knows user "ops" (and the engine's USM configuration
// the trap is made with).
inline std::string usersFileText()
{
    std::string engineId;
    for (const std::uint8_t octet : kEngineId) {
        static constexpr char kHex[] = "0123456789abcdef";
        engineId += kHex[octet >> 4];
        engineId += kHex[octet & 0xf];
    }
    return std::string("[") + kUser + "]\nEngineId=" + engineId +
           "\nAuthProtocol=SHA-256\nAuthPassphrase=" + kAuthPassphrase +
           "\nPrivProtocol=AES\nPrivPassphrase=" + kPrivPassphrase + "\n";
}

// Configures the engine with user "ops" and encodes the trap into buffer (SNMP_MAX_MESSAGE
// octets); an empty result if it could not be made. The configuration stays, so that the same
// engine can decode the trap.
inline smiOCTETS makeV3Trap(smiBYTE* buffer)
{
    snmp::UsmConfiguration usm;
    usm.engineId.assign(std::begin(kEngineId), std::end(kEngineId));
    snmp::UsmUser& user = usm.users.emplace_back();
    user.name = kUser;
    user.authProtocol = snmp::UsmAuthProtocol::Sha256;
    user.authPassphrase = kAuthPassphrase;
    user.privProtocol = snmp::UsmPrivProtocol::Aes128;
    user.privPassphrase = kPrivPassphrase;
    snmp::SnmpSetUsmConfiguration(std::move(usm));
    V3Received v3;
    v3.messageId = 1;
    v3.flags = 3;
    v3.keys = usmState().keys.front().get();
    v3.userName.length = sizeof kUser - 1;
    std::memcpy(v3.userName.octets, kUser, sizeof kUser - 1);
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

}  // namespace bench
