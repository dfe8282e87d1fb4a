// SNMPv3 messages (RFC 3412) secured by the User-based Security Model (RFC 3414):
// the received notification checked, decrypted and decoded; the Response to an
// inform and the Reports of engine discovery and time synchronisation built.
//
// SNMPv3Message ::= SEQUENCE { msgVersion INTEGER (3),
//     msgGlobalData SEQUENCE { msgID, msgMaxSize INTEGER, msgFlags OCTET STRING (1), msgSecurityModel INTEGER (3) },
//     msgSecurityParameters OCTET STRING (containing UsmSecurityParameters),
//     msgData ScopedPDU | OCTET STRING (the encrypted ScopedPDU) }
// UsmSecurityParameters ::= SEQUENCE { msgAuthoritativeEngineID OCTET STRING, ...EngineBoots INTEGER,
//     ...EngineTime INTEGER, msgUserName OCTET STRING, msgAuthenticationParameters OCTET STRING,
//     msgPrivacyParameters OCTET STRING }
// ScopedPDU ::= SEQUENCE { contextEngineID OCTET STRING, contextName OCTET STRING, data PDU }
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "snmp/ber.h"
#include "snmp/engine_internal.h"
#include "snmp/usm_internal.h"

namespace snmp::detail {
namespace {

constexpr smiINT32 kUsmSecurityModel = 3;
constexpr std::uint8_t kFlagAuth = 1;
constexpr std::uint8_t kFlagPriv = 2;
constexpr std::uint8_t kFlagReportable = 4;
constexpr std::uint32_t kTimeWindow = 150;  // seconds, RFC 3414 2.2.3
constexpr std::uint32_t kMaxBoots = 2147483647;
constexpr smiUINT32 kMaxSecurityParameters = 256;
constexpr smiUINT32 kMaxAuthParameters = 64;
constexpr smiINT kReportPdu = 0xA8;

// usmStats (1.3.6.1.6.3.15.1.1) by UsmRefusal.
constexpr smiUINT32 kUsmStatsArc[kUsmRefusalCount] = {3, 4, 5, 6, 2, 1};
constexpr smiUINT32 kUsmStats[] = {1, 3, 6, 1, 6, 3, 15, 1, 1, 0, 0};

struct SecurityParameters {
    std::uint32_t boots = 0;
    std::uint32_t time = 0;
    smiOCTETS auth{};  // msgAuthenticationParameters, inside the message
    smiOCTETS priv{};  // msgPrivacyParameters, inside the message
};

// An OCTET STRING that must fit its room; a longer one is refused.
bool readBounded(BerDecoder& decoder, smiBYTE* room, smiUINT32 roomSize, smiOCTETS& out)
{
    out = {};
    const bool read = decoder.readOctetsElement(SNMP_SYNTAX_OCTETS, &out, room, roomSize);
    if (out.ptr != room && out.ptr != nullptr) {
        std::free(out.ptr);
        out = {};
        return false;
    }
    return read;
}

bool readIdentifier(BerDecoder& decoder, UsmIdentifier& id)
{
    smiOCTETS octets{};
    if (!readBounded(decoder, id.octets, kUsmMaxIdentifier, octets)) return false;
    id.length = static_cast<std::uint8_t>(octets.len);
    return true;
}

// An OCTET STRING read in place: its octets where they stand in the decoder's data
// (a primitive form, as every sender writes; a constructed one is refused).
bool readInPlace(BerDecoder& decoder, smiBYTE* room, smiUINT32 roomSize, smiOCTETS& out)
{
    smiOCTETS copy{};
    if (!readBounded(decoder, room, roomSize, copy)) return false;
    const smiBYTE* at = decoder.cursor() - copy.len;
    if (copy.len != 0 && std::memcmp(at, copy.ptr, copy.len) != 0) return false;
    out = {copy.len, const_cast<smiBYTE*>(at)};
    return true;
}

bool readNonNegative(BerDecoder& decoder, std::uint32_t& value)
{
    smiINT32 number = 0;
    if (!decoder.readSignedElement(&number) || number < 0) return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// The whole element's length at the start of data (tag, length, contents), 0 when unreadable.
std::size_t elementLength(const smiOCTETS& data)
{
    if (data.len < 2) return 0;
    std::size_t length = data.ptr[1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 2 || data.len < 2 + octets) return 0;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = length << 8 | data.ptr[2 + i];
        header += octets;
    }
    return header + length <= data.len ? header + length : 0;
}

smiUINT32 refuse(V3Received& v3, UsmRefusal refusal)
{
    usmCount(refusal);
    v3.refusal = static_cast<std::uint8_t>(refusal);
    v3.reportDue = (v3.flags & kFlagReportable) != 0;
    return SNMPAPI_USM_REFUSED;
}

bool sameId(const UsmIdentifier& a, const UsmOctets& b)
{
    return a.length == b.size() && std::equal(b.begin(), b.end(), a.octets);
}

bool sameName(const UsmIdentifier& a, const std::string& b)
{
    return a.length == b.size() && std::memcmp(a.octets, b.data(), b.size()) == 0;
}

// The user the message names, for the engine it names: an entry for that engine
// before one for any engine. Null with the refusal's cause otherwise.
const UsmEntry* findUser(const V3Received& v3, const UsmIdentifier& engineId, UsmRefusal& refusal)
{
    const UsmEntry* anyEngine = nullptr;
    bool named = false;
    for (const std::unique_ptr<UsmEntry>& entry : usmState().entries) {
        if (!sameName(v3.userName, entry->name)) continue;
        named = true;
        if (entry->engineId.empty()) {
            if (anyEngine == nullptr) anyEngine = entry.get();
        } else if (sameId(engineId, entry->engineId)) {
            return entry.get();
        }
    }
    refusal = named ? UsmRefusal::UnknownEngine : UsmRefusal::UnknownUser;
    return anyEngine;
}

std::uint8_t levelOf(const UsmEntry& entry)
{
    std::uint8_t flags = 0;
    if (entry.auth != UsmAuthProtocol::None) flags |= kFlagAuth;
    if (entry.priv != UsmPrivProtocol::None) flags |= kFlagPriv;
    return flags;
}

bool inTimeWindow(const SecurityParameters& security)
{
    const UsmState& state = usmState();
    if (security.boots != state.engineBoots || security.boots == kMaxBoots) return false;
    const std::uint32_t now = usmEngineTime();
    const std::uint32_t gap = security.time > now ? security.time - now : now - security.time;
    return gap <= kTimeWindow;
}

// The HMAC of the whole message with its authentication parameters zeroed.
bool digestMatches(const smiOCTETS& message, const SecurityParameters& security, UsmMac& mac)
{
    if (security.auth.len != mac.macLength()) return false;
    smiBYTE copy[SNMP_MAX_MESSAGE];
    if (message.len > sizeof copy) return false;
    std::memcpy(copy, message.ptr, message.len);
    std::memset(copy + (security.auth.ptr - message.ptr), 0, security.auth.len);
    std::uint8_t computed[kUsmMaxMac];
    return mac.compute(copy, message.len, computed) && usmSameMac(computed, security.auth.ptr, security.auth.len);
}

smiUINT32 decodeScopedPdu(BerDecoder& decoder, PduRecord& pdu, VblRecord& vbl, V3Received& v3)
{
    if (!(decoder.openElement(SNMP_SYNTAX_SEQUENCE) && readIdentifier(decoder, v3.contextEngineId) &&
          readIdentifier(decoder, v3.contextName))) {
        return decoder.error() == 0 ? SNMPAPI_MESSAGE_INVALID : decoder.error();
    }
    const smiUINT32 decoded = decodePdu(decoder, kSnmpVersion3, pdu, vbl);
    if (decoded != SNMPAPI_SUCCESS) return decoded;
    return decoder.closeElement() ? SNMPAPI_SUCCESS : SNMPAPI_MESSAGE_INVALID;
}

smiUINT32 readSecurityParameters(const smiOCTETS& octets, V3Received& v3, SecurityParameters& security)
{
    BerDecoder decoder(octets.ptr, octets.len);
    smiBYTE authRoom[kMaxAuthParameters];
    smiBYTE privRoom[kUsmMaxIdentifier];
    const bool ok = decoder.openElement(SNMP_SYNTAX_SEQUENCE) && readIdentifier(decoder, v3.engineId) &&
                    readNonNegative(decoder, security.boots) && readNonNegative(decoder, security.time) &&
                    readIdentifier(decoder, v3.userName) &&
                    readInPlace(decoder, authRoom, sizeof authRoom, security.auth) &&
                    readInPlace(decoder, privRoom, sizeof privRoom, security.priv) && decoder.closeElement();
    return ok ? SNMPAPI_SUCCESS : SNMPAPI_MESSAGE_INVALID;
}

// ---- Encoding ----------------------------------------------------------------------------

smiVALUE octets(const std::uint8_t* data, std::size_t length)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_OCTETS;
    value.value.string = {static_cast<smiUINT32>(length), const_cast<smiBYTE*>(data)};
    return value;
}

smiVALUE octets(const UsmIdentifier& id)
{
    return octets(id.octets, id.length);
}

smiVALUE integer(smiINT32 number)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_INT;
    value.value.sNumber = number;
    return value;
}

