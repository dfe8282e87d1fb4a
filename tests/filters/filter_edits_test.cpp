// What the filter pages edit: community names, device ports, the merge of the
// device list, the event categories and the time window check.
#include <gtest/gtest.h>

#include <memory>

#include "definitions/trapdef.h"
#include "filters/filter_edits.h"

namespace vexmon {
namespace {

// Tests loop over the kinds to show that an edit made for one filter does not leak into the other
// two.
constexpr FilterKind kKinds[] = {FilterKind::Log, FilterKind::View, FilterKind::Report};

// Returns a pointer to the member that holds the ports of this kind. It is applied to a device
// with .* and so names a field, not a value.
PortSet CDevice::*portsOf(FilterKind kind)
{
    switch (kind) {
    case FilterKind::Log: return &CDevice::LogPorts;
    case FilterKind::View: return &CDevice::DisplayPorts;
    case FilterKind::Report: break;
    }
    return &CDevice::ReportPorts;
}

// Short form for expected lists in the checks below.
QStringList list(std::initializer_list<const char*> texts)
{
    QStringList result;
    for (const char* text : texts) result.push_back(QString::fromLatin1(text));
    return result;
}

// Order and identity follow different rules: sorting ignores case, but only an exact duplicate is
// refused. So "Public" joins "public" and is expected right after it, while the second "public"
// makes add return false.
TEST(CommunityListEditTest, SortedWithoutCaseEachExactTextOnce)
{
    CommunityListEdit names(list({"public", "Beta", "alpha"}));
    EXPECT_EQ(names.names(), list({"alpha", "Beta", "public"}));
    EXPECT_FALSE(names.add(QStringLiteral("public")));
    EXPECT_TRUE(names.add(QStringLiteral("Public"))) << "a name differing in case is another name";
    EXPECT_TRUE(names.add(QStringLiteral("gamma")));
    EXPECT_EQ(names.names(), list({"alpha", "Beta", "gamma", "public", "Public"}));
}

// remove returns the row to select next. Taking row 1 from a, b, c leaves a, c, and c now stands
// at row 1. Taking row 2 leaves nothing in that place, so the new last row, 1, is selected. An
// index outside the list gives -1.
TEST(CommunityListEditTest, RemovingSelectsTheNameNowInItsPlace)
{
    struct RemoveCase {
        const char* name;
        int removed;
        int selected;
    };
    constexpr RemoveCase kCases[] = {
        {"first", 0, 0}, {"middle", 1, 1}, {"last", 2, 1}, {"outside", 5, -1}, {"negative", -1, -1},
    };
    for (const RemoveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CommunityListEdit names(list({"a", "b", "c"}));
        EXPECT_EQ(names.remove(c.removed), c.selected);
    }
    CommunityListEdit one(list({"only"}));
    // With no name left there is no row to select, hence -1 as for a bad index.
    EXPECT_EQ(one.remove(0), -1);
    EXPECT_TRUE(one.names().isEmpty());
}

class DeviceFilterEditTest : public ::testing::Test {
protected:
    // Port n is bit n - 1, so 0x42 is bits 1 and 6, ports 2 and 7. The device at index 0 is "lab"
    // and the one at index 1 is "hall" throughout these tests.
    void SetUp() override
    {
        // Three ports, none selected; eight ports with 2 and 7 selected in every filter.
        m_config.Devices.Add(CDevice(QStringLiteral("lab"), QStringLiteral("10.0.0.1"), 0, 0, 0, 3));
        m_config.Devices.Add(CDevice(QStringLiteral("hall"), QStringLiteral("10.0.0.2"), 0x42, 0x42, 0x42, 8));
    }

