// SNMPv3 against Net-SNMP on loopback: snmptrap and snmpinform with every
// authentication and privacy protocol they offer, at every security level, sent
// at once to one listener; informs that must first discover this engine; and
// the refusals, each counted by its cause.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"
#include "snmp/usm.h"

namespace {

using namespace snmp::test;
using namespace std::chrono_literals;
using snmp::UsmAuthProtocol;
using snmp::UsmPrivProtocol;
using snmp::UsmRefusal;

// Runs the Net-SNMP tools, and pysnmp for one key form, as child processes that send SNMPv3
// messages to a session listening on loopback. Each test installs its users with configure, starts
// senders with the matching or deliberately wrong security options, then lets exchange receive
// until its condition holds. Arrivals are keyed by security name and compared with what was sent,
// while refusals are read from the engine's counters. Those counters run for the whole process, so
// tests compare them with values taken beforehand. Without the Net-SNMP tools the tests are
// skipped.
constexpr smiUINT32 kSessionMessage = 0xA01;
// Covers a whole exchange, with dozens of processes starting at once and informs being sent again,
// not a single message.
constexpr auto kExchangeBound = 20s;
// Plain hexadecimal digits, since the same text goes through fromHex into the configuration and
// onto the command line as the value of -e.
constexpr const char* kOwnEngineHex = "80007ed905a1b2c3d4e5f60718";
constexpr const char* kSenderEngineHex = "80007ed9050102030405";
constexpr const char* kAuthPassphrase = "maplesyrup-auth-1";
constexpr const char* kPrivPassphrase = "maplesyrup-priv-2";
constexpr const char* kTrapOid = "1.3.6.1.4.1.32473.0.5";
constexpr const char* kTextOid = "1.3.6.1.4.1.32473.1.6";

// Takes two digits at a time, so "80007ed9" gives the four octets 80 00 7e d9 and an empty text
// gives none. An odd last digit is ignored.
snmp::UsmOctets fromHex(const std::string& hex)
{
    snmp::UsmOctets octets;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        octets.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return octets;
}

// The user name is also the key under which an arrival is found, so it must be unique in kCases.
// Tests pick rows 4 (sha256) and 12 (sha256-aes) by position, so a row inserted before them
// changes what those tests use.
struct V3Case {
    std::string user;
    UsmAuthProtocol auth;
    const char* authName;  // Net-SNMP's -a
    UsmPrivProtocol priv;
    const char* privName;  // Net-SNMP's -x
};

// Every authentication protocol with and without privacy, every privacy protocol.
const std::vector<V3Case> kCases{
    {"plain", UsmAuthProtocol::None, "", UsmPrivProtocol::None, ""},
    {"md5", UsmAuthProtocol::Md5, "MD5", UsmPrivProtocol::None, ""},
    {"sha", UsmAuthProtocol::Sha1, "SHA", UsmPrivProtocol::None, ""},
    {"sha224", UsmAuthProtocol::Sha224, "SHA-224", UsmPrivProtocol::None, ""},
    {"sha256", UsmAuthProtocol::Sha256, "SHA-256", UsmPrivProtocol::None, ""},
    {"sha384", UsmAuthProtocol::Sha384, "SHA-384", UsmPrivProtocol::None, ""},
    {"sha512", UsmAuthProtocol::Sha512, "SHA-512", UsmPrivProtocol::None, ""},
    {"md5-des", UsmAuthProtocol::Md5, "MD5", UsmPrivProtocol::Des, "DES"},
    {"sha-aes", UsmAuthProtocol::Sha1, "SHA", UsmPrivProtocol::Aes128, "AES"},
    {"md5-aes256", UsmAuthProtocol::Md5, "MD5", UsmPrivProtocol::Aes256, "AES-256"},
    {"sha-aes192", UsmAuthProtocol::Sha1, "SHA", UsmPrivProtocol::Aes192, "AES-192"},
    {"sha224-aes256", UsmAuthProtocol::Sha224, "SHA-224", UsmPrivProtocol::Aes256, "AES-256"},
    {"sha256-aes", UsmAuthProtocol::Sha256, "SHA-256", UsmPrivProtocol::Aes128, "AES"},
    {"sha384-des", UsmAuthProtocol::Sha384, "SHA-384", UsmPrivProtocol::Des, "DES"},
    {"sha512-aes192", UsmAuthProtocol::Sha512, "SHA-512", UsmPrivProtocol::Aes192, "AES-192"},
};

// Without engineHex the engine ID stays empty, and the user is then good for any sender's engine.
// A passphrase is set only where its protocol is in use.
snmp::UsmUser userOf(const V3Case& c, const std::string& name, const std::string& engineHex = {})
{
    snmp::UsmUser user;
    user.name = name;
    user.engineId = fromHex(engineHex);
    user.authProtocol = c.auth;
    user.privProtocol = c.priv;
    if (c.auth != UsmAuthProtocol::None) user.authPassphrase = kAuthPassphrase;
    if (c.priv != UsmPrivProtocol::None) user.privPassphrase = kPrivPassphrase;
    return user;
}

// Net-SNMP's security options for a case.
std::vector<std::string> securityArguments(const V3Case& c, const std::string& name, const char* authPassphrase,
                                           const char* privPassphrase)
{
    // The name has to stay the fourth element: spawn reads it back as security[3] to build the
    // trap's text.
    std::vector<std::string> arguments{"-v", "3", "-u", name};
    // Authentication decides first, because SNMPv3 has no level with privacy alone. A case without
    // privacy drops -x and -X, so a privacy passphrase handed in for it is never sent.
    if (c.auth == UsmAuthProtocol::None) {
        arguments.insert(arguments.end(), {"-l", "noAuthNoPriv"});
    } else if (c.priv == UsmPrivProtocol::None) {
        arguments.insert(arguments.end(), {"-l", "authNoPriv", "-a", c.authName, "-A", authPassphrase});
    } else {
        arguments.insert(arguments.end(), {"-l", "authPriv", "-a", c.authName, "-A", authPassphrase, "-x", c.privName,
                                           "-X", privPassphrase});
    }
    return arguments;
}

// Holds copies of what was received, so an arrival stays good after the next message has been
// read.
struct Arrival {
    smiINT type = 0;
    std::string trapOid;
    std::string text;
    std::vector<smiBYTE> kept;  // the octets kept of the message
};

// Joins the numbers with dots and puts none in front, as kTrapOid is written; {1, 3, 6} becomes
// "1.3.6" and an empty OID the empty text.
std::string oidText(const smiOID& oid)
{
    std::string text;
    for (smiUINT32 i = 0; i < oid.len; ++i) text += (i == 0 ? "" : ".") + std::to_string(oid.ptr[i]);
    return text;
}

// Each test has its own library session, already registered for traps on a free port, and a
// temporary folder for the senders' state and log. Users are left to the test, which calls
// configure before it starts a sender.
class UsmInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_snmptrap = findTool("snmptrap");
        m_snmpinform = findTool("snmpinform");
        // googletest runs TearDown after a skip as well, so TearDown has to cope with a session
        // that was never opened.
        if (m_snmptrap.empty() || m_snmpinform.empty()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
        m_session = SnmpOpen(&m_target, kSessionMessage);
        ASSERT_NE(m_session, SNMPAPI_FAILURE);
        m_port = freePort();
        // The second port is the trap port, the one the senders are given. It must be set before
        // SnmpRegister, which starts the listener.
        useLoopbackPorts(freePort(), m_port);
        const HSNMP_ENTITY self = SnmpStrToEntity(m_session, "127.0.0.1");
        ASSERT_EQ(SnmpRegister(m_session, self, 0, 0, nullptr, 1), SNMPAPI_SUCCESS);
        // The entity was needed only for the registration and can be freed while the listener goes
        // on.
        SnmpFreeEntity(self);
    }
    // The session is closed before the library is shut down. Settings and users belong to the
    // process, so both are reset here, or the next test would start with this one's.
    void TearDown() override
    {
        if (m_session != 0) SnmpClose(m_session);
        SnmpCleanup();
        SnmpSetUdpSettings(SnmpUdpSettings{});
        snmp::SnmpSetUsmConfiguration({});
    }

