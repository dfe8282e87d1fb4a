// SAP queries and answers as byte fixtures, NetWare address texts as users
// type them, and the bindery names of print servers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "devices/sap_protocol.h"

namespace vexmon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One 64-octet entry: type, name, network, node, socket, hops.
Bytes sapEntry(std::uint16_t type, const std::string& name, std::array<std::uint8_t, 12> address, std::uint16_t hops)
{
    // The zero fill doubles as padding after a short name. The fields take 2 + 48 + 12 + 2 octets.
    Bytes entry(64, 0);
    // Numbers go high octet first: type 0x0363 becomes 03 63.
    entry[0] = static_cast<std::uint8_t>(type >> 8);
    entry[1] = static_cast<std::uint8_t>(type);
    // A name over 48 octets is cut to its field, so it cannot run into the address at offset 50.
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(name.size(), 48)),
              entry.begin() + 2);
    std::copy(address.begin(), address.end(), entry.begin() + 50);
    entry[62] = static_cast<std::uint8_t>(hops >> 8);
    entry[63] = static_cast<std::uint8_t>(hops);
    return entry;
}

// An answer is the response type 0x0002 and then the entries back to back, so two entries make 130
// octets.
Bytes sapAnswer(const std::vector<Bytes>& entries)
{
    Bytes answer{0x00, 0x02};
    for (const Bytes& entry : entries) answer.insert(answer.end(), entry.begin(), entry.end());
    return answer;
}

// Four octets of network, six of node and two of socket: 0000ABCD, 00007F000002 and 0x400B.
constexpr std::array<std::uint8_t, 12> kFirst{0x00, 0x00, 0xAB, 0xCD, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x02, 0x40, 0x0B};
constexpr std::array<std::uint8_t, 12> kSecond{0x12, 0x34, 0x56, 0x78, 0x00, 0xC0, 0xF0, 0x0a, 0x0b, 0x0c, 0x40, 0x0B};

TEST(SapProtocolTest, Queries)
{
    EXPECT_EQ(buildSapQuery(kSapGeneralQuery, kSapPrintServerType),
              (std::array<std::uint8_t, 4>{0x00, 0x01, 0x03, 0x63}));
    EXPECT_EQ(buildSapQuery(kSapNearestQuery, kSapSecondServerType),
              (std::array<std::uint8_t, 4>{0x00, 0x03, 0x09, 0x27}));
}

TEST(SapProtocolTest, AnswersAreReadAsFarAsWholeEntriesOfTheTwoTypesArrived)
{
    const Bytes one = sapEntry(0x0363, "KVR100", kFirst, 1);
    const Bytes two = sapEntry(0x0927, std::string(60, 'N'), kSecond, 2);
    const Bytes other = sapEntry(0x0004, "FILESERVER", kSecond, 1);
    Bytes cut = sapAnswer({one, two});
    // Leaves 129 octets, so the second entry has 63 of its 64.
    cut.pop_back();
    struct Case {
        const char* what;
        Bytes answer;
        std::vector<std::string> addresses;
    };
    // Where an entry should end the reading, a good entry follows it. A parser that merely skipped
    // the zeros or the foreign type would report 12345678-00C0F00A0B0C too and fail the case.
    const std::vector<Case> cases = {
        {"two entries", sapAnswer({one, two}), {"0000ABCD-00007F000002", "12345678-00C0F00A0B0C"}},
        {"zeros after the last entry", sapAnswer({one, Bytes(64, 0), two}), {"0000ABCD-00007F000002"}},
        {"another type ends the answer", sapAnswer({one, other, two}), {"0000ABCD-00007F000002"}},
        {"second entry cut short", cut, {"0000ABCD-00007F000002"}},
        {"response type only", Bytes{0, 2}, {}},
        {"nothing", Bytes{}, {}},
        {"one octet", Bytes{3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> addresses;
        for (const SapEntry& entry : parseSapAnswer(c.answer))
            addresses.push_back(netWareAddressText(entry.address).toStdString());
        EXPECT_EQ(addresses, c.addresses);
    }
    const std::vector<SapEntry> entries = parseSapAnswer(sapAnswer({one, two}));
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].serviceType, 0x0363);
    EXPECT_EQ(entries[0].name, "KVR100");
    // The address text leaves the socket out, so the comparison above cannot cover it.
    EXPECT_EQ(entries[0].address.socket, kRutilSocket);
    EXPECT_EQ(entries[1].name, QString(48, 'N')) << "the name field has no terminator";
    EXPECT_EQ(entries[1].hops, 2);
}

TEST(SapProtocolTest, AddressTexts)
{
    struct Case {
        QString text;
        const char* address;  // null: refused
    };
    // Short halves are padded on the left to 8 and 12 digits and letters become capitals, so
    // abcd-c0f0 reads as 0000ABCD-00000000C0F0. An empty half counts as zero. Too many digits are
    // refused even when the extra ones are leading zeros, and there must be exactly one hyphen.
    const std::vector<Case> cases = {
        {"0000ABCD-00007F000002", "0000ABCD-00007F000002"},
        {"abcd-c0f0", "0000ABCD-00000000C0F0"},
        {"1-1", "00000001-000000000001"},
        {"FFFFFFFF-FFFFFFFFFFFF", "FFFFFFFF-FFFFFFFFFFFF"},
        {"123456789-000000000001", nullptr},
        {"00000001-0000000000001", nullptr},
        {"0000000G-000000000001", nullptr},
        {"00000001-00000000000x", nullptr},
        {"-000000000001", "00000000-000000000001"},
        {"00000001-", "00000001-000000000000"},
        {"1-2-3", nullptr},
        {"00000001", nullptr},
        {"0000 001-000000000001", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The text has no place for a socket, so the caller supplies it and expects it back in the
        // address.
        const auto address = parseNetWareAddressText(c.text, kRutilSocket);
        if (c.address == nullptr) {
            EXPECT_FALSE(address.has_value());
            continue;
        }
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(netWareAddressText(*address), c.address);
        EXPECT_EQ(address->socket, kRutilSocket);
    }
}

TEST(SapProtocolTest, BinderyNames)
{
    const QStringList prefixes = {"KVR", "ZEP", "ABCD", "Q"};
    struct Case {
        QString name;
        const char* serial;  // null: skipped
    };
    // The first three characters decide, and case matters: ABC77 matches the prefix ABCD and
    // yields 77, whereas Q12 does not match the shorter prefix Q. The bare prefix KVR yields an
    // empty serial number, which is not the same as being skipped.
    const std::vector<Case> cases = {
        {"KVR123456", "123456"}, {"ZEP42", "42"}, {"ABC77", "77"},  {"KVR", ""},   {"kvr123456", nullptr},
        {"KV", nullptr},         {"Q", nullptr},  {"Q12", nullptr}, {"", nullptr}, {"XYZ1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto serial = binderySerialNumber(c.name, prefixes);
        if (c.serial == nullptr) {
            EXPECT_FALSE(serial.has_value());
        } else {
            ASSERT_TRUE(serial.has_value());
            EXPECT_EQ(*serial, c.serial);
        }
    }
}

}  // namespace
}  // namespace vexmon
