// Key derivation (RFC 3414 A.2, the AES key extensions) and the per-key HMAC and
// cipher contexts, all through OpenSSL.
#include "snmp/usm_crypto.h"

#include <algorithm>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace snmp::detail {
namespace {

constexpr std::size_t kPassphraseStretch = 1048576;  // RFC 3414, A.2: one megabyte hashed
constexpr std::size_t kDesKeyLength = 8;
constexpr std::size_t kDesBlock = 8;
constexpr std::size_t kAesBlock = 16;

// Null for None, which the callers that take None test for before using the result.
const EVP_MD* digestOf(UsmAuthProtocol protocol)
{
    switch (protocol) {
    case UsmAuthProtocol::Md5: return EVP_md5();
    case UsmAuthProtocol::Sha1: return EVP_sha1();
    case UsmAuthProtocol::Sha224: return EVP_sha224();
    case UsmAuthProtocol::Sha256: return EVP_sha256();
    case UsmAuthProtocol::Sha384: return EVP_sha384();
    case UsmAuthProtocol::Sha512: return EVP_sha512();
    case UsmAuthProtocol::None: break;
    }
    return nullptr;
}

// The same choice as digestOf, by name, because OpenSSL's MAC interface takes its digest as a
// string parameter. Null for None, so UsmMac::init refuses a user without authentication.
const char* digestName(UsmAuthProtocol protocol)
{
    switch (protocol) {
    case UsmAuthProtocol::Md5: return "MD5";
    case UsmAuthProtocol::Sha1: return "SHA1";
    case UsmAuthProtocol::Sha224: return "SHA224";
    case UsmAuthProtocol::Sha256: return "SHA256";
    case UsmAuthProtocol::Sha384: return "SHA384";
    case UsmAuthProtocol::Sha512: return "SHA512";
    case UsmAuthProtocol::None: break;
    }
    return nullptr;
}

// Fetched on the first call and kept for the life of the process, so a new key costs no further
// fetch. A failed fetch is kept as null too.
EVP_MAC* hmacAlgorithm()
{
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// DES lives in OpenSSL's legacy provider; loading it explicitly stops the default
// provider from loading on its own, so both are loaded, once.
const EVP_CIPHER* desCipher()
{
    // The static runs this once, and a failure is remembered: if the legacy provider cannot be
    // loaded at the first call, DES stays unavailable until the process restarts.
    static const EVP_CIPHER* const cipher = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        return legacy == nullptr ? nullptr : EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    }();
    return cipher;
}

// The Reeder forms share the cipher of their plain counterparts; they differ in how usmPrivacyKey
// lengthens the key. Null means None, or DES that cannot be had.
const EVP_CIPHER* cipherOf(UsmPrivProtocol protocol)
{
    switch (protocol) {
    case UsmPrivProtocol::Des: return desCipher();
    case UsmPrivProtocol::Aes128: return EVP_aes_128_cfb128();
    case UsmPrivProtocol::Aes192:
    case UsmPrivProtocol::Aes192Reeder: return EVP_aes_192_cfb128();
    case UsmPrivProtocol::Aes256:
    case UsmPrivProtocol::Aes256Reeder: return EVP_aes_256_cfb128();
    case UsmPrivProtocol::None: break;
    }
    return nullptr;
}

// One-shot hash; empty on failure. The buffer starts at OpenSSL's largest digest size and is cut
// to what was written, 20 octets for SHA-1.
UsmOctets digest(UsmAuthProtocol protocol, const UsmOctets& data)
{
    UsmOctets out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, digestOf(protocol), nullptr) != 1) return {};
    out.resize(length);
    return out;
}

// Most significant octet first, whatever the host's byte order: 258 becomes 00 00 01 02.
void putUint32(std::uint32_t value, std::uint8_t* at)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

