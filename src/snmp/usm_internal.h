// The User-based Security Model's state inside the engine: the users, the key
// cache, this engine's identity and time, the refusal counts; and the SNMPv3
// message layout built on them. Internal to the engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "snmp/engine_records.h"
#include "snmp/usm.h"
#include "snmp/usm_crypto.h"

namespace snmp::detail {

// A user as taken: passphrases already turned into keys (Ku), or the localized
// keys given (Kul). No passphrase is kept.
struct UsmEntry {
    std::string name;
    UsmOctets engineId;  // empty: any engine
    UsmAuthProtocol auth = UsmAuthProtocol::None;
    UsmPrivProtocol priv = UsmPrivProtocol::None;
    bool keysLocalized = false;  // authKey and privKey are Kul, for whatever engine
    UsmOctets authKey;
    UsmOctets privKey;
    ~UsmEntry();
};

// One user's keys localized for one engine, ready for every message.
struct UsmLocalKeys {
    const UsmEntry* entry = nullptr;
    UsmOctets engineId;
    UsmMac mac;
    UsmCipher cipher;
};

struct UsmState {
    UsmOctets ownEngineId;
    std::uint32_t engineBoots = 1;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<UsmEntry>> entries;
    std::vector<std::unique_ptr<UsmLocalKeys>> keys;
    UsmStatistics statistics;
    UsmRefusal lastRefusal = UsmRefusal::UnknownUser;
    std::uint64_t salt = 0;
};

UsmState& usmState();
// Whether SNMPv3 is taken at all: only with a user.
inline bool usmEnabled()
{
    return !usmState().entries.empty();
}
std::uint32_t usmEngineTime();
// The entry's keys for an engine: from the cache, else made (null when they
// cannot be); `made` says the caller holds new keys to keep once they verified.
const UsmLocalKeys* usmKeysFor(const UsmEntry& entry, const UsmIdentifier& engineId,
                               std::unique_ptr<UsmLocalKeys>& made);
void usmKeep(std::unique_ptr<UsmLocalKeys> keys);
void usmCount(UsmRefusal refusal);

// engine_v3.cpp: an SNMPv3 message decoded (security processing included) into
// the records, its security data into v3. SNMPAPI_USM_REFUSED when security
// refused it (v3.refusal, v3.reportDue), another failure code when malformed.
smiUINT32 decodeV3Message(const smiOCTETS& message, ContextRecord& context, PduRecord& pdu, VblRecord& vbl,
                          V3Received& v3);
// The Response-PDU to a v3 inform, secured as it came; into buffer.
smiUINT32 encodeV3Response(const V3Received& v3, const PduRecord& pdu, const VblRecord& vbl, smiBYTE* buffer,
                           smiOCTETS& out);
// The Report for a refused message that asked for one.
smiUINT32 encodeV3Report(const V3Received& v3, smiBYTE* buffer, smiOCTETS& out);

// engine_message.cpp: the PDU part shared by every version.
smiUINT32 decodePdu(BerDecoder& decoder, smiUINT32 version, PduRecord& pdu, VblRecord& vbl);
bool encodePdu(BerEncoder& encoder, const PduRecord& pdu, const VblRecord& vbl);
inline constexpr smiUINT32 kSnmpVersion3 = 3;

}  // namespace snmp::detail