    // Replaces the whole user table. One result comes back for each user, and a rejected one fails
    // here instead of showing up later as a missing arrival. Boots of 7 leaves room for a sender
    // that believes in an earlier restart.
    void configure(std::vector<snmp::UsmUser> users, std::uint32_t boots = 7)
    {
        snmp::UsmConfiguration usm;
        usm.engineId = fromHex(kOwnEngineHex);
        usm.engineBoots = boots;
        usm.users = std::move(users);
        for (snmp::UsmUserProblem problem : snmp::SnmpSetUsmConfiguration(std::move(usm))) {
            ASSERT_EQ(problem, snmp::UsmUserProblem::None);
        }
    }

    // Builds the command line in the order the tools need: options first, then address, uptime,
    // trap OID and one string variable. The text sent is "v3 " and the user name, so a message can
    // be matched to its sender.
    std::unique_ptr<Child> spawn(const std::string& tool, std::vector<std::string> security,
                                 std::vector<std::string> extra = {})
    {
        // Each its own persistent folder: senders run at once, and Net-SNMP rewrites its state there.
        const fs::path persistent = m_log.path() / std::to_string(++m_spawned);
        fs::create_directory(persistent);
        std::vector<std::string> arguments{tool, "--persistentDir=" + persistent.string()};
        arguments.insert(arguments.end(), security.begin(), security.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // The empty argument stands where the uptime goes; the tool then fills in a value itself.
        arguments.insert(arguments.end(),
                         {"127.0.0.1:" + std::to_string(m_port), "", kTrapOid, kTextOid, "s", "v3 " + security[3]});
        return std::make_unique<Child>(arguments, m_log.path() / "peers.log");
    }

    // Receives (answering informs) until `done` says so or the bound passes; the
    // arrivals by security name. Refusals are counted by the engine.
    template <typename Done>
    std::map<std::string, Arrival> exchange(Done done)
    {
        // Keyed by name, so an inform sent again replaces its earlier copy, and size() counts
        // distinct senders rather than messages.
        std::map<std::string, Arrival> arrivals;
        const auto deadline = std::chrono::steady_clock::now() + kExchangeBound;
        while (!done(arrivals) && std::chrono::steady_clock::now() < deadline) {
            // The wait is short because done may depend on a refusal counter or on a child's exit,
            // neither of which brings a message that would end a longer one.
            if (!m_target.waitMessage(50ms)) continue;
            SnmpReceivedMessage message;
            // A refused message yields no arrival; the loop goes round and done can look at the
            // counters.
            if (SnmpRecvMsgInPlace(m_session, &message) == SNMPAPI_FAILURE) continue;
            // The answer goes to the message just received, so it has to be given before the next
            // receive. Without it the inform's sender tries again and finally fails.
            if (message.type == SNMP_PDU_INFORM) {
                EXPECT_EQ(SnmpAnswerReceived(m_session), SNMPAPI_SUCCESS);
            }
            Arrival arrival;
            arrival.type = message.type;
            const smiOID* name = nullptr;
            const smiVALUE* value = nullptr;
            // Positions count from 1. In an SNMPv2 notification the uptime comes first and the
            // trap's OID second, so the sender's own variable is the third.
            if (SnmpPeekReceivedVb(m_session, 2, &name, &value) == SNMPAPI_SUCCESS) {
                arrival.trapOid = oidText(value->value.oid);
            }
            if (SnmpPeekReceivedVb(m_session, 3, &name, &value) == SNMPAPI_SUCCESS &&
                value->syntax == SNMP_SYNTAX_OCTETS) {
                arrival.text.assign(reinterpret_cast<const char*>(value->value.string.ptr), value->value.string.len);
            }
            // The call is given no buffer size, so the vector is first made as large as a message
            // may be, then cut to the length reported. A length left at 0 makes it empty.
            arrival.kept.resize(SNMP_MAX_MESSAGE);
            smiUINT32 length = 0;
            SnmpGetRecvBuffer(arrival.kept.data(), &length);
            arrival.kept.resize(length);
            // For SNMPv3 the community field carries the security name.
            arrivals[std::string(reinterpret_cast<const char*>(message.community.ptr), message.community.len)] =
                arrival;
        }
        return arrivals;
    }

    // A running total for the process. It is only meaningful as a difference from a value read
    // before the messages were sent.
    static std::uint64_t refused(UsmRefusal cause)
    {
        return snmp::SnmpGetUsmStatistics().refused[static_cast<std::size_t>(cause)];
    }

    // Streamed into assertions, so the file is read only when one of them fails.
    std::string log() const { return readFile(m_log.path() / "peers.log"); }

    std::string m_snmptrap;
    std::string m_snmpinform;
    TempDir m_log;
    snmp::PollNotificationTarget m_target;
    // 0 means not opened, which TearDown checks before closing.
    HSNMP_SESSION m_session = 0;
    std::uint16_t m_port = 0;
    // Raised before use, so the senders' folders are named 1, 2, 3 and no two share one.
    int m_spawned = 0;
};

// The kept octets: an SNMPv2c message (version 1) whose community is the security name.
void expectKeptAsV2c(const Arrival& arrival, const std::string& user)
{
    // 7 is the 2 octets of a short header plus the 5 before the name. The check comes first so
    // that the reads below stay within the vector.
    ASSERT_GT(arrival.kept.size(), 7u + user.size());
    EXPECT_EQ(arrival.kept[0], 0x30);
    // Finds where the contents start after the BER length. A first length octet below 0x80 is the
    // length itself, so they start at 2; 0x82 says two more octets follow, so they start at 4.
    const std::size_t at = arrival.kept[1] & 0x80 ? 2 + (arrival.kept[1] & 0x7F) : 2;
    EXPECT_EQ(arrival.kept[at], 0x02);
    EXPECT_EQ(arrival.kept[at + 2], 1) << "not SNMPv2c";
    EXPECT_EQ(arrival.kept[at + 3], 0x04);
    // From `at` come 02 01 01 for the version, then 04 and the name's length, so the name starts 5
    // octets on. This holds while the length fits one octet, that is, for names under 128 octets.
    EXPECT_EQ(std::string(arrival.kept.begin() + static_cast<long>(at) + 5,
                          arrival.kept.begin() + static_cast<long>(at) + 5 + static_cast<long>(user.size())),
              user);
}

TEST_F(UsmInteropTest, TrapsOfEveryProtocolAndLevelArriveWithNamedAndUnnamedEngines)
{
    // Two users for each of the 15 cases: one good for any engine, one tied to the sender's engine
    // ID. The 30 names differ, so arrivals do not hide one another.
    std::vector<snmp::UsmUser> users;
    for (const V3Case& c : kCases) {
        users.push_back(userOf(c, c.user));                               // any engine
        users.push_back(userOf(c, c.user + "-named", kSenderEngineHex));  // the sender's own
    }
    configure(std::move(users));
    // The engine's counts run for the whole process: compared with what they were.
    const snmp::UsmStatistics before = snmp::SnmpGetUsmStatistics();

    std::vector<std::unique_ptr<Child>> senders;
    for (const V3Case& c : kCases) {
        senders.push_back(spawn(m_snmptrap, securityArguments(c, c.user, kAuthPassphrase, kPrivPassphrase)));
        // -e makes the sender use the engine ID its user is tied to. The sender above it uses
        // whatever ID Net-SNMP makes for itself.
        senders.push_back(spawn(m_snmptrap, securityArguments(c, c.user + "-named", kAuthPassphrase, kPrivPassphrase),
                                {"-e", kSenderEngineHex}));
    }
    const auto arrivals = exchange([&](const auto& got) { return got.size() == senders.size(); });
    // Exit code 0 shows only that the trap was sent, since traps are not acknowledged. Reception
    // is proved by the arrivals.
    for (const auto& sender : senders) EXPECT_EQ(sender->wait(), 0) << log();

    for (const V3Case& c : kCases) {
        for (const std::string& user : {c.user, c.user + "-named"}) {
            SCOPED_TRACE(user);
            const auto found = arrivals.find(user);
            ASSERT_NE(found, arrivals.end()) << log();
            EXPECT_EQ(found->second.type, SNMP_PDU_TRAP);
            EXPECT_EQ(found->second.trapOid, kTrapOid);
            EXPECT_EQ(found->second.text, "v3 " + user);
            expectKeptAsV2c(found->second, user);
        }
    }
    // Compares the counters of all causes, so a refusal on the way fails the test even if every
    // trap arrived.
    EXPECT_EQ(snmp::SnmpGetUsmStatistics().refused, before.refused);
}

TEST_F(UsmInteropTest, InformsDiscoverTheEngineAndAreAcknowledgedAsTheyCame)
{
    // "late" believes an old time of this engine: a replay from before the last restart.
    const V3Case& timed = kCases[4];
    std::vector<snmp::UsmUser> users;
    // For an inform the receiver's engine is the authoritative one, so the keys belong to this
    // engine's ID and no sender engine needs naming.
    for (const V3Case& c : kCases) users.push_back(userOf(c, c.user));
    users.push_back(userOf(timed, "late"));
    configure(std::move(users));
    const std::uint64_t unknownBefore = refused(UsmRefusal::UnknownEngine);
    const std::uint64_t lateBefore = refused(UsmRefusal::NotInTimeWindow);

    std::vector<std::unique_ptr<Child>> senders;
    for (const V3Case& c : kCases) {
        // One second for an answer and two more tries, so a sender that gets none gives up well
        // within the exchange's bound.
        senders.push_back(spawn(m_snmpinform, securityArguments(c, c.user, kAuthPassphrase, kPrivPassphrase),
                                {"-t", "1", "-r", "2"}));
    }
    // Given this engine's ID, the sender needs no discovery. It claims boots 6 while the engine is
    // at 7, so its first inform is outside the time window; the Report that comes back gives it
    // the right time for another try.
    senders.push_back(spawn(m_snmpinform, securityArguments(timed, "late", kAuthPassphrase, kPrivPassphrase),
                            {"-t", "1", "-r", "2", "-e", kOwnEngineHex, "-Z", "6,100000"}));

    // Arrivals alone are not enough to stop on. A sender may still repeat its inform, and only
    // this loop answers, so it goes on until all the children have ended.
    const auto arrivals = exchange([&](const auto& got) {
        if (got.size() < senders.size()) return false;
        for (const auto& sender : senders) {
            if (sender->running()) return false;
        }
        return true;
    });
    // Here exit code 0 means more than for traps: the sender received an acknowledgement and
    // accepted it.
    for (const auto& sender : senders) EXPECT_EQ(sender->wait(), 0) << log();
    for (const V3Case& c : kCases) {
        SCOPED_TRACE(c.user);
        const auto found = arrivals.find(c.user);
        ASSERT_NE(found, arrivals.end()) << log();
        EXPECT_EQ(found->second.type, SNMP_PDU_INFORM);
        EXPECT_EQ(found->second.text, "v3 " + c.user);
        expectKeptAsV2c(found->second, c.user);
    }
    EXPECT_TRUE(arrivals.contains("late"));
    // Each sender first learnt the engine ID from a Report; the late one its time.
    EXPECT_GE(refused(UsmRefusal::UnknownEngine), unknownBefore + kCases.size());
    EXPECT_GE(refused(UsmRefusal::NotInTimeWindow), lateBefore + 1);
}

// What the sender is told to use, which differs from the configured user in one respect, and the
// one counter that must rise for it.
struct RefusalCase {
    const char* name;
    std::string user;                // as sent
    const char* authPassphrase;      // as sent
    const char* privPassphrase;      // as sent
    V3Case level;                    // as sent
    std::vector<std::string> extra;  // more snmptrap options
    UsmRefusal cause;
};

TEST_F(UsmInteropTest, RefusedTrapsAreCountedByCauseAndNothingArrives)
{
    const V3Case authPriv = kCases[12];  // SHA-256 with AES
    const V3Case authOnly = kCases[4];   // SHA-256
    // "ops" is set up with authentication and privacy for any engine, "pinned" with authentication
    // only and for a single engine.
    std::vector<snmp::UsmUser> users{userOf(authPriv, "ops"), userOf(authOnly, "pinned", kSenderEngineHex)};
    configure(std::move(users));
    // The digest covers the encrypted message and is checked before decryption, so a wrong privacy
    // passphrase passes it and is counted as DecryptionFailed, not WrongDigest. The lower-level
    // row has the right authentication passphrase and fails only because "ops" requires privacy.
    const std::vector<RefusalCase> cases{
        {"wrong authentication passphrase",
         "ops",
         "not-the-passphrase",
         kPrivPassphrase,
         authPriv,
         {},
         UsmRefusal::WrongDigest},
        {"wrong privacy passphrase",
         "ops",
         kAuthPassphrase,
         "not-the-passphrase",
         authPriv,
         {},
         UsmRefusal::DecryptionFailed},
        {"unknown user", "intruder", kAuthPassphrase, kPrivPassphrase, authPriv, {}, UsmRefusal::UnknownUser},
        {"lower security level",
         "ops",
         kAuthPassphrase,
         kPrivPassphrase,
         authOnly,
         {},
         UsmRefusal::UnsupportedSecurityLevel},
        {"another engine than the user's",
         "pinned",
         kAuthPassphrase,
         kPrivPassphrase,
         authOnly,
         {"-e", "80007ed905ffffffff"},
         UsmRefusal::UnknownEngine},
    };
    // The cases run one after another, each with its own starting count, so a rise belongs to the
    // trap just sent.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = refused(c.cause);
        const auto sender =
            spawn(m_snmptrap, securityArguments(c.level, c.user, c.authPassphrase, c.privPassphrase), c.extra);
        // The sender succeeds even though its trap will be refused, because nobody answers a trap.
        EXPECT_EQ(sender->wait(), 0) << log();
        // Waits for the counter rather than for an arrival, since success here means that nothing
        // arrives.
        const auto arrivals = exchange([&](const auto&) { return refused(c.cause) > before; });
        EXPECT_TRUE(arrivals.empty());
        // Exactly one more: a trap is sent once and must be counted once under its cause.
        EXPECT_EQ(refused(c.cause), before + 1);
    }
}

