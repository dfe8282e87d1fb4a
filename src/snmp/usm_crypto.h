// The User-based Security Model's crypto over OpenSSL's libcrypto: keyed HMACs
// and ciphers set up once per localized key and reused for every message, so a
// message costs no key schedule and no allocation. Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "snmp/usm.h"

struct evp_mac_ctx_st;
struct evp_cipher_ctx_st;

namespace snmp::detail {

inline constexpr std::size_t kUsmMaxMac = 48;     // HMAC-SHA-512's truncation
inline constexpr std::size_t kUsmMaxKey = 64;     // SHA-512's output
inline constexpr std::size_t kUsmSaltLength = 8;  // msgPrivacyParameters of DES and AES

std::size_t usmMacLength(UsmAuthProtocol protocol);
std::size_t usmPrivKeyLength(UsmPrivProtocol protocol);

// An HMAC keyed once; each compute starts from the key.
class UsmMac {
public:
    UsmMac() = default;
    UsmMac(const UsmMac&) = delete;
    UsmMac& operator=(const UsmMac&) = delete;
    ~UsmMac();

    bool init(UsmAuthProtocol protocol, const std::uint8_t* key, std::size_t length);
    std::size_t macLength() const { return m_macLength; }
    // The truncated MAC of the octets into out (macLength() octets).
    bool compute(const std::uint8_t* data, std::size_t length, std::uint8_t* out);

private:
    evp_mac_ctx_st* m_context = nullptr;
    std::size_t m_macLength = 0;
};

// A privacy key: DES-CBC (RFC 3414, 8.1.1) or AES-CFB128 (RFC 3826, 3.1.2.1).
class UsmCipher {
public:
    UsmCipher() = default;
    UsmCipher(const UsmCipher&) = delete;
    UsmCipher& operator=(const UsmCipher&) = delete;
    ~UsmCipher();

    bool init(UsmPrivProtocol protocol, const std::uint8_t* key, std::size_t length);
    bool isDes() const { return m_protocol == UsmPrivProtocol::Des; }
    // out has room for length octets (DES: a multiple of 8, else refused). The
    // salt is msgPrivacyParameters (kUsmSaltLength octets).
    bool decrypt(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, const std::uint8_t* in,
                 std::size_t length, std::uint8_t* out);
    // DES pads the plaintext to a multiple of 8 (out has room for it); *written is the ciphertext's length.
    bool encrypt(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, const std::uint8_t* in,
                 std::size_t length, std::uint8_t* out, std::size_t* written);

private:
    void makeIv(std::uint32_t boots, std::uint32_t time, const std::uint8_t* salt, std::uint8_t* iv) const;
    bool run(evp_cipher_ctx_st* context, const std::uint8_t* iv, const std::uint8_t* in, std::size_t length,
             std::uint8_t* out);

    UsmPrivProtocol m_protocol = UsmPrivProtocol::None;
    evp_cipher_ctx_st* m_decrypt = nullptr;
    evp_cipher_ctx_st* m_encrypt = nullptr;
    std::uint8_t m_preIv[8] = {};  // DES: the key's last 8 octets
};

// Constant-time comparison of MACs.
bool usmSameMac(const std::uint8_t* a, const std::uint8_t* b, std::size_t length);
// Random octets from the crypto library; false when it has none.
bool usmRandom(std::uint8_t* out, std::size_t length);
// Overwrites a secret before its storage goes.
void usmForget(void* data, std::size_t length);

}  // namespace snmp::detail
