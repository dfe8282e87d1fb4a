// The NetWare access layer without a library (the normal case here), with a
// library whose client does not start, and with a stand-in client whose
// answers show that each call reached it with its arguments unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "devices/netware_access.h"

namespace vexmon {
namespace {

constexpr std::uint16_t kPrintServerType = 0x6303;  // 0x0363, high and low octets exchanged
constexpr std::uint32_t kScanEverything = 0xFFFFFFFFu;

// Every operation once, with harmless arguments; the result is what counts.
using Call = std::function<std::uint32_t(NetWareLibrary&)>;
// The name only labels failures through SCOPED_TRACE, since the tests run all the calls in one
// loop.
struct NamedCall {
    const char* name;
    Call call;
};

// Open is left out because its failure result is 0, not NW_NOT_AVAILABLE. Each entry takes the
// library as a parameter and keeps its outputs local, so one list serves a missing, an unopened
// and a client-less library, and no call depends on an earlier one.
std::vector<NamedCall> everyOperationButOpen()
{
    return {
        {"NwGetReadConnection",
         [](NetWareLibrary& nw) {
             std::uint32_t connection = 0;
             return nw.GetReadConnection(&connection);
         }},
        {"NwGetScanConnection",
         [](NetWareLibrary& nw) {
             std::uint32_t connection = 0;
             return nw.GetScanConnection(&connection);
         }},
        {"NwScanBindery",
         [](NetWareLibrary& nw) {
             std::uint32_t id = kScanEverything;
             char name[kNwObjectNameSize] = {};
             return nw.ScanBindery(0, "*", kPrintServerType, &id, name, nullptr, nullptr, nullptr, nullptr);
         }},
        {"NwReadProperty",
         [](NetWareLibrary& nw) {
             std::array<std::uint8_t, kNwSegmentSize> data{};
             std::uint8_t more = 0;
             std::uint8_t flags = 0;
             return nw.ReadProperty(0, "PS-ONE", kPrintServerType, "NET_ADDRESS", 1, data.data(), &more, &flags);
         }},
    };
}

TEST(NetWareAccessTest, WithoutTheLibraryEveryCallIsNotAvailable)
{
    NetWareLibrary missing(QStringLiteral("/nonexistent/dir/libvexmon-netware.so"));
    for (const NamedCall& op : everyOperationButOpen()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(missing), NW_NOT_AVAILABLE) << "before NwOpen";
    }
    EXPECT_EQ(missing.Open(), 0u);
    EXPECT_FALSE(missing.IsLoaded());
    for (const NamedCall& op : everyOperationButOpen()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(missing), NW_NOT_AVAILABLE) << "after a failed NwOpen";
    }
}

// The program's own library is looked for under its documented name, which no
// system here provides.
TEST(NetWareAccessTest, TheProgramsCallsWithoutTheLibrary)
{
    // The results below hold for a run without this variable, so the test stops at once if it is
    // set.
    ASSERT_EQ(std::getenv(kNetWareLibraryEnvironment), nullptr);
    EXPECT_EQ(NwOpen(), 0u);
    std::uint32_t connection = 0;
    EXPECT_EQ(NwGetReadConnection(&connection), NW_NOT_AVAILABLE);
    EXPECT_EQ(NwGetScanConnection(&connection), NW_NOT_AVAILABLE);
    std::uint32_t id = kScanEverything;
    char name[kNwObjectNameSize] = {};
    EXPECT_EQ(NwScanBindery(connection, "*", kPrintServerType, &id, name, nullptr, nullptr, nullptr, nullptr),
              NW_NOT_AVAILABLE);
    std::array<std::uint8_t, kNwSegmentSize> data{};
    std::uint8_t more = 0;
    std::uint8_t flags = 0;
    EXPECT_EQ(NwReadProperty(connection, name, kPrintServerType, "NET_ADDRESS", 1, data.data(), &more, &flags),
              NW_NOT_AVAILABLE);
    // Calls that are not available leave the caller's variables alone: the scan id keeps its start
    // value and the connection stays 0.
    EXPECT_EQ(id, kScanEverything);
    EXPECT_EQ(connection, 0u);
}

TEST(NetWareAccessTest, ALibraryWithoutARunningClientStaysLoadedAndLacksTheRest)
{
    NetWareLibrary noClient(QStringLiteral(VEXMON_NW_NO_CLIENT_LIBRARY));
    EXPECT_EQ(noClient.Open(), 0u);
    // Open answers 0 both for a missing file and for a client that does not start; IsLoaded tells
    // the two apart. This library exports open alone, so the other entries cannot be found in it.
    EXPECT_TRUE(noClient.IsLoaded());
    for (const NamedCall& op : everyOperationButOpen()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(noClient), NW_NOT_AVAILABLE);
    }
}