bool encodeScopedPdu(BerEncoder& encoder, const UsmIdentifier& contextEngineId, const UsmIdentifier& contextName,
                     const PduRecord& pdu, const VblRecord& vbl)
{
    return encoder.beginElement() && encodePdu(encoder, pdu, vbl) && encoder.writeValue(octets(contextName)) &&
           encoder.writeValue(octets(contextEngineId)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
}

// A message from this engine, the authoritative one, to the sender of v3: with
// keys it is authenticated, and encrypted too with `encrypt`.
smiUINT32 encodeAnswer(const V3Received& v3, const UsmLocalKeys* keys, bool encrypt,
                       const UsmIdentifier& contextEngineId, const UsmIdentifier& contextName, const PduRecord& pdu,
                       const VblRecord& vbl, smiBYTE* buffer, smiOCTETS& out)
{
    UsmState& state = usmState();
    const std::uint32_t boots = state.engineBoots;
    const std::uint32_t time = usmEngineTime();
    const std::uint8_t flags = static_cast<std::uint8_t>((keys != nullptr ? kFlagAuth : 0) | (encrypt ? kFlagPriv : 0));
    BerEncoder encoder(buffer, SNMP_MAX_MESSAGE);
    bool ok = encoder.beginElement();

    std::uint8_t salt[kUsmSaltLength] = {};
    std::size_t saltLength = 0;
    if (encrypt) {
        UsmCipher& cipher = const_cast<UsmLocalKeys*>(keys)->cipher;
        const std::uint64_t counter = state.salt++;
        for (std::size_t i = 0; i < kUsmSaltLength; ++i) salt[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
        // DES: the salt is engineBoots and a counter (RFC 3414, 8.1.1.1).
        if (cipher.isDes()) {
            for (std::size_t i = 0; i < 4; ++i) salt[i] = static_cast<std::uint8_t>(boots >> (24 - 8 * i));
        }
        saltLength = kUsmSaltLength;
        smiBYTE plain[SNMP_MAX_MESSAGE];
        BerEncoder scoped(plain, sizeof plain);
        if (!encodeScopedPdu(scoped, contextEngineId, contextName, pdu, vbl)) return SNMPAPI_OUTPUT_TRUNCATED;
        const smiOCTETS clear = scoped.result();
        smiBYTE secret[SNMP_MAX_MESSAGE + 8];
        std::size_t written = 0;
        if (!cipher.encrypt(boots, time, salt, clear.ptr, clear.len, secret, &written)) return SNMPAPI_OTHER_ERROR;
        ok = ok && encoder.writeValue(octets(secret, written));
    } else {
        ok = ok && encodeScopedPdu(encoder, contextEngineId, contextName, pdu, vbl);
    }

    const std::size_t macLength = keys != nullptr ? keys->mac.macLength() : 0;
    const std::uint8_t zeros[kUsmMaxMac] = {};
    ok = ok && encoder.beginElement() && encoder.beginElement() && encoder.writeValue(octets(salt, saltLength));
    const std::size_t afterAuth = encoder.result().len;
    ok = ok && encoder.writeValue(octets(zeros, macLength)) && encoder.writeValue(octets(v3.userName)) &&
         encoder.writeValue(integer(static_cast<smiINT32>(time))) &&
         encoder.writeValue(integer(static_cast<smiINT32>(boots))) &&
         encoder.writeValue(octets(state.ownEngineId.data(), state.ownEngineId.size())) &&
         encoder.endElement(SNMP_SYNTAX_SEQUENCE) && encoder.endElement(SNMP_SYNTAX_OCTETS);
    ok = ok && encoder.beginElement() && encoder.writeValue(integer(kUsmSecurityModel)) &&
         encoder.writeValue(octets(&flags, 1)) &&
         encoder.writeValue(integer(static_cast<smiINT32>(SNMP_MAX_MESSAGE))) &&
         encoder.writeValue(integer(v3.messageId)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE) &&
         encoder.writeValue(integer(static_cast<smiINT32>(kSnmpVersion3))) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    if (!ok) return encoder.error() == 0 ? SNMPAPI_OUTPUT_TRUNCATED : encoder.error();
    out = encoder.result();
    if (keys != nullptr) {
        smiBYTE* mac = out.ptr + (out.len - afterAuth - macLength);
        if (!const_cast<UsmLocalKeys*>(keys)->mac.compute(out.ptr, out.len, mac)) return SNMPAPI_OTHER_ERROR;
    }
    return SNMPAPI_SUCCESS;
}

}  // namespace

smiUINT32 decodeV3Message(const smiOCTETS& message, ContextRecord& context, PduRecord& pdu, VblRecord& vbl,
                          V3Received& v3)
{
    v3 = V3Received{};
    if (!usmEnabled()) return SNMPAPI_MESSAGE_INVALID;
    // The digest covers the message element only: octets after it are ignored, as for v1 and v2c.
    const smiOCTETS whole{static_cast<smiUINT32>(elementLength(message)), message.ptr};
    if (whole.len == 0) return SNMPAPI_MESSAGE_INVALID;

    BerDecoder decoder(whole.ptr, whole.len);
    smiUINT32 version = 0;
    smiINT32 maxSize = 0;
    smiINT32 model = 0;
    smiBYTE flagRoom[1];
    smiOCTETS flags{};
    smiBYTE securityRoom[kMaxSecurityParameters];
    smiOCTETS securityOctets{};
    if (!(decoder.openElement(SNMP_SYNTAX_SEQUENCE) && decoder.readUnsignedElement(SNMP_SYNTAX_INT, &version) &&
          decoder.openElement(SNMP_SYNTAX_SEQUENCE) && decoder.readSignedElement(&v3.messageId) &&
          decoder.readSignedElement(&maxSize) && readBounded(decoder, flagRoom, sizeof flagRoom, flags) &&
          decoder.readSignedElement(&model) && decoder.closeElement() &&
          readInPlace(decoder, securityRoom, sizeof securityRoom, securityOctets))) {
        return SNMPAPI_MESSAGE_INVALID;
    }
    if (version != kSnmpVersion3 || model != kUsmSecurityModel || flags.len != 1 || v3.messageId < 0) {
        return SNMPAPI_MESSAGE_INVALID;
    }
    v3.flags = flags.ptr[0];
    if ((v3.flags & (kFlagAuth | kFlagPriv)) == kFlagPriv) return SNMPAPI_MESSAGE_INVALID;
    SecurityParameters security;
    if (readSecurityParameters(securityOctets, v3, security) != SNMPAPI_SUCCESS) return SNMPAPI_MESSAGE_INVALID;

    UsmState& state = usmState();
    // A request (reportable) is for this engine to answer: with another engine's
    // ID, or none (discovery), the sender learns ours from the Report.
    const bool toThisEngine = sameId(v3.engineId, state.ownEngineId);
    if (!toThisEngine && ((v3.flags & kFlagReportable) != 0 || v3.engineId.length == 0)) {
        // The probe's request id goes back in the Report, where the scopedPDU is plain.
        if ((v3.flags & kFlagPriv) == 0) {
            PduRecord probe;
            probe.vbl = 0;
            if (decodeScopedPdu(decoder, probe, vbl, v3) == SNMPAPI_SUCCESS) v3.requestId = probe.requestId;
            releaseBindings(vbl);
        }
        return refuse(v3, UsmRefusal::UnknownEngine);
    }
    UsmRefusal notFound = UsmRefusal::UnknownUser;
    const UsmEntry* entry = findUser(v3, v3.engineId, notFound);
    if (entry == nullptr) return refuse(v3, notFound);
    if (levelOf(*entry) != (v3.flags & (kFlagAuth | kFlagPriv)))
        return refuse(v3, UsmRefusal::UnsupportedSecurityLevel);

    std::unique_ptr<UsmLocalKeys> made;
    const UsmLocalKeys* keys = nullptr;
    if ((v3.flags & kFlagAuth) != 0) {
        keys = usmKeysFor(*entry, v3.engineId, made);
        if (keys == nullptr) return refuse(v3, UsmRefusal::WrongDigest);
        if (!digestMatches(whole, security, const_cast<UsmLocalKeys*>(keys)->mac)) {
            return refuse(v3, UsmRefusal::WrongDigest);
        }
        // Only an inform to this engine is checked: the time of a trap's sender is its own (RFC 3414 leaves it).
        if (toThisEngine && !inTimeWindow(security)) {
            v3.keys = keys;
            usmKeep(std::move(made));
            return refuse(v3, UsmRefusal::NotInTimeWindow);
        }
    }

    smiUINT32 decoded = SNMPAPI_SUCCESS;
    if ((v3.flags & kFlagPriv) != 0) {
        smiBYTE secretRoom[SNMP_MAX_MESSAGE];
        smiOCTETS secret{};
        if (!readInPlace(decoder, secretRoom, sizeof secretRoom, secret) || security.priv.len != kUsmSaltLength) {
            return refuse(v3, UsmRefusal::DecryptionFailed);
        }
        smiBYTE plain[SNMP_MAX_MESSAGE];
        if (!const_cast<UsmLocalKeys*>(keys)->cipher.decrypt(security.boots, security.time, security.priv.ptr,
                                                             secret.ptr, secret.len, plain)) {
            return refuse(v3, UsmRefusal::DecryptionFailed);
        }
        // DES pads the plaintext: what follows the scopedPDU is ignored. Garbage (a wrong
        // privacy key) fails to decode, and is counted as what it is.
        BerDecoder inner(plain, secret.len);
        decoded = decodeScopedPdu(inner, pdu, vbl, v3);
        usmForget(plain, secret.len);
        if (decoded != SNMPAPI_SUCCESS) {
            releaseBindings(vbl);
            return refuse(v3, UsmRefusal::DecryptionFailed);
        }
    } else {
        decoded = decodeScopedPdu(decoder, pdu, vbl, v3);
        if (decoded != SNMPAPI_SUCCESS) return decoded;
    }
    if (!decoder.closeElement()) return SNMPAPI_MESSAGE_INVALID;
    // An inform is only taken addressed to this engine, where its time was checked.
    if (pdu.type == SNMP_PDU_INFORM && !toThisEngine) return refuse(v3, UsmRefusal::UnknownEngine);

    usmKeep(std::move(made));
    v3.keys = keys;
    context.version = kSnmpVersion3;
    context.length = v3.userName.length;
    std::memcpy(context.community, v3.userName.octets, v3.userName.length);
    return SNMPAPI_SUCCESS;
}

smiUINT32 encodeV3Response(const V3Received& v3, const PduRecord& pdu, const VblRecord& vbl, smiBYTE* buffer,
                           smiOCTETS& out)
{
    return encodeAnswer(v3, v3.keys, (v3.flags & kFlagPriv) != 0, v3.contextEngineId, v3.contextName, pdu, vbl, buffer,
                        out);
}

smiUINT32 encodeV3Report(const V3Received& v3, smiBYTE* buffer, smiOCTETS& out)
{
    const std::size_t cause = v3.refusal < kUsmRefusalCount ? v3.refusal : 0;
    VblRecord report;
    VarBind& counter = report.fresh(0);
    report.count = 1;
    std::copy(std::begin(kUsmStats), std::end(kUsmStats), counter.nameRoom.arcs);
    counter.nameRoom.arcs[9] = kUsmStatsArc[cause];
    counter.name = {static_cast<smiUINT32>(std::size(kUsmStats)), counter.nameRoom.arcs};
    counter.value.syntax = SNMP_SYNTAX_CNTR32;
    counter.value.value.uNumber = static_cast<smiUINT32>(usmState().statistics.refused[cause]);
    PduRecord pdu;
    pdu.type = kReportPdu;
    pdu.requestId = v3.requestId;
    UsmIdentifier ownId;
    const UsmOctets& own = usmState().ownEngineId;
    ownId.length = static_cast<std::uint8_t>(own.size());
    std::copy(own.begin(), own.end(), ownId.octets);
    // Outside the time window the Report is authenticated, so that the sender may trust the time it carries.
    const UsmLocalKeys* keys = cause == static_cast<std::size_t>(UsmRefusal::NotInTimeWindow) ? v3.keys : nullptr;
    return encodeAnswer(v3, keys, false, ownId, UsmIdentifier{}, pdu, report, buffer, out);
}

}  // namespace snmp::detail