TEST_F(UsmInteropTest, TamperedOctetIsRefusedAndTheUntouchedCopyArrives)
{
    const V3Case c = kCases[12];
    configure({userOf(c, c.user)});
    // snmptrap's message caught on the way, then sent on as it was and with one octet changed.
    LoopbackPeer relay;
    // Built by hand rather than with spawn, because the trap must go to the relay's port instead
    // of the listener's. It carries no variable of its own.
    const auto sender = std::make_unique<Child>(
        [&] {
            std::vector<std::string> arguments{m_snmptrap, "--persistentDir=" + m_log.path().string()};
            const auto security = securityArguments(c, c.user, kAuthPassphrase, kPrivPassphrase);
            arguments.insert(arguments.end(), security.begin(), security.end());
            arguments.insert(arguments.end(), {"127.0.0.1:" + std::to_string(relay.port()), "", kTrapOid});
            return arguments;
        }(),
        m_log.path() / "peers.log");
    std::uint16_t senderPort = 0;
    // Received as octets, since the message is binary and has to be passed on exactly.
    auto caught = relay.receive<std::vector<std::uint8_t>>(senderPort);
    ASSERT_FALSE(caught.empty()) << log();
    std::vector<std::uint8_t> tampered = caught;
    // Flipping one bit always changes the octet. The encrypted part comes last in the message, so
    // the third octet from the end lies inside it: the outer structure can still be read, and it
    // is the digest that fails.
    tampered[tampered.size() - 3] ^= 0x01;

    const std::uint64_t before = refused(UsmRefusal::WrongDigest);
    ASSERT_TRUE(relay.sendTo(m_port, tampered));
    auto arrivals = exchange([&](const auto&) { return refused(UsmRefusal::WrongDigest) > before; });
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(refused(UsmRefusal::WrongDigest), before + 1);

    // Sent after the tampered copy on purpose: the refusal must leave nothing behind that would
    // block the genuine message.
    ASSERT_TRUE(relay.sendTo(m_port, caught));
    arrivals = exchange([](const auto& got) { return !got.empty(); });
    EXPECT_TRUE(arrivals.contains(c.user));
}

}  // namespace

