// Port sets: the ports a device has, up to the width of the set.
#include <gtest/gtest.h>

#include "definitions/port_set.h"

namespace vexmon {
namespace {

TEST(PortSetTest, MaskCoversPortsOneToTheCountUpTo32)
{
    struct MaskCase {
        int portCount;
        PortSet mask;
    };
    constexpr MaskCase kCases[] = {
        {-1, 0}, {0, 0}, {1, 0x1}, {3, 0x7}, {6, 0x3F}, {7, 0x7F}, {31, 0x7FFFFFFF}, {32, kAllPorts}, {40, kAllPorts},
    };
    for (const MaskCase& c : kCases) {
        SCOPED_TRACE(c.portCount);
        EXPECT_EQ(portMask(c.portCount), c.mask);
    }
}

TEST(PortSetTest, SwitchingOnePort)
{
    struct PortCase {
        PortSet set;
        int port;
        bool on;
        PortSet result;
    };
    constexpr PortCase kCases[] = {
        {0x0, 1, true, 0x1},
        {0x7, 2, false, 0x5},
        {0x80, 8, false, 0x0},
        {0x0, 32, true, 0x80000000u},
        {kAllPorts, 32, false, 0x7FFFFFFF},
        {0x5, 0, true, 0x5},
        {0x5, 33, true, 0x5},
        {0x5, -3, false, 0x5},
    };
    for (const PortCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "port " << c.port << (c.on ? " on" : " off"));
        EXPECT_EQ(withPort(c.set, c.port, c.on), c.result);
    }
}

TEST(PortSetTest, PortsHeldAreThoseOfTheDevice)
{
    EXPECT_EQ(portsIn(0x2D, 6), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(portsIn(0x2D, 3), (std::vector<int>{1, 3})) << "port 4 and 6 are beyond the count";
    EXPECT_EQ(portsIn(kAllPorts, 0), std::vector<int>{});
    EXPECT_EQ(portsIn(0x80000001u, 32), (std::vector<int>{1, 32}));
    EXPECT_EQ(portsIn(kAllPorts, 100).size(), 32u);
}

}  // namespace
}  // namespace vexmon
