// Discovery over IP against vexmon-sim on loopback: the passes and the
// silence list, late, repeated, foreign, garbled and short answers, cancel,
// the single-server query with its one deadline, FindOrQuery, RemoveDuplicates
// and the start-up merge into the stored device list. Every request goes to
// 127.0.0.x; the settings of each test point there.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/core_application.h"
#include "base/error_box.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "definitions/device_list.h"
#include "devices/ip_list_manager.h"
#include "devices/sim_process.h"
#include "reply_fixture.h"

namespace vexmon {
namespace {

using test::ReplyFixture;
using test::ScriptedPresenter;
using test::SimProcess;

constexpr int kTimeoutMs = 400;  // each pass ends after 200 ms of quiet
const QString kSegment = QStringLiteral("127.0.0.1");

// The tests adjust m_options first and then construct a manager from it and m_wait. The manager is
// local to the test body, so it is gone before the fixture's members are destroyed.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        // The settings file lies in the temporary directory, so a test neither reads nor changes
        // the settings of the user who runs it. The diagnostic setting is held between uses and
        // must be reloaded after each switch of file.
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        reloadDiagnosticLogSetting();
        m_options.timeoutMs = kTimeoutMs;
        // A single loopback address stands in for both the broadcast and the multicast
        // destination, so either kind of search reaches the simulator.
        m_options.broadcastAddress = kSegment;
        m_options.multicastGroup = kSegment;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the settings leave the
        // temporary file before m_dir deletes it.
        setSettingsFile(QString());
        reloadDiagnosticLogSetting();
    }

    // The simulator's servers answer at m_options.port.
    bool start(SimProcess& sim)
    {
        // The port is read only once the simulator reports ready. On false the options keep their
        // old port, and the calling test stops with the simulator's failure text.
        if (!sim.ready()) return false;
        m_options.port = static_cast<std::uint16_t>(sim.port());
        return true;
    }

    // Returns the addresses as a set, checking on the way that each record has answered and that
    // no address occurs twice; insert() reports a repeat through its second value. The order of
    // the records is lost, and a list holding unanswered or repeated records would fail here.
    static std::set<QString> addresses(const CIpListManager& manager)
    {
        std::set<QString> found;
        for (int i = 0; i < manager.GetSize(); ++i) {
            EXPECT_EQ(manager[i].HasResponded, 1u) << i;
            EXPECT_TRUE(found.insert(manager[i].slotText(kSlotIpAddress)).second)
                << "found twice: " << manager[i].slotText(kSlotIpAddress).toStdString();
        }
        return found;
    }

    static std::set<QString> range(int first, int last)
    {
        std::set<QString> expected;
        for (int n = first; n <= last; ++n) expected.insert(QStringLiteral("127.0.0.%1").arg(n));
        return expected;
    }

    QTemporaryDir m_dir;
    ScriptedPresenter m_presenter;
    CWaitEvent m_wait;
    DiscoveryOptions m_options;
};