// The "-C" AES-192/256 key extension (the localized key re-hashed as a
// passphrase) against pysnmp, whose usmAesCfb192Protocol and
// usmAesCfb256Protocol are that form; Net-SNMP above sends the other.
TEST_F(UsmInteropTest, AesKeyExtensionsOfBothFormsFromPysnmp)
{
    // The interpreter is looked for first, so the import is tried only where there is one. A
    // failed import ends Python with a non-zero code, and the test is skipped.
    if (::access("/usr/bin/python3", X_OK) != 0 ||
        Child({"/usr/bin/python3", "-c", "import pysnmp.hlapi"}, m_log.path() / "pysnmp.log").wait() != 0) {
        GTEST_SKIP() << "pysnmp is not installed (Debian package python3-pysnmp4)";
    }
    struct Form {
        std::string user;
        UsmPrivProtocol priv;
        const char* pysnmpName;
    };
    const std::vector<Form> forms{
        {"aes192-c", UsmPrivProtocol::Aes192Reeder, "usmAesCfb192Protocol"},
        {"aes256-c", UsmPrivProtocol::Aes256Reeder, "usmAesCfb256Protocol"},
    };
    std::vector<snmp::UsmUser> users;
    // SHA-1 gives a key of 20 octets, while AES-192 needs 24 and AES-256 needs 32, so both users
    // depend on the extension. userOf reads only the protocols of the case, so its names can stay
    // empty.
    for (const Form& form : forms) users.push_back(userOf({"", UsmAuthProtocol::Sha1, "", form.priv, ""}, form.user));
    configure(std::move(users));
    const std::uint64_t failedBefore = refused(UsmRefusal::DecryptionFailed);
    std::vector<std::unique_ptr<Child>> senders;
    for (const Form& form : forms) {
        senders.push_back(std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/python3", VEXMON_TEST_DATA_DIR "/pysnmp_v3_trap.py",
                                     std::to_string(m_port), form.user, kAuthPassphrase, form.pysnmpName,
                                     kPrivPassphrase, kSenderEngineHex},
            m_log.path() / "pysnmp.log"));
    }
    // The two user names differ, so two entries mean that both senders got through.
    const auto arrivals = exchange([&](const auto& got) { return got.size() == forms.size(); });
    for (const auto& sender : senders) EXPECT_EQ(sender->wait(), 0) << readFile(m_log.path() / "pysnmp.log");
    for (const Form& form : forms) {
        SCOPED_TRACE(form.user);
        const auto found = arrivals.find(form.user);
        ASSERT_NE(found, arrivals.end()) << readFile(m_log.path() / "pysnmp.log");
        EXPECT_EQ(found->second.text, "v3 " + form.user);
    }
    // A key extended in the other form would still pass the digest but decrypt to nonsense, so
    // this is the counter a mix-up of the two forms would raise.
    EXPECT_EQ(refused(UsmRefusal::DecryptionFailed), failedBefore);
}