    CConfig m_config;
};

TEST_F(DeviceFilterEditTest, MovingOnePortLeavesTheDeviceInBothTrees)
{
    for (const FilterKind kind : kKinds) {
        // The edit is never applied, so each kind starts again from a device with no port
        // selected.
        DeviceFilterEdit edit(m_config, kind);
        edit.setSelected(0, 2, true);
        EXPECT_EQ(edit.selectedPorts(0), (std::vector<int>{2}));
        EXPECT_EQ(edit.availablePorts(0), (std::vector<int>{1, 3}));
        // A port beyond the device's count of 3 is ignored rather than stored.
        edit.setSelected(0, 4, true);
        EXPECT_EQ(edit.selectedPorts(0), (std::vector<int>{2})) << "the device has no port 4";
    }
}

// Every port of the device can be deselected, 7 as well as 1 to 6.
TEST_F(DeviceFilterEditTest, DeselectingAnyPortClearsIt)
{
    DeviceFilterEdit edit(m_config, FilterKind::View);
    EXPECT_EQ(edit.selectedPorts(1), (std::vector<int>{2, 7}));
    // Clearing port 7 removes bit 6: 0x42 without 0x40 leaves 0x2, port 2 alone.
    edit.setSelected(1, 7, false);
    edit.applyTo(m_config);
    EXPECT_EQ(m_config.Devices[1].DisplayPorts, PortSet{0x2});
    EXPECT_EQ(m_config.Devices[1].LogPorts, PortSet{0x42}) << "another filter's ports stay";
}

TEST_F(DeviceFilterEditTest, AllOrNothing)
{
    DeviceFilterEdit edit(m_config, FilterKind::Log);
    // Both hold at once because the questions span the whole list: hall has selected ports, while
    // lab and the rest of hall have free ones.
    EXPECT_TRUE(edit.anySelected());
    EXPECT_TRUE(edit.anyAvailable());
    edit.setAllSelected(true);
    EXPECT_FALSE(edit.anyAvailable());
    EXPECT_EQ(edit.selectedPorts(1).size(), 8u);
    edit.setAllSelected(false);
    EXPECT_FALSE(edit.anySelected());
    EXPECT_EQ(edit.availablePorts(0), (std::vector<int>{1, 2, 3}));
}

// Only the criterion of the chosen method counts. A selected port does not make up for a missing
// community name, nor a name for a missing port. 0 means the page may be left; otherwise the
// result is the string id of the reason.
TEST_F(DeviceFilterEditTest, LeavingThePageNeedsSomethingToPass)
{
    struct LeaveCase {
        const char* name;
        SelectionMethod method;
        bool withName;
        bool withPort;
        int problem;
    };
    constexpr LeaveCase kCases[] = {
        {"no filtering", SelectionMethod::NoFiltering, false, false, 0},
        {"names without a name", SelectionMethod::CommunityNames, false, true, kStrNoCommunityNames},
        {"names with a name", SelectionMethod::CommunityNames, true, false, 0},
        {"devices without a port", SelectionMethod::DeviceAddress, true, false, kStrNoSelectedDevices},
        {"devices with a port", SelectionMethod::DeviceAddress, false, true, 0},
    };
    for (const LeaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DeviceFilterEdit edit(m_config, FilterKind::Report);
        // Hall starts with ports 2 and 7 selected, which would satisfy the device method in the
        // row that expects a problem.
        edit.setAllSelected(false);
        edit.setMethod(c.method);
        if (c.withName) edit.communities().add(QStringLiteral("public"));
        if (c.withPort) edit.setSelected(0, 1, true);
        EXPECT_EQ(edit.leaveProblem(), c.problem);
    }
}

TEST_F(DeviceFilterEditTest, ServersFoundUpdateByAddressAndKeepTheirPorts)
{
    DeviceFilterEdit edit(m_config, FilterKind::Log);
    EXPECT_TRUE(edit.containsAddress(QStringLiteral("10.0.0.2")));
    edit.mergeServer(QStringLiteral("hall 2"), QStringLiteral("10.0.0.2"), 4);
    edit.mergeServer(QStringLiteral("new"), QStringLiteral("10.0.0.9"), 2);
    ASSERT_EQ(edit.deviceCount(), 3);
    EXPECT_EQ(edit.device(1).Name, QStringLiteral("hall 2"));
    // The list of selected ports stops at the device's count. The stored set is not trimmed, which
    // the check after applying shows: it is still 0x42, so bit 6 outlives a count of 4.
    EXPECT_EQ(edit.selectedPorts(1), (std::vector<int>{2})) << "port 7 is beyond the new count";
    EXPECT_EQ(edit.selectedPorts(2), std::vector<int>{});

    edit.applyTo(m_config);
    ASSERT_EQ(m_config.Devices.GetSize(), 3);
    EXPECT_EQ(m_config.Devices[1], CDevice(QStringLiteral("hall 2"), QStringLiteral("10.0.0.2"), 0x42, 0x42, 0x42, 4))
        << "the port sets of every filter are kept";
    EXPECT_EQ(m_config.Devices[2], CDevice(QStringLiteral("new"), QStringLiteral("10.0.0.9"), 0, 0, 0, 2));
}

// The receiver adds a device it did not know while the sheet is open; applying
// the page keeps it, and removes only what the page removed.
TEST_F(DeviceFilterEditTest, ApplyingMergesIntoTheLiveListByAddress)
{
    // The edit works on its own copy of the devices taken here, so later changes to the live list
    // are unknown to it until applyTo.
    DeviceFilterEdit edit(m_config, FilterKind::View);
    edit.removeDevice(0);
    // Removing lab moved hall from index 1 to 0 in the edit only. In the live list hall is still
    // at index 1, so an index must not be carried from one list to the other.
    edit.setSelected(0, 1, true);  // hall, now first in the page's list
    m_config.Devices.Add(
        CDevice(QStringLiteral("arrived"), QStringLiteral("10.0.0.5"), kAllPorts, kAllPorts, kAllPorts, 0));
    m_config.Devices[1].Name = QStringLiteral("renamed meanwhile");

    edit.applyTo(m_config);

    // Three live devices less lab, which the page removed. Matching by index instead of address
    // would hit the wrong entries here.
    ASSERT_EQ(m_config.Devices.GetSize(), 2);
    EXPECT_EQ(m_config.Devices[0].Address, QStringLiteral("10.0.0.2"));
    // Ports 2 and 7 plus the newly selected port 1: 0x42 | 0x1 = 0x43.
    EXPECT_EQ(m_config.Devices[0].DisplayPorts, PortSet{0x43});
    EXPECT_EQ(m_config.Devices[1].Address, QStringLiteral("10.0.0.5"));
    // The device that arrived meanwhile keeps its own port sets, because the page has nothing to
    // say about it.
    EXPECT_EQ(m_config.Devices[1].LogPorts, kAllPorts);
    EXPECT_TRUE(m_config.Modified);
}

// The three filters share one device list and differ only in the port sets of each device, so a
// removal on the log page takes the device from the view and report filters as well.
TEST_F(DeviceFilterEditTest, RemovedDeviceLeavesEveryFilter)
{
    DeviceFilterEdit edit(m_config, FilterKind::Log);
    edit.removeDevice(1);
    edit.applyTo(m_config);
    ASSERT_EQ(m_config.Devices.GetSize(), 1);
    EXPECT_EQ(m_config.Devices[0].Address, QStringLiteral("10.0.0.1"));
}

TEST_F(DeviceFilterEditTest, MethodAndNamesGoToTheirOwnFilter)
{
    for (const FilterKind kind : kKinds) {
        // A new config per kind, so that what an earlier pass applied cannot satisfy or spoil the
        // checks of the next one.
        CConfig config;
        DeviceFilterEdit edit(config, kind);
        edit.setMethod(SelectionMethod::CommunityNames);
        edit.communities().add(QStringLiteral("public"));
        edit.applyTo(config);
        for (const FilterKind other : kKinds) {
            // One comparison covers both directions: the edited kind must have the method, and the
            // other two must not.
            EXPECT_EQ(selectionMethodOf(config, other) == SelectionMethod::CommunityNames, other == kind);
            EXPECT_EQ(communityNamesOf(config, other).names.size(), other == kind ? 1 : 0);
        }
    }
}

// The edit can be thrown away without a trace until applyTo is called. Changes of each sort are
// made, then devices, method and the Modified mark are checked to be as before.
TEST_F(DeviceFilterEditTest, NothingReachesTheSettingsBeforeApplying)
{
    const CDeviceArray before = m_config.Devices;
    DeviceFilterEdit edit(m_config, FilterKind::Log);
    edit.setAllSelected(true);
    edit.removeDevice(0);
    edit.mergeServer(QStringLiteral("x"), QStringLiteral("10.9.9.9"), 1);
    edit.setMethod(SelectionMethod::DeviceAddress);
    ASSERT_EQ(m_config.Devices.GetSize(), before.GetSize());
    for (int i = 0; i < before.GetSize(); ++i) EXPECT_EQ(m_config.Devices[i], before[i]);
    EXPECT_EQ(m_config.LogSelectionMethod, 0);
    EXPECT_FALSE(m_config.Modified);
    for (const FilterKind kind : kKinds) EXPECT_EQ(m_config.Devices[1].*portsOf(kind), PortSet{0x42});
}

class EventFilterEditTest : public ::testing::Test {
protected:
    // Definitions are numbered in the order they are added, and the tests use that index. The flag
    // goes to the three filters alike, so a later difference between them comes from the edit. The
    // array takes over ownership of the definition.
    void add(const char* name, const char* category, int severity, qint32 flag = 1)
    {
        auto definition = std::make_unique<CTrapDef>();
        definition->name = QString::fromLatin1(name);
        definition->category = QString::fromLatin1(category);
        definition->severity = severity;
        definition->logFlag = flag;
        definition->displayFlag = flag;
        definition->reportFlag = flag;
        m_config.TrapDefs.append(std::move(definition));
    }

