/*
 * Keeps working copies of a filter's community names, devices and definition flags, which the
 * pages change in memory and applyTo writes back into the settings. The filter kind goes through
 * filterMembers to pick the member of the settings, device or definition to use, so the same code
 * serves the log, view and report filters. leaveProblem has to be asked before
 * DeviceFilterEdit::applyTo, which writes whatever the copy holds without checking it. Both
 * applyTo methods mark the settings as modified even when the values come out the same.
 */
#include "filters/filter_edits.h"

#include <algorithm>

#include "base/string_table.h"
#include "definitions/port_set.h"
#include "definitions/trapdef.h"

namespace vexmon {
namespace {

// The constructors sort by this order and add searches by it; the binary search there finds the
// right place only if both use the same one.
bool lessWithoutCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

}  // namespace

CommunityListEdit::CommunityListEdit(QStringList names) : m_names(std::move(names))
{
    std::stable_sort(m_names.begin(), m_names.end(), lessWithoutCase);
}

bool CommunityListEdit::add(const QString& name)
{
    // Equality respects case while the order ignores it, so "public" and "Public" can both be
    // listed, side by side.
    if (m_names.contains(name, Qt::CaseSensitive)) return false;
    // The upper bound puts a new name behind those equal to it but for case, and the list stays
    // sorted without another sort.
    const auto place = std::upper_bound(m_names.begin(), m_names.end(), name, lessWithoutCase);
    m_names.insert(place, name);
    return true;
}

int CommunityListEdit::remove(int index)
{
    if (index < 0 || index >= m_names.size()) return -1;
    m_names.removeAt(index);
    // With three names, removing index 2 leaves two and gives min(2, 1) = 1; removing index 0
    // gives 0; removing the only name gives min(0, -1) = -1.
    return std::min(index, static_cast<int>(m_names.size()) - 1);
}

DeviceFilterEdit::DeviceFilterEdit(const CConfig& config, FilterKind kind)
    : m_kind(kind), m_method(selectionMethodOf(config, kind)), m_communities(communityNamesOf(config, kind).names)
{
    for (const CDevice& device : config.Devices) m_devices.push_back(device);
}

QString DeviceFilterEdit::deviceText(const CDevice& device)
{
    return device.Address + QStringLiteral(" ( ") + device.Name + QStringLiteral(" )");
}

PortSet& DeviceFilterEdit::portsOf(CDevice& device) const
{
    return device.*filterMembers(m_kind).ports;
}

PortSet DeviceFilterEdit::portsOf(const CDevice& device) const
{
    return device.*filterMembers(m_kind).ports;
}

std::vector<int> DeviceFilterEdit::selectedPorts(int index) const
{
    const CDevice& d = device(index);
    return portsIn(portsOf(d), d.PortCount);
}

std::vector<int> DeviceFilterEdit::availablePorts(int index) const
{
    const CDevice& d = device(index);
    // The complement also turns on bits beyond the device's own ports, so the port count goes
    // along with it.
    return portsIn(~portsOf(d), d.PortCount);
}

bool DeviceFilterEdit::anySelected() const
{
    for (int i = 0; i < deviceCount(); ++i) {
        if (!selectedPorts(i).empty()) return true;
    }
    return false;
}

bool DeviceFilterEdit::anyAvailable() const
{
    for (int i = 0; i < deviceCount(); ++i) {
        if (!availablePorts(i).empty()) return true;
    }
    return false;
}

// Without a port the whole device changes, otherwise a single port; a port above the device's
// count is ignored. An index outside the list throws from at().
void DeviceFilterEdit::setSelected(int index, std::optional<int> port, bool selected)
{
    CDevice& d = m_devices.at(static_cast<std::size_t>(index));
    PortSet& ports = portsOf(d);
    const PortSet mask = portMask(d.PortCount);
    if (!port) {
        // Bits outside the mask survive. With ports 9 and mask 7, selecting gives 15 and
        // unselecting gives 8.
        ports = selected ? (ports | mask) : (ports & ~mask);
    } else if (*port <= d.PortCount) {
        ports = withPort(ports, *port, selected);
    }
}

void DeviceFilterEdit::setAllSelected(bool selected)
{
    for (int i = 0; i < deviceCount(); ++i) setSelected(i, std::nullopt, selected);
}

bool DeviceFilterEdit::containsAddress(const QString& address) const
{
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [&address](const CDevice& d) { return d.Address == address; });
}

void DeviceFilterEdit::mergeServer(const QString& name, const QString& address, int portCount)
{
    const auto found =
        std::find_if(m_devices.begin(), m_devices.end(), [&address](const CDevice& d) { return d.Address == address; });
    if (found != m_devices.end()) {
        found->Name = name;
        found->PortCount = portCount;
        return;
    }
    m_devices.emplace_back(name, address, 0, 0, 0, portCount);
    // Forgets an earlier removal of this address, now that the device is back on the list.
    m_removed.removeAll(address);
}

// The index must be one of the list's, as it is used unchecked. The address is noted before the
// erase, which invalidates the iterator.
void DeviceFilterEdit::removeDevice(int index)
{
    const auto at = m_devices.begin() + index;
    m_removed.push_back(at->Address);
    m_devices.erase(at);
}