TEST_F(DiscoveryTest, EveryServerOnceOverThePassesWithTheSilenceList)
{
    // Six servers share three reply formats, so each format comes from two of them. The server
    // that answers twice tests that a repeat makes no second record, and the one that ignores the
    // silence list tests the same across passes.
    SimProcess sim({"--servers", "6", "--versions", "1,2,3", "--twice", "2", "--ignore-silence", "4"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    EXPECT_EQ(manager.passes(), 2) << "the second pass heard nobody new";
    EXPECT_EQ(addresses(manager), range(2, 7));
    std::set<int> versions;
    for (int i = 0; i < manager.GetSize(); ++i) {
        versions.insert(manager.record(i).ReplyVersion);
        EXPECT_EQ(manager[i].slotText(kSlotName), QStringLiteral("Sim-%1").arg(manager.record(i).IpAddress[8] - '1'));
        EXPECT_EQ(manager[i].PortCount, 2);
    }
    EXPECT_EQ(versions, (std::set<int>{1, 2, 3}));
    // The simulator is stopped before its counters are read, so they no longer change.
    sim.stop();
    // Pass 1 named nobody; pass 2 named all six by the last three octets of
    // their hardware addresses, so only the one that ignores the list answered:
    // six answers and the repeat in pass 1, one in pass 2.
    EXPECT_EQ(sim.requestsNaming(0), 1) << sim.errors();
    EXPECT_EQ(sim.requestsNaming(6), 1) << sim.errors();
    EXPECT_EQ(sim.datagramsSent(), 8) << sim.errors();
    EXPECT_TRUE(m_presenter.boxes.empty());
}

TEST_F(DiscoveryTest, AServerThatAnswersLateIsFoundInALaterPass)
{
    // Its answer to the first request comes after the first pass has gone quiet.
    SimProcess sim({"--servers", "4", "--late", "3", "--delay", "300"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    EXPECT_EQ(addresses(manager), range(2, 5));
    // addresses() drops the order, so the position of the late server is checked separately.
    EXPECT_EQ(manager[manager.GetSize() - 1].slotText(kSlotIpAddress), QStringLiteral("127.0.0.4"))
        << "the late server came last";
    EXPECT_EQ(manager.passes(), 3) << "the pass that heard it is followed by one more";
}

TEST_F(DiscoveryTest, OnlyAcceptedVendorCodesMakeRecords)
{
    // The maker's code is accepted without being listed here; oemCodes adds to it.
    m_options.oemCodes = {QStringLiteral("ACME")};
    // The maker's code, a foreign one, an OEM code, one too long to be the maker's.
    SimProcess sim({"--servers", "4", "--vendors", "KVR,XYZ,ACME,KVRXY"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    EXPECT_EQ(addresses(manager), (std::set<QString>{"127.0.0.2", "127.0.0.4"}));
    EXPECT_EQ(manager.passes(), 2) << "foreign servers are silenced too";
    sim.stop();
    // The second request names all four servers although only two have records. If the refused
    // ones were left out, they would answer every pass again.
    EXPECT_EQ(sim.requestsNaming(4), 1) << sim.errors();
}

TEST_F(DiscoveryTest, GarbledAndTooShortAnswersAreNotReplies)
{
    SimProcess sim({"--servers", "4", "--garbled", "2", "--short", "3", "--short-length", "59"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    EXPECT_EQ(addresses(manager), (std::set<QString>{"127.0.0.2", "127.0.0.5"}));
    EXPECT_TRUE(m_presenter.boxes.empty());
}

// A server of many ports answers with more than the 548 octets read (format 1
// with 14 ports: 599): it is found all the same, by the search and by the
// single-server query, with the first six ports a record holds.
TEST_F(DiscoveryTest, AReplyLongerThanTheBufferIsReadAsFarAsItGoes)
{
    SimProcess sim({"--servers", "2", "--versions", "1,3", "--ports", "14"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    EXPECT_EQ(addresses(manager), range(2, 3));
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.2"), false), kQueryFound);
    ASSERT_EQ(manager.GetSize(), 3);
    for (int i = 0; i < manager.GetSize(); ++i) {
        const CIpPNIC& record = manager.record(i);
        EXPECT_EQ(record.PortCount, kMostPorts) << i;
        // Index 5 is the last place in a record, so this shows that the sixth port was read whole
        // and the other eight were left out.
        EXPECT_EQ(QString::fromLatin1(record.PortNames[5].data()), QStringLiteral("PORT6")) << i;
    }
    EXPECT_TRUE(m_presenter.boxes.empty());
}

TEST_F(DiscoveryTest, AnUnknownFormatWarnsAndLeavesAnUnansweredRecord)
{
    // The second server answers in format 4, which the record cannot read. Its record stays in the
    // list with HasResponded at 0, so the sum below is 1 out of 2 records.
    SimProcess sim({"--servers", "2", "--versions", "1,4"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    ASSERT_EQ(manager.GetSize(), 2);
    int answered = 0;
    for (int i = 0; i < manager.GetSize(); ++i) answered += static_cast<int>(manager[i].HasResponded);
    EXPECT_EQ(answered, 1);
    // One box for the whole run, whatever the number of passes.
    ASSERT_EQ(m_presenter.boxes.size(), 1u);
    EXPECT_TRUE(m_presenter.boxes[0].text.contains(QStringLiteral("EV7028")));
}

// A plain socket of the test stands for the network: it counts the requests.
struct RequestCounter {
    RequestCounter()
    {
        // The socket does not block, so that requests() can read until nothing is left and then
        // return. The global functions need the leading :: because the member has the same name.
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // The zeroed port lets the system choose a free one, which getsockname reads back after
        // the bind.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
    }
    ~RequestCounter() { ::close(socket); }
    // Reading takes the datagrams off the socket, so a second call returns only what has arrived
    // since the first.
    std::vector<std::vector<std::uint8_t>> requests() const
    {
        std::vector<std::vector<std::uint8_t>> all;
        std::uint8_t buffer[600];
        // A negative result means the queue is empty and ends the loop. A datagram of no octets
        // gives 0 and is still counted.
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) >= 0;)
            all.emplace_back(buffer, buffer + got);
        return all;
    }
    int socket;
    std::uint16_t port;
};

TEST_F(DiscoveryTest, WithNobodyThereTwoRequestsAndTwoQuietPeriods)
{
    RequestCounter network;
    m_options.port = network.port;
    CIpListManager manager(m_wait, m_options);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(manager.GetSize(), 0);
    EXPECT_EQ(manager.passes(), 2);
    // Two passes of 400 / 2 ms make at least 400 ms. The upper limit of 1000 ms leaves room for a
    // slow machine and still rules out a run that goes on and on.
    EXPECT_GE(elapsed, 2 * (kTimeoutMs / 2));
    EXPECT_LT(elapsed, 2 * (kTimeoutMs / 2) + 600);
    const std::vector<std::uint8_t> empty = {0x2E, 0x2C, 0x3A, 0x01, 0x00, 0x00};
    // The second request equals the first because nobody answered and the silence list stayed
    // empty.
    EXPECT_EQ(network.requests(), (std::vector<std::vector<std::uint8_t>>{empty, empty}));
}

TEST_F(DiscoveryTest, CancelEndsTheRunAndKeepsWhatWasFound)
{
    SimProcess sim({"--servers", "3", "--late", "3", "--delay", "5000"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    // The quiet period becomes 10 seconds, so within the 3 seconds allowed below only the cancel
    // can end the run.
    m_options.timeoutMs = 20000;
    CIpListManager manager(m_wait, m_options);
    // The timer fires only if the discovery keeps processing events while it waits. At 300 ms the
    // two prompt servers have answered, and the third is due only at 5000 ms.
    QTimer::singleShot(300, &m_wait, [this] { m_wait.cancel(); });
    QElapsedTimer clock;
    clock.start();
    // A cancelled run returns 0, yet the records found so far stay in the list.
    EXPECT_EQ(manager.DiscoverBroadcast(), 0);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(addresses(manager), range(2, 3));
}

TEST_F(DiscoveryTest, ASendThatKeepsFailingWarns7018)
{
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.Discover(kStrSearchBroadcast, QStringLiteral("999.0.0.1")), 0);
    EXPECT_EQ(manager.passes(), 1);
    ASSERT_EQ(m_presenter.boxes.size(), 1u);
    EXPECT_TRUE(m_presenter.boxes[0].text.contains(QStringLiteral("EV7018")))
        << m_presenter.boxes[0].text.toStdString();
}

// Leaves the process no descriptor to open.
void exhaustDescriptors()
{
    // dup returns the lowest free number, so all numbers below it are in use. If 0 to 6 are open
    // it gives 7, and a limit of 7 then leaves only the numbers already taken.
    const int next = ::dup(0);
    ::close(next);
    // The hard limit drops too, and an ordinary process cannot raise it again. This must therefore
    // run only in a process that is about to end.
    const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Socket creation fails: the discovery and the query end at once with 7010.
bool runsNothingWithoutDescriptors(CWaitEvent& wait, const DiscoveryOptions& options, ScriptedPresenter& presenter)
{
    // The box reads its diagnostic setting at its first use, while descriptors remain.
    ShowErrorBox(kStrSocketCreate, ErrorCategory::Program, 0, ErrorCategory::None, {}, MB_OK);
    // Drops the box shown to warm up, so that the count at the end covers only the two failures.
    presenter.boxes.clear();
    CIpListManager manager(wait, options);
    // A sanitizer build checks an object's type the first time it meets it,
    // with descriptors of its own: the record type is met here, while they remain.
    manager.QueryServer(QStringLiteral("127.0.0.1"), true);
    manager.DeleteAll();
    exhaustDescriptors();
    // No pass is counted, because the socket fails before the first request.
    const bool discovered = manager.DiscoverBroadcast() == 0 && manager.passes() == 0;
    const bool queried = manager.QueryServer(QStringLiteral("127.0.0.2"), false) == kQuerySocketFailed;
    // The discovery and the query must each show one box and leave no record behind.
    return discovered && queried && manager.GetSize() == 0 && presenter.boxes.size() == 2 &&
           presenter.boxes[0].text.contains(QStringLiteral("EV7010")) &&
           presenter.boxes[1].text.contains(QStringLiteral("EV7010"));
}

TEST_F(DiscoveryTest, WithoutDescriptorsNothingRuns)
{
    // In this style the child starts the test program afresh and runs this test up to the
    // statement below, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The lowered limit stays in the child, so later tests keep their descriptors. _Exit leaves at
    // once without running destructors or exit handlers, and code 0 reports success.
    EXPECT_EXIT(std::_Exit(runsNothingWithoutDescriptors(m_wait, m_options, m_presenter) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(DiscoveryTest, TheSingleServerQueryAsksAtOnceAndWaitsOneTimeOut)
{
    SimProcess sim({"--servers", "3", "--vendors", "XYZ"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    // Half of 1500 ms is 750 ms, so the limit of 700 ms below would catch an idle wait of a
    // discovery's quiet period.
    m_options.timeoutMs = 1500;
    CIpListManager manager(m_wait, m_options);
    QElapsedTimer clock;
    clock.start();
    // A discovery would refuse the code XYZ. A query names its server, so whoever answers at that
    // address is accepted.
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.3"), false), kQueryFound) << "the vendor is not tested";
    EXPECT_LT(clock.elapsed(), 700) << "no idle wait before the request";
    ASSERT_EQ(manager.GetSize(), 1);
    EXPECT_EQ(manager[0].HasResponded, 1u);
    EXPECT_EQ(manager[0].slotText(kSlotName), QStringLiteral("Sim-2"));

    clock.restart();
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.99"), false), kQueryNoAnswer);
    // The query waits the full time-out, not the half that ends a discovery pass.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(manager.GetSize(), 1) << "not kept";
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.99"), true), kQueryNoAnswer);
    ASSERT_EQ(manager.GetSize(), 2) << "kept on request";
    // A record kept without an answer holds the address asked for and is marked as unanswered.
    EXPECT_EQ(manager[1].HasResponded, 0u);
    EXPECT_EQ(manager[1].slotText(kSlotIpAddress), QStringLiteral("127.0.0.99"));

    // The cancel comes at 200 ms, well before the time-out of 1500 ms, so the result must tell a
    // cancelled query from an unanswered one.
    QTimer::singleShot(200, &m_wait, [this] { m_wait.cancel(); });
    clock.restart();
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.99"), false), kQueryCancelled);
    EXPECT_LT(clock.elapsed(), 1200);
}

TEST_F(DiscoveryTest, AStreamOfForeignDatagramsDoesNotExtendTheQuery)
{
    // A "server" at 127.0.0.77 that answers the request with garbage, again
    // and again, faster than the time-out.
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.77", &at.sin_addr);
    // This is asserted while no thread is running. Once the thread has started, the test uses only
    // EXPECT, because returning with an unjoined std::thread would end the whole process.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
    m_options.port = ntohs(at.sin_port);
    // At one datagram every 20 ms, about 30 arrive within 600 ms. If each of them restarted the
    // wait, the query would not end while the stream lasts.
    m_options.timeoutMs = 600;
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        // The five-second limit on receiving lets the thread end, and join() return, even if no
        // request arrives.
        timeval wait{5, 0};
        ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::uint8_t request[64];
        sockaddr_in asker{};
        socklen_t askerLength = sizeof asker;
        // The request also supplies the address and port to which the garbage is sent.
        if (::recvfrom(server, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&asker), &askerLength) < 0)
            return;
        const std::uint8_t garbage[] = {0x3A, 0x2C, 0x2F, 1, 2, 3};
        while (!done) {
            ::sendto(server, garbage, sizeof garbage, 0, reinterpret_cast<sockaddr*>(&asker), askerLength);
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    CIpListManager manager(m_wait, m_options);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(manager.QueryServer(QStringLiteral("127.0.0.77"), false), kQueryNoAnswer);
    const qint64 elapsed = clock.elapsed();
    // The flag must be set before join(), or the loop would not end. The socket is closed only
    // after the join, because the thread still sends on it.
    done = true;
    flood.join();
    ::close(server);
    EXPECT_GE(elapsed, 600);
    EXPECT_LT(elapsed, 1400);
    // Without this check the test would also pass if the thread had sent nothing.
    EXPECT_GT(sent.load(), 10) << "the stream ran during the query";
}

TEST(DottedIpv4Test, OnlyFourNumbersUpTo255)
{
    struct Case {
        const char* text;
        bool dotted;
    };
    const Case cases[] = {
        {"127.0.0.2", true},  {"255.255.255.255", true}, {"0.0.0.0", true},
        {"256.1.1.1", false}, {"1.2.3", false},          {"1.2.3.4.5", false},
        {"1..2.3", false},    {"a.b.c.d", false},        {"printer.example", false},
        {"01.2.3.4", true},   {"1.2.3.-4", false},       {"1234.1.1.1", false},
        {"", false},          {" 1.2.3.4", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDottedIpv4(QString::fromLatin1(c.text)), c.dotted) << c.text;
}

TEST_F(DiscoveryTest, FindOrQueryLooksInTheSlotsBeforeTheNetwork)
{
    SimProcess sim({"--servers", "2"});
    ASSERT_TRUE(start(sim)) << sim.failure();
    // A single unanswered query would take 1000 ms, so finishing within 500 ms shows that the
    // lookups below stayed in the list.
    m_options.timeoutMs = 1000;
    CIpListManager manager(m_wait, m_options);
    EXPECT_EQ(manager.DiscoverBroadcast(), 1);
    ASSERT_EQ(manager.GetSize(), 2);
    const QString mac = manager[1].slotText(kSlotHardwareAddress);
    QElapsedTimer clock;
    clock.start();
    // The result is the index of the record, whether it was matched by hardware address, name or
    // IP address. Text that matches no record and is not a dotted address gives -1 without a
    // request.
    EXPECT_EQ(manager.FindOrQuery(mac), 1);
    EXPECT_EQ(manager.FindOrQuery(QStringLiteral("Sim-1")), 0);
    EXPECT_EQ(manager.FindOrQuery(QStringLiteral("127.0.0.3")), 1) << "an address already listed";
    for (const char* text : {"256.0.0.2", "printer.example", "127.0.0"})
        EXPECT_EQ(manager.FindOrQuery(QString::fromLatin1(text)), -1) << text;
    EXPECT_LT(clock.elapsed(), 500) << "none of these asked the network";
    EXPECT_EQ(manager.GetSize(), 2);
    sim.stop();

    // The second simulator takes over the port of the first, because the manager was set up to ask
    // there. The first must have stopped by then to release it.
    SimProcess other({"--servers", "1", "--first-address", "127.0.0.9", "--port", std::to_string(m_options.port)});
    ASSERT_TRUE(other.ready()) << other.failure();
    // An unlisted dotted address is asked for over the network, and an answer is appended: index 2
    // after the two found before.
    EXPECT_EQ(manager.FindOrQuery(QStringLiteral("127.0.0.9")), 2);
    EXPECT_EQ(manager.GetSize(), 3);
    // Here the network is asked as well, but the record without an answer is not kept.
    EXPECT_EQ(manager.FindOrQuery(QStringLiteral("127.0.0.10")), -1) << "nobody there";
    EXPECT_EQ(manager.GetSize(), 3);
}

// Builds a record from a made-up reply without any network traffic. The argument last ends both
// the hardware address and the IP address 10.0.0.x, so two records made with the same value count
// as the same server. Filling from the reply also marks the record as answered.
std::unique_ptr<CIpPNIC> answered(CWaitEvent& wait, const DiscoveryOptions& options, std::uint8_t last,
                                  const std::string& name, int ports = 1)
{
    ReplyFixture reply(1);
    std::vector<test::PortEntry> entries(static_cast<std::size_t>(ports), {2, 1, "P"});
    reply.mac({0, 0x40, 0xAF, 0, 0, last}).addresses({10, 0, 0, last}, {}, {}).text(74, name).ports(entries);
    auto record = std::make_unique<CIpPNIC>(wait, options);
    record->FillFromReply(reply.datagram());
    return record;
}

TEST_F(DiscoveryTest, RemoveDuplicatesKeepsTheFirstAnsweredOfEachAddress)
{
    struct Entry {
        std::uint8_t mac;
        bool responded;
        const char* name;
    };
    struct Case {
        const char* title;
        std::vector<Entry> records;
        std::vector<std::string> kept;
    };
    // Only an answered record removes later ones with its address, and it removes them whether
    // they answered or not. In the second case x has not answered, so it removes nothing, and a
    // has no answered record before it; both stay.
    const std::vector<Case> cases = {
        {"a later copy goes", {{1, true, "a"}, {2, true, "b"}, {1, true, "a2"}}, {"a", "b"}},
        {"an unanswered first is no reference", {{1, false, "x"}, {1, true, "a"}}, {"x", "a"}},
        {"an unanswered later copy goes too", {{1, true, "a"}, {1, false, "x"}, {1, false, "y"}}, {"a"}},
        {"three of one", {{3, true, "c"}, {3, true, "c2"}, {3, true, "c3"}, {4, true, "d"}}, {"c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CIpListManager manager(m_wait, m_options);
        for (const Entry& entry : c.records) {
            auto record = answered(m_wait, m_options, entry.mac, entry.name);
            // Filling has marked the record as answered, so the flag is set afterwards to what the
            // case asks for.
            record->HasResponded = entry.responded ? 1 : 0;
            manager.Add(std::move(record));
        }
        manager.RemoveDuplicates();
        std::vector<std::string> kept;
        // The names tell apart records that share an address, and the order shows that the
        // survivors keep their places.
        for (int i = 0; i < manager.GetSize(); ++i) kept.push_back(manager[i].slotText(kSlotName).toStdString());
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(DiscoveryTest, TheStartUpMergeAddsNewServersAndRenamesKnownOnes)
{
    QSettings store(m_dir.filePath(QStringLiteral("merge.ini")), QSettings::IniFormat);
    CDeviceArray stored;
    stored.Add(CDevice(QStringLiteral("Front desk"), QStringLiteral("10.0.0.2"), 0x1, 0x3, 0x7, 4));
    stored.Add(CDevice(QStringLiteral("Router"), QStringLiteral("10.0.0.200"), kAllPorts, kAllPorts, kAllPorts, 0));
    stored.Save(store);

    CIpListManager manager(m_wait, m_options);
    manager.Add(answered(m_wait, m_options, 2, "PS-Lobby", 1));
    manager.Add(answered(m_wait, m_options, 5, "PS-Store", 3));
    auto silent = answered(m_wait, m_options, 6, "PS-Silent", 1);
    silent->HasResponded = 0;
    manager.Add(std::move(silent));
    manager.Add(answered(m_wait, m_options, 7, "PS-Office", 2));
    // Discovered devices start with empty port sets; only the count of ports comes from the
    // server.
    const std::vector<CDevice> answeredOnes = {
        CDevice(QStringLiteral("PS-Lobby"), QStringLiteral("10.0.0.2"), 0, 0, 0, 1),
        CDevice(QStringLiteral("PS-Store"), QStringLiteral("10.0.0.5"), 0, 0, 0, 3),
        CDevice(QStringLiteral("PS-Office"), QStringLiteral("10.0.0.7"), 0, 0, 0, 2),
    };
    EXPECT_EQ(DiscoveredDevices(manager), answeredOnes) << "the answered records only";
    MergeDiscoveredDevices(manager, store);

    CDeviceArray merged;
    merged.Load(store);
    // Stored entries keep their order, and new ones follow in the order in which they were found.
    // PS-Lobby reported one port, but the stored count of 4 stays.
    const std::vector<CDevice> expected = {
        // Known: only the name is the server's; its ports and port sets stay.
        CDevice(QStringLiteral("PS-Lobby"), QStringLiteral("10.0.0.2"), 0x1, 0x3, 0x7, 4),
        CDevice(QStringLiteral("Router"), QStringLiteral("10.0.0.200"), kAllPorts, kAllPorts, kAllPorts, 0),
        CDevice(QStringLiteral("PS-Store"), QStringLiteral("10.0.0.5"), 0, 0, 0, 3),
        CDevice(QStringLiteral("PS-Office"), QStringLiteral("10.0.0.7"), 0, 0, 0, 2),
    };
    EXPECT_EQ(std::vector<CDevice>(merged.begin(), merged.end()), expected);

    // A second merge of the same finds finds every address stored.
    MergeDiscoveredDevices(manager, store);
    // Load replaces the four entries already in the array; if it appended, the size would be 8.
    merged.Load(store);
    EXPECT_EQ(merged.GetSize(), 4);
}

}  // namespace
}  // namespace vexmon
