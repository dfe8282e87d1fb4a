// What the filter pages edit, kept apart from their widgets: each page works on
// one of these from its construction and writes it into the settings object only
// when it is applied, so that a cancelled sheet changes nothing. Every page takes
// the filter it edits as a parameter; the view sheet, the log sheet and the report
// wizard each build their own.
//
//   DeviceFilterEdit devices(config, FilterKind::Log);
//   devices.setSelected(0, std::nullopt, true);        // every port of the first device
//   if (const int problem = devices.leaveProblem(); problem != 0) ...show it, stay...
//   devices.applyTo(config);
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "config/config.h"
#include "filters/event_filter.h"

namespace vexmon {

// A filter's community names as the page lists them: sorted without regard to
// case, each exact text once.
class CommunityListEdit {
public:
    explicit CommunityListEdit(QStringList names = {});

    // False (message 2630 is the caller's) when exactly this text is listed already.
    bool add(const QString& name);
    // Removes the name at index; returns the index to select then (the same
    // position, the last one when the removed name was last, -1 when none is left).
    int remove(int index);
    int indexOf(const QString& name) const { return static_cast<int>(m_names.indexOf(name)); }
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
};

// The device criterion of one filter: the selection method, the community names
// and a working copy of the device list whose port sets for this filter the
// page's two trees show (selected ports in one, the device's other ports in the
// other).
class DeviceFilterEdit {
public:
    DeviceFilterEdit(const CConfig& config, FilterKind kind);

    FilterKind kind() const { return m_kind; }
    SelectionMethod method() const { return m_method; }
    void setMethod(SelectionMethod method) { m_method = method; }
    CommunityListEdit& communities() { return m_communities; }
    const CommunityListEdit& communities() const { return m_communities; }

    int deviceCount() const { return static_cast<int>(m_devices.size()); }
    const CDevice& device(int index) const { return m_devices.at(static_cast<std::size_t>(index)); }
    // The text of a device's tree items: "address ( name )".
    static QString deviceText(const CDevice& device);

    std::vector<int> selectedPorts(int index) const;
    std::vector<int> availablePorts(int index) const;
    bool anySelected() const;
    bool anyAvailable() const;

    // Moves one port, or with no port every port of the device, between the trees.
    void setSelected(int index, std::optional<int> port, bool selected);
    void setAllSelected(bool selected);

    // A print server found by discovery or by its address: a device with exactly
    // that address gets the name and port count, keeping its port sets; otherwise
    // the server is appended with no port selected in any filter.
    bool containsAddress(const QString& address) const;
    void mergeServer(const QString& name, const QString& address, int portCount);
    // Remove Device: gone from the list (for all three filters) once applied.
    void removeDevice(int index);

    // The message that keeps the page open (2611, 2612), or 0 when it may be left.
    int leaveProblem() const;

    // Stores the method and the community names, and merges the devices into the
    // settings' device list by address: a device changed here is updated (name,
    // port count, this filter's ports), one removed here goes, one added here is
    // appended, and a device that is not this page's (the receiver added it while
    // the page was open) stays as it is.
    void applyTo(CConfig& config) const;

private:
    PortSet& portsOf(CDevice& device) const;
    PortSet portsOf(const CDevice& device) const;

    FilterKind m_kind;
    SelectionMethod m_method;
    CommunityListEdit m_communities;
    std::vector<CDevice> m_devices;
    QStringList m_removed;
};

// The event criterion of one filter: the category list and a working copy of
// every definition's flag for this filter.
class EventFilterEdit {
public:
    EventFilterEdit(const CTrapDefArray& definitions, FilterKind kind);

    // Each category once (compared without regard to case), sorted the same way.
    const QStringList& categories() const { return m_categories; }
    // The category shown first: the stored index when there is such a category,
    // otherwise the second one, or none (-1) when there is only one.
    int initialCategory(int stored) const;
    // The definitions listed under a category, in definition order: their category
    // text equals it without regard to case, so none is out of reach.
    std::vector<int> definitionsIn(int category) const;

    bool isSelected(int definition) const { return m_flags.at(static_cast<std::size_t>(definition)) != 0; }
    // Both return whether anything changed.
    bool setSelected(int definition, bool selected);
    // Ticks (or unticks) the category's definitions, only those of that severity
    // when one is given.
    bool selectInCategory(int category, bool selected, std::optional<int> severity = std::nullopt);

    // Stores the category shown ("CategorySelection") and every flag.
    void applyTo(CConfig& config, int category) const;

private:
    const CTrapDefArray& m_definitions;
    FilterKind m_kind;
    QStringList m_categories;
    std::vector<qint32> m_flags;
};

// The date-time page's check: both bounds in use and the start after the end (2601).
bool startPastEnd(const CConfig::TimeWindow& window);
// The time window a filter kind keeps (the view's or the report's; the log has none).
CConfig::TimeWindow& timeWindowOf(CConfig& config, FilterKind kind);

}  // namespace vexmon
