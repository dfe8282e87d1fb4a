// The User-based Security Model's keys and users: the RFC 3414 key localization
// vectors, the AES key extensions, and which users the engine refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmp/usm.h"

namespace {

using snmp::UsmAuthProtocol;
using snmp::UsmOctets;
using snmp::UsmPrivProtocol;
using snmp::UsmUserProblem;

// Each pair of digits becomes one octet, so "526f" gives 0x52, 0x6F. The loop stops when no full
// pair is left: an odd last digit is dropped and empty text gives no octets. std::stoi throws on a
// pair that does not start with a hexadecimal digit.
UsmOctets fromHex(const std::string& hex)
{
    UsmOctets octets;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        octets.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return octets;
}

// ku is the key made from the password alone, kul the same key bound to the engine ID. Their
// length follows the digest: 32 digits (16 octets) for MD5, 40 digits (20 octets) for SHA-1.
struct KeyVector {
    UsmAuthProtocol protocol;
    const char* ku;
    const char* kul;
};

// RFC 3414, A.3.1 and A.3.2: password "maplesyrup", engine ID 00...02.
TEST(UsmKeys, LocalizationMatchesTheRfcVectors)
{
    const UsmOctets engineId = fromHex("000000000000000000000002");
    for (const KeyVector& vector : {
             KeyVector{UsmAuthProtocol::Md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
             KeyVector{UsmAuthProtocol::Sha1, "9fb5cc0381497b3793528939ff788d5d79145211",
                       "6695febc9288e36282235fc7151f128497b38f3f"},
         }) {
        // The computed key, not the table's, goes into the localization, so an error in this step
        // makes both expectations fail.
        const UsmOctets ku = snmp::usmPasswordToKey(vector.protocol, "maplesyrup");
        EXPECT_EQ(ku, fromHex(vector.ku));
        EXPECT_EQ(snmp::usmLocalizeKey(vector.protocol, ku, engineId), fromHex(vector.kul));
    }
}

TEST(UsmKeys, PrivacyKeysHaveTheCipherLengthAndExtendByTheirRule)
{
    const UsmOctets engineId = fromHex("000000000000000000000002");
    const UsmOctets kul = fromHex("526f5eed9fcce26f8964c2930787d82b");  // MD5, 16 octets
    const UsmOctets aes128 = snmp::usmPrivacyKey(UsmAuthProtocol::Md5, UsmPrivProtocol::Aes128, kul, engineId);
    // AES-128 takes 16 octets, just what MD5 yields, so the localized key must come back
    // unchanged.
    EXPECT_EQ(aes128, kul);
    // Both extensions start with the localized key and differ in what follows it.
    const UsmOctets hashed = snmp::usmPrivacyKey(UsmAuthProtocol::Md5, UsmPrivProtocol::Aes256, kul, engineId);
    const UsmOctets rehashed = snmp::usmPrivacyKey(UsmAuthProtocol::Md5, UsmPrivProtocol::Aes256Reeder, kul, engineId);
    // The sizes are asserted because the comparisons below read through bare iterators and would
    // run past the end of a shorter key.
    ASSERT_EQ(hashed.size(), 32u);
    ASSERT_EQ(rehashed.size(), 32u);
    EXPECT_TRUE(std::equal(kul.begin(), kul.end(), hashed.begin()));
    EXPECT_TRUE(std::equal(kul.begin(), kul.end(), rehashed.begin()));
    // The first 16 octets are equal by the two checks above, so the difference must lie in the
    // last 16.
    EXPECT_NE(hashed, rehashed);
    // The Reeder form: the localized key taken as a passphrase, its key localized.
    const UsmOctets second = snmp::usmLocalizeKey(
        UsmAuthProtocol::Md5, snmp::usmPasswordToKey(UsmAuthProtocol::Md5, std::string(kul.begin(), kul.end())),
        engineId);
    // The second MD5 key fills octets 16 to 31 exactly: 16 + 16 = 32.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), rehashed.begin() + 16));
    // SHA-1 gives 20 octets and AES-192 needs 24, so the extension must be cut to the cipher's
    // length rather than added whole.
    EXPECT_EQ(snmp::usmPrivacyKey(UsmAuthProtocol::Sha1, UsmPrivProtocol::Aes192Reeder,
                                  fromHex("6695febc9288e36282235fc7151f128497b38f3f"), engineId)
                  .size(),
              24u);
}

struct UserCase {
    const char* name;
    snmp::UsmUser user;
    UsmUserProblem problem;
};

TEST(UsmUsers, UsersWithoutUsableSecretsAreRefusedByCause)
{
    // Each refused user has a single fault, so the expected cause does not depend on the order of
    // the engine's checks. The usable user "a" follows refused ones of the same name, which must
    // not count against it.
    const std::vector<UserCase> cases{
        {"no name", {.name = ""}, UsmUserProblem::BadName},
        {"name too long", {.name = std::string(33, 'u')}, UsmUserProblem::BadName},
        {"authentication without passphrase",
         {.name = "a", .authProtocol = UsmAuthProtocol::Sha256},
         UsmUserProblem::MissingSecret},
        {"short passphrase",
         {.name = "a", .authProtocol = UsmAuthProtocol::Md5, .authPassphrase = "seven77"},
         UsmUserProblem::PassphraseTooShort},
        {"key of the wrong length",
         {.name = "a", .authProtocol = UsmAuthProtocol::Sha1, .authKey = UsmOctets(16, 1)},
         UsmUserProblem::WrongKeyLength},
        {"privacy without authentication",
         {.name = "a", .privProtocol = UsmPrivProtocol::Aes128, .privPassphrase = "long enough"},
         UsmUserProblem::PrivacyWithoutAuth},
        {"engine ID too short", {.name = "a", .engineId = UsmOctets(4, 1)}, UsmUserProblem::EngineIdInvalid},
        {"usable, with keys",
         {.name = "a",
          .authProtocol = UsmAuthProtocol::Sha1,
          .authKey = UsmOctets(20, 1),
          .privProtocol = UsmPrivProtocol::Aes256,
          .privKey = UsmOctets(32, 2)},
         UsmUserProblem::None},
        {"usable, no security", {.name = "plain"}, UsmUserProblem::None},
    };
    snmp::UsmConfiguration configuration;
    configuration.engineId = fromHex("80007ed90501020304");
    for (const UserCase& c : cases) configuration.users.push_back(c.user);
    // The result holds one entry per user in the order given, None included, which lets the loop
    // below match it to the cases by index.
    const std::vector<UsmUserProblem> problems = snmp::SnmpSetUsmConfiguration(configuration);
    ASSERT_EQ(problems.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(problems[i], cases[i].problem) << cases[i].name;
    // Setting an empty configuration keeps these users and the engine ID from carrying over to
    // tests run later in the same process.
    snmp::SnmpSetUsmConfiguration({});
}

TEST(UsmUsers, EngineIdsFollowTheRfc3411FormAndDiffer)
{
    const UsmOctets first = snmp::usmMakeEngineId();
    const UsmOctets second = snmp::usmMakeEngineId();
    // Four enterprise octets, one format octet and eight more make 13. The assertion also guards
    // the indexing below.
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0] & 0x80, 0x80);  // the enterprise form
    EXPECT_EQ(first[4], 5);            // format: octets
    // Two calls in one process must differ, so the ID cannot be built from fixed data of the
    // machine alone.
    EXPECT_NE(first, second);
}

}  // namespace