    CConfig m_config;
};

TEST_F(EventFilterEditTest, CategoriesOnceEachSortedWithoutCase)
{
    add("Paper Out", "printer", SeverityWarning);
    add("Cold Start", "System", SeverityInformational);
    add("Jam", "Printer", SeverityUrgent);
    add("Link Down", "network", SeverityUrgent);
    EventFilterEdit edit(m_config.TrapDefs, FilterKind::View);
    // "printer" and "Printer" become one category under the spelling met first. Sorted without
    // case, it stands at index 1, between network and System.
    EXPECT_EQ(edit.categories(), list({"network", "printer", "System"}));
    EXPECT_EQ(edit.definitionsIn(1), (std::vector<int>{0, 2})) << "a category differing in case is listed with it";
    // Index 3 is one past the last category and gives an empty list, not a failure.
    EXPECT_EQ(edit.definitionsIn(3), std::vector<int>{});
}

// A stored index is used if it is in range; otherwise the second category, index 1, is shown, and
// -1 if there is no second one. So 99 with three categories gives 1, while 1 with a single
// category gives -1.
TEST_F(EventFilterEditTest, FirstCategoryShown)
{
    struct CategoryCase {
        const char* name;
        int categories;
        int stored;
        int shown;
    };
    constexpr CategoryCase kCases[] = {
        {"stored index", 3, 2, 2},         {"first", 3, 0, 0},        {"beyond the last", 3, 3, 1},
        {"far beyond", 3, 99, 1},          {"negative", 3, -1, 1},    {"one category, beyond", 1, 1, -1},
        {"one category, itself", 1, 0, 0}, {"no category", 0, 0, -1},
    };
    const char* const kNames[] = {"a", "b", "c"};
    for (const CategoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The fixture's config lasts for the whole loop, so the definitions of the row before have
        // to go first.
        m_config.TrapDefs.clear();
        for (int i = 0; i < c.categories; ++i) add("event", kNames[i], SeverityUrgent);
        EXPECT_EQ(EventFilterEdit(m_config.TrapDefs, FilterKind::Log).initialCategory(c.stored), c.shown);
    }
}

TEST_F(EventFilterEditTest, ButtonsActOnTheCategoryShownOnly)
{
    add("Jam", "Printer", SeverityUrgent, 0);
    add("Paper Low", "Printer", SeverityInformational, 0);
    add("Paper Out", "Printer", SeverityWarning, 1);
    add("Link Down", "Network", SeverityUrgent, 0);
    EventFilterEdit edit(m_config.TrapDefs, FilterKind::Log);
    // Sorted, Network is 0 and Printer is 1, although Printer was added first.
    const int printer = 1;

    // The result tells whether any tick changed. Of the Printer definitions only Jam is urgent;
    // Link Down is urgent too but belongs to Network.
    EXPECT_TRUE(edit.selectInCategory(printer, true, SeverityUrgent));
    EXPECT_TRUE(edit.isSelected(0));
    EXPECT_FALSE(edit.isSelected(1));
    EXPECT_FALSE(edit.isSelected(3)) << "another category";
    EXPECT_FALSE(edit.selectInCategory(printer, true, SeverityDebug)) << "no such definition: no change";
    // Paper Out is the only warning and is already ticked, so nothing changes, and Jam keeps its
    // tick from the step before.
    EXPECT_FALSE(edit.selectInCategory(printer, true, SeverityWarning)) << "a severity button never unticks";
    // Without a severity the call covers the whole category: it clears Jam and Paper Out, the next
    // call ticks the three Printer definitions, and repeating that changes nothing.
    EXPECT_TRUE(edit.selectInCategory(printer, false));
    EXPECT_FALSE(edit.isSelected(2));
    EXPECT_TRUE(edit.selectInCategory(printer, true));
    EXPECT_FALSE(edit.selectInCategory(printer, true));
}

TEST_F(EventFilterEditTest, ApplyingStoresTheTicksOfEveryCategoryForItsFilterOnly)
{
    add("Jam", "Printer", SeverityUrgent, 0);
    add("Link Down", "Network", SeverityUrgent, 0);
    EventFilterEdit edit(m_config.TrapDefs, FilterKind::Report);
    EXPECT_TRUE(edit.setSelected(0, true));
    EXPECT_TRUE(edit.setSelected(1, true));
    // Ticking what is already ticked reports no change.
    EXPECT_FALSE(edit.setSelected(1, true));
    EXPECT_EQ(m_config.TrapDefs.at(0).reportFlag, 0) << "not before applying";

    // The second argument is the category on show, stored as CategorySelection. It does not limit
    // what is written: the ticks of both categories reach the report flags.
    edit.applyTo(m_config, 1);

    EXPECT_EQ(m_config.CategorySelection, 1);
    EXPECT_EQ(m_config.TrapDefs.at(0).reportFlag, 1);
    EXPECT_EQ(m_config.TrapDefs.at(1).reportFlag, 1);
    EXPECT_EQ(m_config.TrapDefs.at(0).logFlag, 0);
    EXPECT_EQ(m_config.TrapDefs.at(1).displayFlag, 0);
    EXPECT_TRUE(m_config.Modified);
}

// A window is refused only when both bounds are in use and the start is strictly later than the
// end. Equal times are allowed, and a bound switched off makes its time irrelevant, so 9:00 to
// 8:00 is accepted once either flag is 1.
TEST(TimeWindowTest, StartPastEnd)
{
    const QDateTime early(QDate(2024, 1, 1), QTime(8, 0));
    const QDateTime late(QDate(2024, 1, 1), QTime(9, 0));
    struct WindowCase {
        const char* name;
        CConfig::TimeWindow window;
        bool refused;
    };
    const WindowCase kCases[] = {
        {"start after end", {0, 0, late, early}, true},    {"start equals end", {0, 0, late, late}, false},
        {"start before end", {0, 0, early, late}, false},  {"from the first event", {1, 0, late, early}, false},
        {"to the last event", {0, 1, late, early}, false},
    };
    for (const WindowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startPastEnd(c.window), c.refused);
    }
}

}  // namespace
}  // namespace vexmon