// Octets of the HMAC that go into a message, shorter than the hash's output: SHA-256 gives 32 and
// 24 are kept. UsmMac::compute cuts to this length.
std::size_t usmMacLength(UsmAuthProtocol protocol)
{
    // RFC 3414 (MD5, SHA-1: 96 bits) and RFC 7860 (the SHA-2 truncations).
    switch (protocol) {
    case UsmAuthProtocol::Md5:
    case UsmAuthProtocol::Sha1: return 12;
    case UsmAuthProtocol::Sha224: return 16;
    case UsmAuthProtocol::Sha256: return 24;
    case UsmAuthProtocol::Sha384: return 32;
    case UsmAuthProtocol::Sha512: return 48;
    case UsmAuthProtocol::None: break;
    }
    return 0;
}

// Octets of key material, not the cipher's own key size: DES uses 8 of its 16 as the key and the
// other 8 as the pre-IV.
std::size_t usmPrivKeyLength(UsmPrivProtocol protocol)
{
    switch (protocol) {
    case UsmPrivProtocol::Des: return 16;  // key and pre-IV
    case UsmPrivProtocol::Aes128: return 16;
    case UsmPrivProtocol::Aes192:
    case UsmPrivProtocol::Aes192Reeder: return 24;
    case UsmPrivProtocol::Aes256:
    case UsmPrivProtocol::Aes256Reeder: return 32;
    case UsmPrivProtocol::None: break;
    }
    return 0;
}

UsmMac::~UsmMac()
{
    EVP_MAC_CTX_free(m_context);
}

// May be called again to change the key. An unusable protocol is refused before the old context is
// freed, so the earlier key then stays in force.
bool UsmMac::init(UsmAuthProtocol protocol, const std::uint8_t* key, std::size_t length)
{
    const char* name = digestName(protocol);
    if (name == nullptr || hmacAlgorithm() == nullptr) return false;
    EVP_MAC_CTX_free(m_context);
    m_context = EVP_MAC_CTX_new(hmacAlgorithm());
    if (m_context == nullptr) return false;
    // Length 0 lets OpenSSL measure the string itself. The cast is there because the constructor
    // function takes a non-const pointer.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(name), 0),
                                 OSSL_PARAM_END};
    m_macLength = usmMacLength(protocol);
    return EVP_MAC_init(m_context, key, length, params) == 1;
}

