// The users the engine takes SNMPv3 messages from, their keys per engine, and
// this engine's identity for informs.
#include <algorithm>
#include <cstring>
#include <utility>

#include "snmp/usm_internal.h"

namespace snmp::detail {
namespace {

// Holds the USM side of the engine: SnmpSetUsmConfiguration checks each user, turns the accepted
// ones into entries and derives their keys for particular engines. All of it lives in the one
// state that usmState returns, where cached keys point back at their entry, so entries must
// outlive the keys made from them. For a message, usmKeysFor finds the keys in the cache or
// derives them into the caller's hands, and usmKeep stores such new keys afterwards. Refusals are
// counted in the same state and read back through the statistics calls.
constexpr std::size_t kMinPassphrase = 8;     // RFC 3414, 11.2
constexpr std::size_t kMinEngineId = 5;       // RFC 3411, SnmpEngineID
constexpr std::size_t kMaxCachedKeys = 1024;  // engines seen per user are few; a flood adds none beyond
// An enterprise number for engine IDs of our own making: 32473, the one RFC 5612 documents.
constexpr std::uint32_t kEngineIdEnterprise = 32473;
constexpr std::uint8_t kEngineIdFormatOctets = 5;
constexpr std::size_t kEngineIdRandomOctets = 8;

// The lengths are compared first, so std::equal never reads past the b.length octets in use.
bool sameOctets(const UsmOctets& a, const UsmIdentifier& b)
{
    return a.size() == b.length && std::equal(a.begin(), a.end(), b.octets);
}

// A key given outright wins over a passphrase, which is then not looked at; makeEntry makes the
// same choice. keyLength matters only for a key.
UsmUserProblem secretProblem(const std::string& passphrase, const UsmOctets& key, std::size_t keyLength)
{
    if (!key.empty()) return key.size() == keyLength ? UsmUserProblem::None : UsmUserProblem::WrongKeyLength;
    if (passphrase.empty()) return UsmUserProblem::MissingSecret;
    return passphrase.size() < kMinPassphrase ? UsmUserProblem::PassphraseTooShort : UsmUserProblem::None;
}

UsmUserProblem userProblem(const UsmUser& user)
{
    if (user.name.empty() || user.name.size() > kUsmMaxIdentifier) return UsmUserProblem::BadName;
    if (!user.engineId.empty() && (user.engineId.size() < kMinEngineId || user.engineId.size() > kUsmMaxIdentifier)) {
        return UsmUserProblem::EngineIdInvalid;
    }
    // Without authentication there can be no privacy: a privacy passphrase is turned into a key
    // with the authentication protocol.
    if (user.authProtocol == UsmAuthProtocol::None) {
        return user.privProtocol == UsmPrivProtocol::None ? UsmUserProblem::None : UsmUserProblem::PrivacyWithoutAuth;
    }
    const std::size_t keyLength = usmAuthKeyLength(user.authProtocol);
    if (const UsmUserProblem problem = secretProblem(user.authPassphrase, user.authKey, keyLength);
        problem != UsmUserProblem::None) {
        return problem;
    }
    if (user.privProtocol == UsmPrivProtocol::None) return UsmUserProblem::None;
    if (!usmPrivacyAvailable(user.privProtocol)) return UsmUserProblem::PrivacyUnavailable;
    // A given privacy key is the protocol's whole key, extension included.
    const std::size_t privLength = user.privKey.empty() ? keyLength : usmPrivKeyLength(user.privProtocol);
    if (const UsmUserProblem problem = secretProblem(user.privPassphrase, user.privKey, privLength);
        problem != UsmUserProblem::None) {
        return problem;
    }
    // Both given as keys or both as passphrases: a key is localized, a passphrase is not yet.
    return user.authKey.empty() == user.privKey.empty() ? UsmUserProblem::None : UsmUserProblem::MissingSecret;
}

// Expects a user that userProblem accepted: whether the keys are localized is read from authKey
// alone and then applied to privKey too.
std::unique_ptr<UsmEntry> makeEntry(const UsmUser& user)
{
    auto entry = std::make_unique<UsmEntry>();
    entry->name = user.name;
    entry->engineId = user.engineId;
    entry->auth = user.authProtocol;
    entry->priv = user.privProtocol;
    if (user.authProtocol == UsmAuthProtocol::None) return entry;
    entry->keysLocalized = !user.authKey.empty();
    entry->authKey = entry->keysLocalized ? user.authKey : usmPasswordToKey(user.authProtocol, user.authPassphrase);
    if (user.privProtocol != UsmPrivProtocol::None) {
        entry->privKey = entry->keysLocalized ? user.privKey : usmPasswordToKey(user.authProtocol, user.privPassphrase);
    }
    return entry;
}

// Gives null when the MAC or the cipher refuses its key. The result keeps the address of the
// entry, not a copy. Keys given as localized are used as they are, whatever the engine ID.
std::unique_ptr<UsmLocalKeys> localize(const UsmEntry& entry, const UsmOctets& engineId)
{
    auto keys = std::make_unique<UsmLocalKeys>();
    keys->entry = &entry;
    keys->engineId = engineId;
    if (entry.auth == UsmAuthProtocol::None) return keys;
    UsmOctets authKey = entry.keysLocalized ? entry.authKey : usmLocalizeKey(entry.auth, entry.authKey, engineId);
    bool ok = keys->mac.init(entry.auth, authKey.data(), authKey.size());
    usmForget(authKey.data(), authKey.size());
    if (ok && entry.priv != UsmPrivProtocol::None) {
        UsmOctets privKey = entry.privKey;
        if (!entry.keysLocalized) {
            // Both steps use the authentication protocol: the passphrase key is first bound to the
            // engine, then made into the key the cipher takes.
            const UsmOctets localized = usmLocalizeKey(entry.auth, entry.privKey, engineId);
            privKey = usmPrivacyKey(entry.auth, entry.priv, localized, engineId);
        }
        ok = keys->cipher.init(entry.priv, privKey.data(), privKey.size());
        usmForget(privKey.data(), privKey.size());
    }
    // The move is needed because a conditional expression would otherwise try to copy the
    // unique_ptr.
    return ok ? std::move(keys) : nullptr;
}

}  // namespace

UsmEntry::~UsmEntry()
{
    usmForget(authKey.data(), authKey.size());
    usmForget(privKey.data(), privKey.size());
}

UsmState& usmState()
{
    static UsmState state;
    return state;
}

// Counts seconds on the steady clock, so setting the system time does not disturb it; it starts
// again from 0 with each SnmpSetUsmConfiguration.
std::uint32_t usmEngineTime()
{
    const auto elapsed = std::chrono::steady_clock::now() - usmState().started;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

// On a hit `made` is left alone and the cache owns the result; on a miss `made` owns it, and null
// means the derivation failed. Pointers into the cache end with the next SnmpSetUsmConfiguration.
const UsmLocalKeys* usmKeysFor(const UsmEntry& entry, const UsmIdentifier& engineId,
                               std::unique_ptr<UsmLocalKeys>& made)
{
    for (const std::unique_ptr<UsmLocalKeys>& keys : usmState().keys) {
        if (keys->entry == &entry && sameOctets(keys->engineId, engineId)) return keys.get();
    }
    made = localize(entry, UsmOctets(engineId.octets, engineId.octets + engineId.length));
    return made.get();
}

// Null is ignored, so a failed localize can be passed straight in. The limit covers the keys of
// all users together; once 1024 are held, further ones are destroyed on return, along with any
// pointer usmKeysFor gave to them. Duplicates are not looked for.
void usmKeep(std::unique_ptr<UsmLocalKeys> keys)
{
    std::vector<std::unique_ptr<UsmLocalKeys>>& cache = usmState().keys;
    if (keys && cache.size() < kMaxCachedKeys) cache.push_back(std::move(keys));
}

void usmCount(UsmRefusal refusal)
{
    UsmState& state = usmState();
    ++state.statistics.refused[static_cast<std::size_t>(refusal)];
    state.lastRefusal = refusal;
}

}  // namespace snmp::detail

namespace snmp {

using namespace detail;

// Replaces the whole configuration, even when users are refused. The result has one entry per user
// in the order given, None for those accepted; an invalid own engine ID refuses them all.
std::vector<UsmUserProblem> SnmpSetUsmConfiguration(UsmConfiguration configuration)
{
    UsmState& state = usmState();
    // Keys go before the entries they point to.
    state.keys.clear();
    state.entries.clear();
    state.ownEngineId = std::move(configuration.engineId);
    state.engineBoots = configuration.engineBoots;
    state.started = std::chrono::steady_clock::now();
    usmRandom(reinterpret_cast<std::uint8_t*>(&state.salt), sizeof state.salt);
    std::vector<UsmUserProblem> problems;
    const bool ownIdValid = state.ownEngineId.size() >= kMinEngineId && state.ownEngineId.size() <= kUsmMaxIdentifier;
    for (UsmUser& user : configuration.users) {
        UsmUserProblem problem = ownIdValid ? userProblem(user) : UsmUserProblem::EngineIdInvalid;
        if (problem == UsmUserProblem::None) {
            // Each entry is a separate heap object, so the address held by its keys stays good
            // while the vector grows.
            state.entries.push_back(makeEntry(user));
            // Keys for this engine and the user's own are made now, off the arrival path.
            const UsmEntry& entry = *state.entries.back();
            usmKeep(localize(entry, state.ownEngineId));
            // A user tied to this very engine already has its keys from the call above; a second
            // set would only take up cache room.
            if (!entry.engineId.empty() && entry.engineId != state.ownEngineId)
                usmKeep(localize(entry, entry.engineId));
        }
        // Wiped for refused users too, once makeEntry has taken its own copies.
        usmForget(user.authPassphrase.data(), user.authPassphrase.size());
        usmForget(user.privPassphrase.data(), user.privPassphrase.size());
        usmForget(user.authKey.data(), user.authKey.size());
        usmForget(user.privKey.data(), user.privKey.size());
        problems.push_back(problem);
    }
    return problems;
}

// The counts run on across SnmpSetUsmConfiguration, which does not reset them.
UsmStatistics SnmpGetUsmStatistics()
{
    return usmState().statistics;
}

UsmRefusal SnmpLastUsmRefusal()
{
    return usmState().lastRefusal;
}

UsmOctets usmMakeEngineId()
{
    // The enterprise number goes in high octet first with the top bit set: 32473 is 0x7ED9, giving
    // 80 00 7E D9, then the format octet 05. With 8 random octets the ID is 13 long.
    UsmOctets id = {static_cast<std::uint8_t>(0x80 | (kEngineIdEnterprise >> 24)),
                    static_cast<std::uint8_t>(kEngineIdEnterprise >> 16),
                    static_cast<std::uint8_t>(kEngineIdEnterprise >> 8), static_cast<std::uint8_t>(kEngineIdEnterprise),
                    kEngineIdFormatOctets};
    std::uint8_t random[kEngineIdRandomOctets] = {};
    // An empty ID tells of failure; passed on as the own engine ID, it would have every user
    // refused.
    if (!usmRandom(random, sizeof random)) return {};
    id.insert(id.end(), random, random + sizeof random);
    return id;
}

}  // namespace snmp