TEST(NetWareAccessTest, CallsBeforeOpenDoNotReachTheLibrary)
{
    NetWareLibrary client(QStringLiteral(VEXMON_NW_CLIENT_LIBRARY));
    for (const NamedCall& op : everyOperationButOpen()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.call(client), NW_NOT_AVAILABLE);
    }
    // Neither construction nor the refused calls load the library; that is left to Open.
    EXPECT_FALSE(client.IsLoaded());
}

// A bindery scan and the address reads as bindery discovery makes them.
TEST(NetWareAccessTest, CallsReachTheClientWithTheirArgumentsAndResults)
{
    NetWareLibrary client(QStringLiteral(VEXMON_NW_CLIENT_LIBRARY));
    ASSERT_EQ(client.Open(), kNwClientPresent);
    EXPECT_EQ(client.Open(), kNwClientPresent) << "a second open keeps the loaded library";

    std::uint32_t scanConnection = 0;
    std::uint32_t readConnection = 0;
    // These nonzero results are not failures: the connection arrives through the pointer. The two
    // entries differ in both result and connection, so mixing them up would show.
    EXPECT_EQ(client.GetScanConnection(&scanConnection), 0x0011u);
    EXPECT_EQ(client.GetReadConnection(&readConnection), 0x0008u);
    EXPECT_EQ(scanConnection, 0x1101u);
    EXPECT_EQ(readConnection, 0x0801u);

    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
    std::uint32_t id = kScanEverything;
    char name[kNwObjectNameSize] = {};
    std::uint32_t result = 0;
    // The id is both input and output: 0xFFFFFFFF gives 0x10, 0x10 gives 0x20, and after 0x20 no
    // greater id is left. Resetting it inside the loop would find PS-ONE forever.
    while ((result = client.ScanBindery(scanConnection, "*", kPrintServerType, &id, name, nullptr, nullptr, nullptr,
                                        nullptr)) == 0) {
        names.emplace_back(name);
        ids.push_back(id);
        // A third name stops the test. Objects added through VEXMON_TEST_BINDERY would also trip
        // this, so it must be unset here.
        ASSERT_LE(names.size(), 2u) << "the scan does not end";
    }
    // A refused connection or argument would end the loop too, with 0x8801 or 0x8836.
    EXPECT_EQ(result, 0x89FCu) << "the library's own end-of-scan code";
    EXPECT_EQ(names, (std::vector<std::string>{"PS-ONE", "PS-TWO"}));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x10, 0x20}));

    struct ReadCase {
        const char* object;
        const char* property;
        std::uint8_t segment;
        std::uint32_t connection;
        std::uint32_t result;
        // Network (4 octets), node (6) and socket (2); compared only when the read succeeds, so
        // failing rows leave it empty.
        std::array<std::uint8_t, 12> address;
    };
    // Each failing row changes one argument of the first row: the segment, the property or the
    // connection. The scan connection is not accepted for reading.
    const ReadCase kReads[] = {
        {"PS-ONE", "NET_ADDRESS", 1, readConnection, 0, {0, 0, 0xAB, 0xCD, 0, 0xC0, 0xF0, 0, 0, 1, 0x40, 0x0C}},
        {"PS-TWO", "NET_ADDRESS", 1, readConnection, 0, {0, 0, 0xAB, 0xCE, 0, 0xC0, 0xF0, 0, 0, 2, 0x40, 0x0C}},
        {"PS-ONE", "NET_ADDRESS", 2, readConnection, 0x89EC, {}},
        {"PS-ONE", "SURNAME", 1, readConnection, 0x89FB, {}},
        {"PS-ONE", "NET_ADDRESS", 1, scanConnection, 0x8801, {}},
    };
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(std::string(c.object) + " " + c.property + " segment " + std::to_string(c.segment));
        std::array<std::uint8_t, kNwSegmentSize> data{};
        // Starts at a value other than the expected 0, so the check below proves that the call
        // wrote it.
        std::uint8_t more = 0xFF;
        std::uint8_t flags = 0;
        EXPECT_EQ(client.ReadProperty(c.connection, c.object, kPrintServerType, c.property, c.segment, data.data(),
                                      &more, &flags),
                  c.result);
        if (c.result != 0) continue;
        EXPECT_TRUE(std::equal(c.address.begin(), c.address.end(), data.begin()));
        EXPECT_EQ(more, 0);
        EXPECT_EQ(flags, 0x80);
    }
}

}  // namespace
}  // namespace vexmon