// Works in the object's one context, so two threads must not compute with the same UsmMac at once.
// False when init has not succeeded in making a context; out is then left untouched.
bool UsmMac::compute(const std::uint8_t* data, std::size_t length, std::uint8_t* out)
{
    std::uint8_t full[EVP_MAX_MD_SIZE];
    std::size_t written = 0;
    // A null key restarts from the key already set, without its schedule again.
    if (m_context == nullptr || EVP_MAC_init(m_context, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(m_context, data, length) != 1 || EVP_MAC_final(m_context, full, &written, sizeof full) != 1 ||
        written < m_macLength) {
        return false;
    }
    // Truncation keeps the leading octets: for SHA-1, the first 12 of 20.
    std::memcpy(out, full, m_macLength);
    return true;
}

UsmCipher::~UsmCipher()
{
    EVP_CIPHER_CTX_free(m_decrypt);
    EVP_CIPHER_CTX_free(m_encrypt);
    usmForget(m_preIv, sizeof m_preIv);
}

// Sets up one context per direction, both with the key but no IV, as the IV differs for each
// message and is supplied by run.
bool UsmCipher::init(UsmPrivProtocol protocol, const std::uint8_t* key, std::size_t length)
{
    const EVP_CIPHER* cipher = cipherOf(protocol);
    // A longer key is accepted and its tail ignored; a shorter one would make OpenSSL, or the
    // pre-IV copy below, read past its end.
    if (cipher == nullptr || length < usmPrivKeyLength(protocol)) return false;
    m_protocol = protocol;
    // Octets 8 to 15 of the key material; the length check above guarantees they exist.
    if (protocol == UsmPrivProtocol::Des) std::memcpy(m_preIv, key + kDesKeyLength, sizeof m_preIv);
    EVP_CIPHER_CTX_free(m_decrypt);
    EVP_CIPHER_CTX_free(m_encrypt);
    m_decrypt = EVP_CIPHER_CTX_new();
    m_encrypt = EVP_CIPHER_CTX_new();
    if (m_decrypt == nullptr || m_encrypt == nullptr) return false;
    if (EVP_CipherInit_ex(m_decrypt, cipher, nullptr, key, nullptr, 0) != 1 ||
        EVP_CipherInit_ex(m_encrypt, cipher, nullptr, key, nullptr, 1) != 1) {
        return false;
    }
    // The scopedPDU's own length says where it ends: DES padding is never checked.
    EVP_CIPHER_CTX_set_padding(m_decrypt, 0);
    // The plaintext reaches this context already filled to whole blocks. With padding on, OpenSSL
    // would add another block, turning 16 octets into 24, and run's length check would fail.
    EVP_CIPHER_CTX_set_padding(m_encrypt, 0);
    return true;
}

// The caller gives 16 octets. DES fills the first 8 with pre-IV XOR salt and ignores boots and
// time; AES fills all 16 with boots (4), time (4) and salt (8). Boots 1 and time 258 give 00 00 00
// 01 00 00 01 02, then the salt.
void UsmCipher::makeIv(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, std::uint8_t* iv) const
{
    if (isDes()) {
        for (std::size_t i = 0; i < kDesBlock; ++i) iv[i] = static_cast<std::uint8_t>(m_preIv[i] ^ salt[i]);
        return;
    }
    putUint32(boots, iv);
    putUint32(time, iv + 4);
    std::memcpy(iv + 8, salt, kUsmSaltLength);
}

// Both directions end here. The null cipher and key keep those set by init, and -1 keeps the
// context's direction, so just the IV is replaced. Succeeds when exactly length octets come out.
// The context changes as it runs, so one UsmCipher must not serve two threads at once.
bool UsmCipher::run(evp_cipher_ctx_st* context, const std::uint8_t* iv, const std::uint8_t* in, std::size_t length,
                    std::uint8_t* out)
{
    int written = 0;
    int last = 0;
    return context != nullptr && EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, iv, -1) == 1 &&
           EVP_CipherUpdate(context, out, &written, in, static_cast<int>(length)) == 1 &&
           EVP_CipherFinal_ex(context, out + written, &last) == 1 && static_cast<std::size_t>(written + last) == length;
}

bool UsmCipher::decrypt(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, const std::uint8_t* in,
                        std::size_t length, std::uint8_t* out)
{
    // With padding off, CBC cannot finish a partial block, so a ciphertext of 13 octets is refused
    // before any work. AES in CFB mode takes any length.
    if (isDes() && length % kDesBlock != 0) return false;
    std::uint8_t iv[kAesBlock];
    makeIv(boots, time, salt, iv);
    return run(m_decrypt, iv, in, length, out);
}

bool UsmCipher::encrypt(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, const std::uint8_t* in,
                        std::size_t length, std::uint8_t* out, std::size_t* written)
{
    std::size_t padded = length;
    if (isDes()) {
        // Rounds up to whole blocks: 13 octets give (13 + 7) / 8 * 8 = 16, and 16 stay 16.
        padded = (length + kDesBlock - 1) / kDesBlock * kDesBlock;
        // The padded plaintext is built in out and then encrypted in place, which needs no extra
        // buffer but does need room for the padded length, not just length.
        std::memcpy(out, in, length);
        std::memset(out + length, 0, padded - length);
        in = out;
    }
    std::uint8_t iv[kAesBlock];
    makeIv(boots, time, salt, iv);
    *written = padded;
    return run(m_encrypt, iv, in, padded, out);
}

bool usmSameMac(const std::uint8_t* a, const std::uint8_t* b, std::size_t length)
{
    return CRYPTO_memcmp(a, b, length) == 0;
}

bool usmRandom(std::uint8_t* out, std::size_t length)
{
    return RAND_bytes(out, static_cast<int>(length)) == 1;
}

void usmForget(void* data, std::size_t length)
{
    // Unlike a plain memset before a free, this call is not dropped by the optimizer.
    OPENSSL_cleanse(data, length);
}

}  // namespace snmp::detail

