// Feeds arbitrary SNMPv3 messages to the security processing and the message
// layout: the first octet chooses what the rest is. Even: a whole datagram, its
// msgSecurityParameters and (plain) scopedPDU as they come. Odd: a scopedPDU,
// which the harness encrypts and authenticates for a configured user, so that
// the decryption and the scopedPDU's decoding are reached past the digest.
// A decoded inform is answered, and every Report is built, as the receiver does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "snmp/ber.h"
#include "snmp/engine_internal.h"
#include "snmp/usm_internal.h"

namespace {

using namespace snmp::detail;

// wrap() writes these same octets as the message's engine identifier, so a wrapped message is
// addressed to the engine that configure() sets up.
constexpr std::uint8_t kEngineId[] = {0x80, 0x00, 0x7e, 0xd9, 0x05, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr char kUser[] = "p";

// Gives each security level one user: "plain" has no protocols, "a" only authenticates, "p" also
// encrypts. It must run before wrap(), which needs the local keys of "p".
void configure()
{
    snmp::UsmConfiguration usm;
    usm.engineId.assign(std::begin(kEngineId), std::end(kEngineId));
    usm.engineBoots = 3;
    usm.users.push_back({.name = "plain"});
    usm.users.push_back(
        {.name = "a", .authProtocol = snmp::UsmAuthProtocol::Sha256, .authPassphrase = "fuzzing passphrase"});
    usm.users.push_back({.name = kUser,
                         .authProtocol = snmp::UsmAuthProtocol::Sha1,
                         .authPassphrase = "fuzzing passphrase",
                         .privProtocol = snmp::UsmPrivProtocol::Aes128,
                         .privPassphrase = "fuzzing privacy"});
    snmp::SnmpSetUsmConfiguration(std::move(usm));
}

// The pointer belongs to the shared USM state and is good only while that configuration stays in
// place. A missing user aborts, since the odd inputs could not be wrapped without its keys.
UsmLocalKeys* privateUserKeys()
{
    for (const auto& keys : usmState().keys) {
        if (keys->entry->name == kUser) return keys.get();
    }
    std::abort();
}

// Borrows the data without copying it, so the caller keeps it alive until the encoder has written
// the value.
smiVALUE octets(const void* data, std::size_t length)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_OCTETS;
    value.value.string = {static_cast<smiUINT32>(length), static_cast<smiBYTE*>(const_cast<void*>(data))};
    return value;
}

smiVALUE integer(smiINT32 number)
{
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_INT;
    value.value.sNumber = number;
    return value;
}

// An authPriv inform-style message to this engine around the given scopedPDU octets.
smiOCTETS wrap(const std::uint8_t* scoped, std::size_t length, smiBYTE* buffer)
{
    UsmLocalKeys& keys = *privateUserKeys();
    // Boots and time are read once and used for both the encryption and the message fields. AES
    // privacy builds its initialization vector from them and the salt, and the receiver rebuilds
    // it from the message, so differing values would garble the scopedPDU.
    const std::uint32_t boots = usmState().engineBoots;
    const std::uint32_t time = usmEngineTime();
    const std::uint8_t salt[kUsmSaltLength] = {1, 2, 3, 4, 5, 6, 7, 8};
    smiBYTE secret[SNMP_MAX_MESSAGE];
    std::size_t written = 0;
    if (length > sizeof secret || !keys.cipher.encrypt(boots, time, salt, scoped, length, secret, &written)) return {};
    const std::uint8_t zeros[12] = {};
    const std::uint8_t flags = 7;
    snmp::BerEncoder encoder(buffer, SNMP_MAX_MESSAGE);
    // The encoder fills the buffer from its end, so the fields go in last to first: ciphertext,
    // salt, digest, user, time, boots, engine identifier, then the header and the version.
    bool ok = encoder.beginElement() && encoder.writeValue(octets(secret, written)) && encoder.beginElement() &&
              encoder.beginElement() && encoder.writeValue(octets(salt, sizeof salt));
    // Taken between the salt and the digest, this is the number of octets that follow the digest.
    // Elements closed later only add octets in front, so it stays valid.
    const std::size_t afterAuth = encoder.result().len;
    ok = ok && encoder.writeValue(octets(zeros, sizeof zeros)) && encoder.writeValue(octets(kUser, 1)) &&
         encoder.writeValue(integer(static_cast<smiINT32>(time))) &&
         encoder.writeValue(integer(static_cast<smiINT32>(boots))) &&
         encoder.writeValue(octets(kEngineId, sizeof kEngineId)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE) &&
         encoder.endElement(SNMP_SYNTAX_OCTETS) && encoder.beginElement() && encoder.writeValue(integer(3)) &&
         encoder.writeValue(octets(&flags, 1)) && encoder.writeValue(integer(1400)) &&
         encoder.writeValue(integer(42)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE) &&
         encoder.writeValue(integer(3)) && encoder.endElement(SNMP_SYNTAX_SEQUENCE);
    if (!ok) return {};
    smiOCTETS message = encoder.result();
    // The MAC is computed while the digest field is still zero, then stored there. With short
    // lengths, a 50-octet ciphertext gives afterAuth = 52 + 10 = 62; in a message of 124 octets
    // the digest starts at 124 - 62 - 12 = 50.
    if (!keys.mac.compute(message.ptr, message.len, message.ptr + (message.len - afterAuth - sizeof zeros))) return {};
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool configured = (configure(), true);
    // An empty input has no selector octet, and size - 1 below would wrap around.
    if (!configured || size == 0) return 0;

    // Declared out here because a wrapped message points into it while it is decoded.
    smiBYTE wrapped[SNMP_MAX_MESSAGE];
    smiOCTETS message{static_cast<smiUINT32>(size - 1), const_cast<smiBYTE*>(data + 1)};
    if ((data[0] & 1) != 0) message = wrap(data + 1, size - 1, wrapped);
    // A length of zero means a lone selector octet or a wrap() that failed.
    if (message.len == 0 || message.len > SNMP_MAX_MESSAGE) return 0;

    auto received = std::make_unique<ReceivedRecord>();
    // Starts as something other than an inform, so the answer below is built only if decoding
    // stored that type.
    received->pdu.type = SNMP_PDU_RESPONSE;
    const smiUINT32 decoded = decodeV3Message(message, received->context, received->pdu, received->vbl, received->v3);
    smiBYTE answer[SNMP_MAX_MESSAGE];
    smiOCTETS encoded{};
    if (decoded == SNMPAPI_SUCCESS && received->pdu.type == SNMP_PDU_INFORM) {
        PduRecord response;
        response.type = SNMP_PDU_RESPONSE;
        response.requestId = received->pdu.requestId;
        encodeV3Response(received->v3, response, received->vbl, answer, encoded);
    } else if (decoded == SNMPAPI_USM_REFUSED && received->v3.reportDue) {
        encodeV3Report(received->v3, answer, encoded);
    }
    return 0;
}
