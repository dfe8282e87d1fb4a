// The device list: its registry form and the three port tests of the filters.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include "definitions/device_list.h"

namespace vexmon {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QTemporaryDir m_dir;
    QSettings m_store{m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

using Values = std::vector<std::pair<const char*, QVariant>>;

TEST_F(DeviceTest, LoadReadsEntriesUntilAnAddressIsMissing)
{
    struct LoadCase {
        const char* name;
        Values values;
        std::vector<CDevice> expected;
    };
    const LoadCase kCases[] = {
        {"empty section", {}, {}},
        {"gap at entry 2 ends the list",
         {{"DevName1", "one"}, {"DevAddr1", "10.0.0.1"}, {"DevName3", "three"}, {"DevAddr3", "10.0.0.3"}},
         {CDevice("one", "10.0.0.1", 0, 0, 0, 0)}},
        {"missing name loads empty",
         {{"DevAddr1", "00000001-0080A1B2C3D4"},
          {"DevNumPort1", 3},
          {"DevLog1", 1},
          {"DevDisplay1", 2},
          {"DevReport1", 4}},
         {CDevice("", "00000001-0080A1B2C3D4", 1, 2, 4, 3)}},
        {"name without an address ends the list", {{"DevName1", "orphan"}}, {}},
        {"all ports as -1 or as its unsigned form",
         {{"DevAddr1", "10.0.0.1"}, {"DevLog1", -1}, {"DevDisplay1", "4294967295"}, {"DevReport1", 2147483647}},
         {CDevice("", "10.0.0.1", kAllPorts, kAllPorts, 0x7FFFFFFF, 0)}},
        {"values that are not numbers read as 0",
         {{"DevAddr1", "10.0.0.1"},
          {"DevNumPort1", "two"},
          {"DevLog1", "0x5"},
          {"DevDisplay1", "99999999999"},
          {"DevReport1", QStringList{"1", "2"}}},
         {CDevice("", "10.0.0.1", 0, 0, 0, 0)}},
        {"an address stored as END ends the list",
         {{"DevAddr1", "10.0.0.1"}, {"DevAddr2", "END"}, {"DevAddr3", "10.0.0.3"}},
         {CDevice("", "10.0.0.1", 0, 0, 0, 0)}},
    };
    for (const LoadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        m_store.clear();
        for (const auto& [key, value] : c.values) {
            m_store.setValue(QStringLiteral("Devices/") + QString::fromLatin1(key), value);
        }
        CDeviceArray devices;
        devices.Add(CDevice("stale", "1.2.3.4", 0, 0, 0, 0));
        devices.Load(m_store);
        ASSERT_EQ(devices.GetSize(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < devices.GetSize(); ++i) {
            EXPECT_EQ(devices[i], c.expected[static_cast<std::size_t>(i)]) << "entry " << i;
        }
    }
}

TEST_F(DeviceTest, SaveReplacesTheWholeSection)
{
    for (int n = 1; n <= 4; ++n) {
        m_store.setValue(QStringLiteral("Devices/DevAddr%1").arg(n), QStringLiteral("192.168.0.%1").arg(n));
    }
    CDeviceArray devices;
    devices.Add(CDevice("printer-a", "10.1.1.1", 0x1, 0x3, kAllPorts, 1));
    devices.Add(CDevice("", "0000ABCD-00C0FFEE0001", 0, 0, 0, 6));
    devices.Add(CDevice("host.example", "10.1.1.3", kAllPorts, kAllPorts, kAllPorts, 0));
    devices.Save(m_store);

    CDeviceArray again;
    again.Load(m_store);
    ASSERT_EQ(again.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i], devices[i]) << "entry " << i;
    }
    EXPECT_FALSE(m_store.contains(QStringLiteral("Devices/DevAddr4")));
}

// "END" is the end marker of the stored list; writing it would drop every later device.
TEST_F(DeviceTest, SaveKeepsTheDevicesAfterOneNamedEnd)
{
    CDeviceArray devices;
    devices.Add(CDevice("a", "10.0.0.1", 1, 1, 1, 1));
    devices.Add(CDevice("odd", "END", 1, 1, 1, 1));
    devices.Add(CDevice("c", "10.0.0.3", 2, 2, 2, 2));
    devices.Save(m_store);

    CDeviceArray again;
    again.Load(m_store);
    ASSERT_EQ(again.GetSize(), 2);
    EXPECT_EQ(again[0], devices[0]);
    EXPECT_EQ(again[1], devices[2]);
}

TEST_F(DeviceTest, PortTestsUseTheFirstEntryWithTheExactAddress)
{
    CDeviceArray devices;
    devices.Add(CDevice("five", "10.0.0.5", 0x5, 0x40000000, 0, 3));
    devices.Add(CDevice("three", "10.0.0.3", 0x3, 0, kAllPorts, 2));
    devices.Add(CDevice("ipx", "0000ABCD-00C0FFEE00AA", kAllPorts, kAllPorts, kAllPorts, 1));
    devices.Add(CDevice("dup", "10.0.0.5", kAllPorts, kAllPorts, kAllPorts, 3));

    struct PortCase {
        const char* name;
        const char* address;
        PortSet ports;
        int index;
        bool logged;
        bool displayed;
        bool reported;
    };
    constexpr PortCase kCases[] = {
        {"port 3 against log set 0x5", "10.0.0.5", 0x4, 0, true, false, false},
        {"port 3 against log set 0x3", "10.0.0.3", 0x4, 1, false, false, true},
        {"all ports against display bit 30", "10.0.0.5", 0x7FFFFFFF, 0, true, true, false},
        {"all ports against an empty display set", "10.0.0.3", 0x7FFFFFFF, 1, true, false, true},
        {"event without ports", "10.0.0.3", 0, 1, false, false, false},
        {"IPX address in lower case", "0000abcd-00c0ffee00aa", kAllPorts, -1, false, false, false},
        {"IPX address as stored", "0000ABCD-00C0FFEE00AA", 0x1, 2, true, true, true},
        {"unknown address", "10.0.0.9", kAllPorts, -1, false, false, false},
        {"prefix of a stored address", "10.0.0.", kAllPorts, -1, false, false, false},
    };
    for (const PortCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(devices.FindByAddress(address), c.index);
        EXPECT_EQ(devices.IsLogged(address, c.ports), c.logged);
        EXPECT_EQ(devices.IsDisplayed(address, c.ports), c.displayed);
        EXPECT_EQ(devices.IsReported(address, c.ports), c.reported);
    }
}

TEST_F(DeviceTest, EmptyListFindsNothing)
{
    const CDeviceArray devices;
    EXPECT_EQ(devices.FindByAddress(QStringLiteral("10.0.0.1")), -1);
    EXPECT_FALSE(devices.IsLogged(QStringLiteral("10.0.0.1"), kAllPorts));
    EXPECT_FALSE(devices.IsDisplayed(QStringLiteral("10.0.0.1"), kAllPorts));
    EXPECT_FALSE(devices.IsReported(QStringLiteral("10.0.0.1"), kAllPorts));
}

}  // namespace
}  // namespace vexmon