namespace snmp {

bool usmPrivacyAvailable(UsmPrivProtocol protocol)
{
    // None counts as available, since it needs no cipher. Asking about DES loads the providers if
    // nothing has done so yet.
    return protocol == UsmPrivProtocol::None || detail::cipherOf(protocol) != nullptr;
}

std::size_t usmAuthKeyLength(UsmAuthProtocol protocol)
{
    const EVP_MD* md = detail::digestOf(protocol);
    return md == nullptr ? 0 : static_cast<std::size_t>(EVP_MD_get_size(md));
}

// Hashes the passphrase repeated end to end up to one megabyte; empty for None, an empty
// passphrase or a failed hash. It is slow by design, so the result is worth keeping and not
// deriving per message.
UsmOctets usmPasswordToKey(UsmAuthProtocol protocol, const std::string& passphrase)
{
    const EVP_MD* md = detail::digestOf(protocol);
    if (md == nullptr || passphrase.empty()) return {};
    // One period of the repeated passphrase, 64 copies long, fed until a megabyte is hashed.
    UsmOctets period(passphrase.size() * 64);
    // The buffer holds whole copies, so feeding it again continues the repetition without a seam.
    for (std::size_t i = 0; i < period.size(); ++i)
        period[i] = static_cast<std::uint8_t>(passphrase[i % passphrase.size()]);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return {};
    for (std::size_t done = 0; done < detail::kPassphraseStretch;) {
        // The last step is usually a partial one. A passphrase of 10 characters gives a 640-octet
        // period: 1638 full steps hash 1048320 octets and the last adds 256.
        const std::size_t step = std::min(period.size(), detail::kPassphraseStretch - done);
        if (EVP_DigestUpdate(context.get(), period.data(), step) != 1) return {};
        done += step;
    }
    UsmOctets key(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    const bool ok = EVP_DigestFinal_ex(context.get(), key.data(), &length) == 1;
    // Done before ok is looked at, so a failed final step clears the repeated passphrase too.
    detail::usmForget(period.data(), period.size());
    if (!ok) return {};
    key.resize(length);
    return key;
}

// Hashes key, engine ID, key again, so one passphrase yields a different key for each engine. The
// joined input holds the key twice and is wiped before it is freed.
UsmOctets usmLocalizeKey(UsmAuthProtocol protocol, const UsmOctets& key, const UsmOctets& engineId)
{
    UsmOctets input;
    input.reserve(key.size() * 2 + engineId.size());
    input.insert(input.end(), key.begin(), key.end());
    input.insert(input.end(), engineId.begin(), engineId.end());
    input.insert(input.end(), key.begin(), key.end());
    UsmOctets localized = detail::digest(protocol, input);
    detail::usmForget(input.data(), input.size());
    return localized;
}

// Returns exactly the protocol's key length, or empty when the localized key is empty, an
// extension fails or priv is None. SHA-1 with Aes256 starts at 20 octets, grows to 40 and is cut
// to 32; SHA-256 already has 32 and is used as it is.
UsmOctets usmPrivacyKey(UsmAuthProtocol auth, UsmPrivProtocol priv, const UsmOctets& localizedKey,
                        const UsmOctets& engineId)
{
    const std::size_t needed = detail::usmPrivKeyLength(priv);
    UsmOctets key = localizedKey;
    // The empty test keeps a failed localization from being stretched into a key that looks valid.
    while (!key.empty() && key.size() < needed) {
        UsmOctets more;
        if (priv == UsmPrivProtocol::Aes192Reeder || priv == UsmPrivProtocol::Aes256Reeder) {
            // The localized key taken as a passphrase, its key localized in turn.
            const UsmOctets stretched = usmPasswordToKey(auth, std::string(key.begin(), key.end()));
            more = usmLocalizeKey(auth, stretched, engineId);
        } else {
            // Hashes everything gathered so far and appends the result; the engine ID takes no
            // further part.
            more = detail::digest(auth, key);
        }
        if (more.empty()) return {};
        key.insert(key.end(), more.begin(), more.end());
    }
    if (key.size() > needed) key.resize(needed);
    return key;
}

}  // namespace snmp
