/*
 * Edits a device filter: none, by trap community name, or by device ports split between an
 * available and a selected tree. The handlers change m_edit, refill the widgets from it with
 * fillNames or rebuildTrees, and mark the page modified; both refills end in updateEnabling, which
 * decides what can be clicked. Servers found through the callbacks given to setDeviceSources come
 * in through mergeFound. OnKillActive asks m_edit whether the page may be left, and OnApply passes
 * the edit on to the configuration.
 */
#include "ui/config_dev_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "events/trap_msg.h"
#include "ui/add_device_dlg.h"

namespace vexmon {
namespace {

// The device's index in the DeviceFilterEdit. It is good only for the fill that wrote it, so a
// change to the devices has to be followed by rebuildTrees.
constexpr int kDeviceRole = Qt::UserRole;
constexpr int kPortRole = Qt::UserRole + 1;  // 0 on a device item

QTreeWidget* deviceTree(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    return tree;
}

// Shows one side of the split. A device with ports 1, 2 and 3, of which 2 is selected, appears in
// both trees: with 1 and 3 in the available one and with 2 in the selected one. A device with no
// ports on a side is left out there.
void fillTree(QTreeWidget& tree, const DeviceFilterEdit& edit, bool selected)
{
    tree.clear();
    for (int i = 0; i < edit.deviceCount(); ++i) {
        const std::vector<int> ports = selected ? edit.selectedPorts(i) : edit.availablePorts(i);
        if (ports.empty()) continue;
        auto* device = new QTreeWidgetItem(&tree, {DeviceFilterEdit::deviceText(edit.device(i))});
        device->setData(0, kDeviceRole, i);
        device->setData(0, kPortRole, 0);
        for (const int port : ports) {
            auto* child = new QTreeWidgetItem(device, {QObject::tr("Port %1").arg(port)});
            child->setData(0, kDeviceRole, i);
            child->setData(0, kPortRole, port);
        }
    }
}

// True only for OK. A plain OK box gets the warning icon; any other button set is a question,
// where false means the user declined.
bool warn(int message, unsigned buttons = MB_OK)
{
    return ShowErrorBox(static_cast<unsigned>(message), ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                        buttons | (buttons == MB_OK ? MB_ICONWARNING : MB_ICONQUESTION)) == IDOK;
}

}  // namespace

CConfigDevPage::CConfigDevPage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent)
    : CPropertyPage(title, parent), m_config(config), m_edit(config, kind)
{
    m_methodGroup = new QButtonGroup(this);
    // The enum values serve as button ids, and idClicked hands them back for setMethod. The
    // constructor ticks the current method's button without a null test, so each method the edit
    // can hold needs a row here.
    const std::pair<SelectionMethod, const char*> methods[] = {
        {SelectionMethod::NoFiltering, "No device filter&ing"},
        {SelectionMethod::CommunityNames, "&Trap community names"},
        {SelectionMethod::DeviceAddress, "&Device address"},
    };
    auto* methodRow = new QHBoxLayout;
    for (const auto& [method, text] : methods) {
        auto* button = new QRadioButton(tr(text), this);
        m_methodGroup->addButton(button, static_cast<int>(method));
        methodRow->addWidget(button);
    }
    methodRow->addStretch();

    m_namesGroup = new QGroupBox(tr("Trap community names"), this);
    m_names = new QListWidget(m_namesGroup);
    // A few names in view; the trees below take the room.
    constexpr int kNamesInView = 5;
    // Five text lines plus both frame edges: a font height of 16 and a frame of 1 give 82 pixels.
    m_names->setMaximumHeight(m_names->fontMetrics().height() * kNamesInView + 2 * m_names->frameWidth());
    m_addName = new QPushButton(tr("Add Na&me..."), m_namesGroup);
    m_deleteName = new QPushButton(tr("D&elete Name"), m_namesGroup);
    auto* nameButtons = new QVBoxLayout;
    nameButtons->addWidget(m_addName);
    nameButtons->addWidget(m_deleteName);
    nameButtons->addStretch();
    auto* namesLayout = new QHBoxLayout(m_namesGroup);
    namesLayout->addWidget(m_names, 1);
    namesLayout->addLayout(nameButtons);

    m_devicesGroup = new QGroupBox(tr("Device names"), this);
    m_available = deviceTree(m_devicesGroup);
    m_selected = deviceTree(m_devicesGroup);
    m_refresh = new QPushButton(tr("Re&fresh List"), m_devicesGroup);
    m_addDevice = new QPushButton(tr("Add/&Update Device..."), m_devicesGroup);
    m_removeDevice = new QPushButton(tr("Remove De&vice"), m_devicesGroup);
    m_add = new QPushButton(tr("&Add ->"), m_devicesGroup);
    m_remove = new QPushButton(tr("<- &Remove"), m_devicesGroup);
    m_addAll = new QPushButton(tr("Add A&ll ->"), m_devicesGroup);
    m_removeAll = new QPushButton(tr("<- Rem&ove All"), m_devicesGroup);
    auto* availableLabel = new QLabel(tr("Available Device&s"), m_devicesGroup);
    availableLabel->setBuddy(m_available);
    auto* selectedLabel = new QLabel(tr("Sele&cted Devices"), m_devicesGroup);
    selectedLabel->setBuddy(m_selected);
    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    for (QPushButton* button : {m_add, m_remove, m_addAll, m_removeAll}) moveButtons->addWidget(button);
    moveButtons->addStretch();
    auto* listButtons = new QHBoxLayout;
    for (QPushButton* button : {m_refresh, m_addDevice, m_removeDevice}) listButtons->addWidget(button);
    listButtons->addStretch();
    auto* devicesLayout = new QGridLayout(m_devicesGroup);
    devicesLayout->addWidget(availableLabel, 0, 0);
    devicesLayout->addWidget(selectedLabel, 0, 2);
    devicesLayout->addWidget(m_available, 1, 0);
    devicesLayout->addLayout(moveButtons, 1, 1);
    devicesLayout->addWidget(m_selected, 1, 2);
    devicesLayout->addLayout(listButtons, 2, 0, 1, 3);

    for (QPushButton* button : m_devicesGroup->findChildren<QPushButton*>()) button->setAutoDefault(false);
    for (QPushButton* button : {m_addName, m_deleteName}) button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(methodRow);
    layout->addWidget(m_namesGroup);
    layout->addWidget(m_devicesGroup, 1);

    // The widgets have to exist by now, because both fills run updateEnabling, which reaches into
    // the two groups.
    methodButton(m_edit.method())->setChecked(true);
    fillNames(-1);
    rebuildTrees();

    connect(m_methodGroup, &QButtonGroup::idClicked, this, [this](int method) {
        m_edit.setMethod(selectionMethodFromValue(method));
        SetModified();
        updateEnabling();
    });
    connect(m_names, &QListWidget::currentRowChanged, this, &CConfigDevPage::updateEnabling);
    for (QTreeWidget* tree : {m_available, m_selected}) {
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &CConfigDevPage::updateEnabling);
    }
    connect(m_addName, &QPushButton::clicked, this, [this] {
        CCommNameDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted) addCommunityName(dialog.name());
    });
    connect(m_deleteName, &QPushButton::clicked, this, &CConfigDevPage::OnDeleteName);
    connect(m_add, &QPushButton::clicked, this, [this] { move(*m_available, true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { move(*m_selected, false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] {
        m_edit.setAllSelected(true);
        SetModified();
        rebuildTrees();
    });
    connect(m_removeAll, &QPushButton::clicked, this, [this] {
        m_edit.setAllSelected(false);
        SetModified();
        rebuildTrees();
    });
    connect(m_removeDevice, &QPushButton::clicked, this, &CConfigDevPage::OnRemoveDevice);
    connect(m_refresh, &QPushButton::clicked, this, &CConfigDevPage::OnRefreshList);
    connect(m_addDevice, &QPushButton::clicked, this, &CConfigDevPage::OnAddUpdateDevice);
}

void CConfigDevPage::setDeviceSources(DeviceSources sources)
{
    m_sources = std::move(sources);
    updateEnabling();
}

QRadioButton* CConfigDevPage::methodButton(SelectionMethod method) const
{
    return qobject_cast<QRadioButton*>(m_methodGroup->button(static_cast<int>(method)));
}

// The argument is the row to make current, -1 for none. The closing updateEnabling is needed
// because currentRowChanged is silent when the row stays the same, and is not yet connected on the
// first fill.
void CConfigDevPage::fillNames(int selected)
{
    m_names->clear();
    m_names->addItems(m_edit.communities().names());
    m_names->setCurrentRow(selected);
    updateEnabling();
}

// New items start collapsed and unselected, so the trees are expanded again, and Add and Remove
// stay grey until the user picks something.
void CConfigDevPage::rebuildTrees()
{
    fillTree(*m_available, m_edit, false);
    fillTree(*m_selected, m_edit, true);
    for (QTreeWidget* tree : {m_available, m_selected}) tree->expandAll();
    updateEnabling();
}

// Works everything out afresh from m_edit, the selections and the sources, so the order of earlier
// changes does not matter. Without filtering both groups are off. Remove Device just follows its
// group; OnRemoveDevice itself reports a missing selection.
void CConfigDevPage::updateEnabling()
{
    const SelectionMethod method = m_edit.method();
    const bool names = method == SelectionMethod::CommunityNames;
    const bool devices = method == SelectionMethod::DeviceAddress;
    m_namesGroup->setEnabled(names);
    m_deleteName->setEnabled(names && m_names->currentRow() >= 0);
    m_devicesGroup->setEnabled(devices);
    m_refresh->setEnabled(devices && m_sources.refresh != nullptr);
    m_addDevice->setEnabled(devices && m_sources.findOrQuery != nullptr);
    m_add->setEnabled(devices && !m_available->selectedItems().isEmpty());
    m_remove->setEnabled(devices && !m_selected->selectedItems().isEmpty());
    m_addAll->setEnabled(devices && m_available->topLevelItemCount() > 0);
    m_removeAll->setEnabled(devices && m_selected->topLevelItemCount() > 0);
}

// An empty name is dropped silently. A name that is already listed brings a message and leaves the
// page unmodified; a new one becomes the current row.
void CConfigDevPage::addCommunityName(const QString& name)
{
    if (name.isEmpty()) return;
    if (!m_edit.communities().add(name)) {
        warn(kStrCommunityInList);
        return;
    }
    fillNames(m_edit.communities().indexOf(name));
    SetModified();
}

void CConfigDevPage::OnDeleteName()
{
    const int row = m_names->currentRow();
    if (row < 0) return;
    fillNames(m_edit.communities().remove(row));
    SetModified();
}

// Moves the chosen item to the other tree. A device item carries port 0 and stands for its ports
// listed in this tree: with 1 and 3 available, Add selects both and leaves an already selected 2
// alone.
void CConfigDevPage::move(QTreeWidget& from, bool select)
{
    const QList<QTreeWidgetItem*> chosen = from.selectedItems();
    if (chosen.isEmpty()) return;
    const QTreeWidgetItem& item = *chosen.front();
    const int port = item.data(0, kPortRole).toInt();
    const int device = item.data(0, kDeviceRole).toInt();
    if (port == 0) {
        // Held as a copy, since setSelected changes which ports count as available or selected.
        const std::vector<int> listed = select ? m_edit.availablePorts(device) : m_edit.selectedPorts(device);
        for (const int each : listed) m_edit.setSelected(device, each, select);
    } else {
        m_edit.setSelected(device, port, select);
    }
    SetModified();
    // This deletes the tree items, so the port and device numbers had to be read from the item
    // before.
    rebuildTrees();
}

// The available tree is asked first, so its selection wins when both have one. A port item carries
// its device's index too, so choosing a port removes the whole device.
void CConfigDevPage::OnRemoveDevice()
{
    QList<QTreeWidgetItem*> chosen = m_available->selectedItems();
    if (chosen.isEmpty()) chosen = m_selected->selectedItems();
    if (chosen.isEmpty()) {
        warn(kStrNoDeviceSelected);
        return;
    }
    m_edit.removeDevice(chosen.front()->data(0, kDeviceRole).toInt());
    SetModified();
    rebuildTrees();
}

// Cancel ends the run at that server but keeps what was merged before: of three servers with the
// second declined, the first is in and the third is not tried. The page is marked modified in each
// case, even for an empty list.
void CConfigDevPage::mergeFound(const std::vector<FoundServer>& servers, bool askBeforeUpdating)
{
    for (const FoundServer& server : servers) {
        if (askBeforeUpdating && m_edit.containsAddress(server.address) && !warn(kStrAddressInList, MB_OKCANCEL)) {
            break;
        }
        m_edit.mergeServer(server.name, server.address, server.portCount);
    }
    rebuildTrees();
    m_refresh->setFocus();
    SetModified();
}

void CConfigDevPage::OnRefreshList()
{
    if (m_sources.refresh == nullptr) return;
    mergeFound(m_sources.refresh(), false);
}

void CConfigDevPage::OnAddUpdateDevice()
{
    if (m_sources.findOrQuery == nullptr) return;
    QString address;
    if (m_config.Protocol == kProtocolIpx) {
        CIpxAddDeviceDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return;
        address = dialog.address();
    } else {
        CIpAddDeviceDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return;
        address = dialog.address();
    }
    const auto found = m_sources.findOrQuery(address);
    if (!found) {
        warn(kStrPrintServerNotFound);
        m_refresh->setFocus();
        SetModified();
        return;
    }
    // An address typed here asks before updating a listed device, while Refresh List merges
    // without a question.
    mergeFound(*found, true);
}

// leaveProblem gives 0 or the number of the message to show; anything but 0 refuses to leave the
// page.
bool CConfigDevPage::OnKillActive()
{
    if (const int problem = m_edit.leaveProblem(); problem != 0) {
        warn(problem);
        return false;
    }
    return true;
}

// Until this runs, the page's handlers have changed m_edit and not m_config.
void CConfigDevPage::OnApply()
{
    m_edit.applyTo(m_config);
    SetModified(false);
}

}  // namespace vexmon
