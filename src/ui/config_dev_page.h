// The device and community page of a filter: the selection method, the filter's
// trap community names, and the ports of each known device that the filter
// selects (two trees, available and selected). It also keeps the device list
// itself: Remove Device here, and through the discovery seam Refresh List and
// Add/Update Device. Nothing reaches the settings before the page is applied,
// and applying merges into the live device list by address.
//
//   CConfigDevPage page(config, FilterKind::View, loadString(kStrViewFilterDevices));
//   page.setDeviceSources({refreshFromNetwork, findOrQuery});   // once discovery exists
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "filters/filter_edits.h"
#include "ui/property_sheet.h"

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexmon {

// A print server that discovery found or that answered at its address.
struct FoundServer {
    QString name;
    QString address;
    int portCount = 0;
};

// Where the page gets print servers from. A source that is not set leaves its
// button off: the discovery list managers plug in here.
struct DeviceSources {
    // Refresh List: every server found by the discovery the preferences choose.
    std::function<std::vector<FoundServer>()> refresh;
    // Add/Update Device: the server at an address (the IP text, or the IPX
    // "network-node" form); nothing when it cannot be found (2640).
    std::function<std::optional<std::vector<FoundServer>>(const QString& address)> findOrQuery;
};

class CConfigDevPage final : public CPropertyPage {
    Q_OBJECT
public:
    CConfigDevPage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent = nullptr);

    void setDeviceSources(DeviceSources sources);

    // Refuses to be left with nothing that can pass (2611, 2612).
    bool OnKillActive() override;
    void OnApply() override;

    QRadioButton* methodButton(SelectionMethod method) const;
    QListWidget* communityList() const { return m_names; }
    QTreeWidget* availableTree() const { return m_available; }
    QTreeWidget* selectedTree() const { return m_selected; }
    QPushButton* addNameButton() const { return m_addName; }
    QPushButton* deleteNameButton() const { return m_deleteName; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* addDeviceButton() const { return m_addDevice; }
    QPushButton* removeDeviceButton() const { return m_removeDevice; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* addAllButton() const { return m_addAll; }
    QPushButton* removeAllButton() const { return m_removeAll; }
    const DeviceFilterEdit& edit() const { return m_edit; }

    // The buttons' work, as the buttons run it.
    void addCommunityName(const QString& name);
    void OnDeleteName();
    void OnRemoveDevice();
    void OnAddUpdateDevice();
    void OnRefreshList();

private:
    void move(QTreeWidget& from, bool select);
    void rebuildTrees();
    void updateEnabling();
    void fillNames(int selected);
    void mergeFound(const std::vector<FoundServer>& servers, bool askBeforeUpdating);

    CConfig& m_config;
    DeviceFilterEdit m_edit;
    DeviceSources m_sources;

    QButtonGroup* m_methodGroup = nullptr;
    QGroupBox* m_namesGroup = nullptr;
    QGroupBox* m_devicesGroup = nullptr;
    QListWidget* m_names = nullptr;
    QPushButton* m_addName = nullptr;
    QPushButton* m_deleteName = nullptr;
    QTreeWidget* m_available = nullptr;
    QTreeWidget* m_selected = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_addDevice = nullptr;
    QPushButton* m_removeDevice = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_removeAll = nullptr;
};

}  // namespace vexmon
