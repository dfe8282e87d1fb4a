// The typed address texts of the add-device dialogs.
#include <gtest/gtest.h>

#include "base/address_text.h"

namespace vexmon {
namespace {

TEST(AddressTextTest, IpAddresses)
{
    struct AddressCase {
        const char* text;
        const char* canonical;  // null: refused
    };
    // Leading zeros are decimal, not octal: 010 reads as 10. A part has one to three digits, so
    // 0001 is refused although its value would fit, and blanks, signs and hex prefixes are refused
    // rather than skipped.
    constexpr AddressCase kCases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"010.001.000.9", "10.1.0.9"},
        {"", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},
        {"1.2.3.256", nullptr},
        {"256.1.1.1", nullptr},
        {"1.2.3.4 ", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2. 3.4", nullptr},
        {"1.2.3.4a", nullptr},
        {"1.2.3.-4", nullptr},
        {"1.2.3.+4", nullptr},
        {"1..3.4", nullptr},
        {"1.2.3.", nullptr},
        {"0001.2.3.4", nullptr},
        {"1.2.3.4.", nullptr},
        {"0x1.2.3.4", nullptr},
        {"\xd9\xa1.2.3.4", nullptr},  // a digit of another script
    };
    for (const AddressCase& c : kCases) {
        SCOPED_TRACE(c.text);
        // UTF-8 is needed for the last row: read as Latin-1 its two bytes would be two odd
        // characters instead of one foreign digit.
        const auto canonical = canonicalIpAddress(QString::fromUtf8(c.text));
        if (c.canonical == nullptr) {
            // The streamed text is evaluated only when the check fails, that is when there is a
            // value to read.
            EXPECT_FALSE(canonical.has_value()) << canonical->toStdString();
        } else {
            // Stops the test here, since the next line reads the value.
            ASSERT_TRUE(canonical.has_value());
            EXPECT_EQ(*canonical, QString::fromLatin1(c.canonical));
        }
    }
}

TEST(AddressTextTest, IpxFields)
{
    struct HexCase {
        const char* text;
        int digits;
        const char* padded;  // null: refused
    };
    // Accepted digits are put in upper case and filled with zeros on the left, so 3a1 at eight
    // digits gives 000003A1. An empty field counts as zero; nine digits for a field of eight are
    // refused, not cut.
    constexpr HexCase kCases[] = {
        {"3a1", kIpxNetworkDigits, "000003A1"},    {"beef", kIpxNodeDigits, "00000000BEEF"},
        {"", kIpxNetworkDigits, "00000000"},       {"0123456789AB", kIpxNodeDigits, "0123456789AB"},
        {"123456789", kIpxNetworkDigits, nullptr}, {"12g4", kIpxNetworkDigits, nullptr},
        {"12 4", kIpxNetworkDigits, nullptr},      {"-1", kIpxNetworkDigits, nullptr},
    };
    for (const HexCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto padded = paddedHexField(QString::fromLatin1(c.text), c.digits);
        if (c.padded == nullptr) {
            EXPECT_FALSE(padded.has_value());
        } else {
            ASSERT_TRUE(padded.has_value());
            EXPECT_EQ(*padded, QString::fromLatin1(c.padded));
        }
    }
    EXPECT_EQ(ipxDeviceAddress(QStringLiteral("000003A1"), QStringLiteral("00000000BEEF")),
              QStringLiteral("000003A1-00000000BEEF"));
}

}  // namespace
}  // namespace vexmon
