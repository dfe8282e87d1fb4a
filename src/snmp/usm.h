// SNMPv3 with the User-based Security Model (RFC 3412, RFC 3414): the users the
// engine accepts notifications from, its own engine identity, and what it refused.
//
//   UsmConfiguration usm;
//   usm.engineId = stored;              // else usmMakeEngineId() once, and store it
//   usm.engineBoots = previous + 1;     // kept by the caller across restarts
//   usm.users.push_back({.name = "ops", .authProtocol = UsmAuthProtocol::Sha256, .authPassphrase = "..."});
//   std::vector<UsmUserProblem> problems = SnmpSetUsmConfiguration(std::move(usm));
//
// With no user, SNMPv3 messages are refused as any other undecodable message is.
// Passphrases are turned into keys here, once per user (a megabyte of hashing
// each); a key is localized for an engine ID the first time a message from it
// verifies, and kept. Nothing here is written anywhere: secrets stay in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp/smi.h"

// SnmpRecvMsgInPlace's failure for an SNMPv3 message the security model refused
// (beyond WinSNMP's codes); SnmpLastUsmRefusal says why.
inline constexpr smiUINT32 SNMPAPI_USM_REFUSED = 30;

namespace snmp {

enum class UsmAuthProtocol : std::uint8_t { None, Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
// Aes192 and Aes256 extend the localized key by hashing it (draft-blumenthal-aes-usm,
// as Net-SNMP and most agents do); the Reeder forms run the passphrase-to-key
// step on the localized key instead (as some vendors do, "AES-192-C").
enum class UsmPrivProtocol : std::uint8_t { None, Des, Aes128, Aes192, Aes256, Aes192Reeder, Aes256Reeder };

using UsmOctets = std::vector<std::uint8_t>;

struct UsmUser {
    std::string name;    // the security name, at most 32 octets
    UsmOctets engineId;  // the engine whose messages the user sends; empty: any
    UsmAuthProtocol authProtocol = UsmAuthProtocol::None;
    std::string authPassphrase;
    UsmOctets authKey;  // a localized key instead of the passphrase
    UsmPrivProtocol privProtocol = UsmPrivProtocol::None;
    std::string privPassphrase;
    UsmOctets privKey;
};

// Why a user was not taken.
enum class UsmUserProblem : std::uint8_t {
    None,
    BadName,             // empty or longer than 32 octets
    MissingSecret,       // a protocol without its passphrase or key
    PassphraseTooShort,  // fewer than 8 characters (RFC 3414, 11.2)
    WrongKeyLength,      // a key of another length than the protocol's
    PrivacyWithoutAuth,  // privacy needs authentication
    PrivacyUnavailable,  // the cipher cannot be had (DES without OpenSSL's legacy provider)
    EngineIdInvalid,     // outside 5 to 32 octets
};

struct UsmConfiguration {
    UsmOctets engineId;  // this engine's, for informs; 5 to 32 octets
    std::uint32_t engineBoots = 1;
    std::vector<UsmUser> users;
};

enum class UsmRefusal : std::uint8_t {
    UnknownUser,
    UnknownEngine,
    WrongDigest,
    DecryptionFailed,
    NotInTimeWindow,
    UnsupportedSecurityLevel,
};
inline constexpr std::size_t kUsmRefusalCount = 6;

struct UsmStatistics {
    std::array<std::uint64_t, kUsmRefusalCount> refused{};  // by UsmRefusal
};

// Replaces the users and the engine's identity; the engine's time starts anew.
// Returns one entry per user, None for those taken.
std::vector<UsmUserProblem> SnmpSetUsmConfiguration(UsmConfiguration configuration);
UsmStatistics SnmpGetUsmStatistics();
// The cause of the last SNMPAPI_USM_REFUSED.
UsmRefusal SnmpLastUsmRefusal();

// An engine ID in the RFC 3411 form: an enterprise number with the high bit set,
// format 5 (octets), then eight random octets.
UsmOctets usmMakeEngineId();
// Whether the cipher of a privacy protocol can be had from the crypto library.
bool usmPrivacyAvailable(UsmPrivProtocol protocol);
// The key lengths: the hash's output for a localized authentication key, the
// privacy protocol's key length (0 for None).
std::size_t usmAuthKeyLength(UsmAuthProtocol protocol);
// RFC 3414, A.2: the passphrase's key (Ku), then localized for an engine (Kul).
UsmOctets usmPasswordToKey(UsmAuthProtocol protocol, const std::string& passphrase);
UsmOctets usmLocalizeKey(UsmAuthProtocol protocol, const UsmOctets& key, const UsmOctets& engineId);
// The privacy key of the protocol from its localized key (extended where the
// cipher needs more octets than the hash gives).
UsmOctets usmPrivacyKey(UsmAuthProtocol auth, UsmPrivProtocol priv, const UsmOctets& localizedKey,
                        const UsmOctets& engineId);

}  // namespace snmp