int DeviceFilterEdit::leaveProblem() const
{
    // Just the criterion of the chosen method is checked: an empty name list does not matter while
    // devices are selected by address, and NoFiltering passes with nothing chosen at all.
    if (m_method == SelectionMethod::CommunityNames && m_communities.names().isEmpty()) return kStrNoCommunityNames;
    if (m_method == SelectionMethod::DeviceAddress && !anySelected()) return kStrNoSelectedDevices;
    return 0;
}

void DeviceFilterEdit::applyTo(CConfig& config) const
{
    config.Modified = true;
    config.*filterMembers(m_kind).selectionMethod = static_cast<int>(m_method);
    (config.*filterMembers(m_kind).communities).names = m_communities.names();

    std::vector<CDevice> merged;
    for (const CDevice& live : config.Devices) {
        // A live device goes only if its address was removed here and no device still on the page
        // has it.
        if (m_removed.contains(live.Address) && !containsAddress(live.Address)) continue;
        merged.push_back(live);
    }
    for (const CDevice& edited : m_devices) {
        const auto found = std::find_if(merged.begin(), merged.end(),
                                        [&edited](const CDevice& d) { return d.Address == edited.Address; });
        if (found == merged.end()) {
            merged.push_back(edited);
            continue;
        }
        // The ports of the other two filters stay as the settings have them now, so this page does
        // not overwrite them with the values it copied when it opened.
        found->Name = edited.Name;
        found->PortCount = edited.PortCount;
        portsOf(*found) = portsOf(edited);
    }
    // The merged list holds copies and is complete before the settings' list is cleared. Surviving
    // devices keep their order and new ones follow.
    config.Devices.DeleteAll();
    for (CDevice& device : merged) config.Devices.Add(std::move(device));
}

// The definitions are kept by reference and must outlive this object. m_flags runs parallel to
// them: flag i belongs to definition i.
EventFilterEdit::EventFilterEdit(const CTrapDefArray& definitions, FilterKind kind)
    : m_definitions(definitions), m_kind(kind)
{
    for (int i = 0; i < definitions.size(); ++i) {
        const CTrapDef& definition = definitions.at(i);
        // The spelling met first becomes the category's text; later ones differing in case fall
        // under it.
        if (!m_categories.contains(definition.category, Qt::CaseInsensitive)) {
            m_categories.push_back(definition.category);
        }
        m_flags.push_back(definition.*filterMembers(kind).flag);
    }
    std::stable_sort(m_categories.begin(), m_categories.end(), lessWithoutCase);
}

int EventFilterEdit::initialCategory(int stored) const
{
    if (stored >= 0 && stored < m_categories.size()) return stored;
    // With four categories a stored 7 gives 1; with a single category a stored 7 gives -1, though
    // a stored 0 is still accepted.
    return m_categories.size() > 1 ? 1 : -1;
}

std::vector<int> EventFilterEdit::definitionsIn(int category) const
{
    std::vector<int> listed;
    if (category < 0 || category >= m_categories.size()) return listed;
    const QString& text = m_categories[category];
    for (int i = 0; i < m_definitions.size(); ++i) {
        if (QString::compare(m_definitions.at(i).category, text, Qt::CaseInsensitive) == 0) listed.push_back(i);
    }
    return listed;
}

bool EventFilterEdit::setSelected(int definition, bool selected)
{
    qint32& flag = m_flags.at(static_cast<std::size_t>(definition));
    // A nonzero flag other than 1 counts as selected already and keeps its value.
    if ((flag != 0) == selected) return false;
    flag = selected ? 1 : 0;
    return true;
}

bool EventFilterEdit::selectInCategory(int category, bool selected, std::optional<int> severity)
{
    bool changed = false;
    for (const int i : definitionsIn(category)) {
        if (severity && m_definitions.at(i).severity != *severity) continue;
        // setSelected stands before the "||" because the other order would skip the remaining
        // definitions after the first change.
        changed = setSelected(i, selected) || changed;
    }
    return changed;
}

void EventFilterEdit::applyTo(CConfig& config, int category) const
{
    config.Modified = true;
    if (category >= 0) config.CategorySelection = category;
    // Flags go back by position, so the definitions must be in the order they had at construction.
    // The double bound covers lists of different length.
    for (int i = 0; i < config.TrapDefs.size() && i < static_cast<int>(m_flags.size()); ++i) {
        config.TrapDefs.at(i).*filterMembers(m_kind).flag = m_flags[static_cast<std::size_t>(i)];
    }
}

bool startPastEnd(const CConfig::TimeWindow& window)
{
    // Equal times pass. A nonzero FirstEvent or LastEvent makes the check pass whatever the times
    // are.
    return window.FirstEvent == 0 && window.LastEvent == 0 && window.StartTime > window.EndTime;
}

CConfig::TimeWindow& timeWindowOf(CConfig& config, FilterKind kind)
{
    return kind == FilterKind::View ? config.View : config.Report;
}

}  // namespace vexmon
