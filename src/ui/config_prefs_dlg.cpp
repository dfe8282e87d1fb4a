/*
 * Shows the preferences and stores them only on OK. The constructor fills the controls from
 * CConfig and the settings store, showProtocol() adapts the two discovery buttons to the protocol,
 * and accept() copies the controls back to both places. The storm limit and the printing of
 * unknown traps live in the settings store, the other values in CConfig. SNMPv3 users are edited
 * in a dialog of their own, which has its own OK and reports through usmUsersChanged.
 */
#include "ui/config_prefs_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "base/settings_store.h"
#include "base/string_table.h"
#include "config/config.h"
#include "config/usm_users.h"
#include "events/trap_msg.h"
#include "monitor/storm_guard.h"
#include "monitor/unknown_traps.h"
#include "ui/help_window.h"
#include "ui/usm_users_dlg.h"

namespace vexmon {
namespace {

// Must equal the number of entries severityList() adds, since it bounds the stored value used as
// an index.
constexpr int kSeverityChoices = 4;
constexpr int kMostStormLimit = 1000000;

// The list index is the stored severity, with 0 for Never, and accept() saves currentIndex()
// unchanged. A stored value outside 0 to 3, such as -1 or 7, shows as Never.
QComboBox* severityList(int value, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->addItems({QObject::tr("Never"), loadString(kStrSeverityUrgent), loadString(kStrSeverityWarning),
                    loadString(kStrSeverityInformational)});
    list->setCurrentIndex(value >= 0 && value < kSeverityChoices ? value : 0);
    return list;
}

// A check box with its note in smaller type under it.
QWidget* noted(QCheckBox* box, const QString& note, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout moves the box from the dialog into the holder, which then owns it; the caller's
    // pointer stays valid.
    layout->addWidget(box);
    auto* label = new QLabel(note, holder);
    // Lines the note up with the check box's text instead of its indicator: a 16 pixel indicator
    // gives an indent of 20.
    label->setIndent(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4);
    layout->addWidget(label);
    return holder;
}

QGroupBox* group(const QString& title, QWidget* content, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

}  // namespace

CConfigPrefsDlg::CConfigPrefsDlg(CConfig& config, NetworkAvailability network, QWidget* parent)
    : QDialog(parent), m_config(config), m_network(network)
{
    setWindowTitle(tr("Preferences"));
    m_sound = severityList(config.SoundSeverity, this);
    m_foreground = severityList(config.ForegroundSeverity, this);
    auto* soundLabel = new QLabel(tr("&Play a sound when the event severity is at least:"), this);
    soundLabel->setBuddy(m_sound);
    auto* foregroundLabel =
        new QLabel(tr("B&ring application to the foreground when the event severity is at least:"), this);
    foregroundLabel->setBuddy(m_foreground);

    m_tray = new QCheckBox(tr("&Minimize to monitor mode"), this);
    m_tray->setChecked(config.SystemTray != 0);
    m_loadLog = new QCheckBox(tr("&Load event log into main list"), this);
    m_loadLog->setChecked(config.LoadEventLog != 0);

    m_ip = new QRadioButton(tr("&IP"), this);
    m_ipx = new QRadioButton(tr("IP&X"), this);
    // Each pair of radio buttons gets its own group, so choosing a protocol never clears the
    // discovery method.
    auto* protocols = new QButtonGroup(this);
    protocols->addButton(m_ip, 0);
    protocols->addButton(m_ipx, 1);
    auto* protocolBox = new QGroupBox(tr("Protocol"), this);
    auto* protocolLayout = new QVBoxLayout(protocolBox);
    protocolLayout->addWidget(m_ip);
    protocolLayout->addWidget(m_ipx);

    // Created without text because the wording depends on the protocol; showProtocol() supplies it
    // before the dialog is shown.
    m_broadcast = new QRadioButton(this);
    m_second = new QRadioButton(this);
    auto* discoveries = new QButtonGroup(this);
    discoveries->addButton(m_broadcast, 0);
    discoveries->addButton(m_second, 1);
    auto* discoveryBox = new QGroupBox(tr("Device Discovery"), this);
    auto* discoveryLayout = new QVBoxLayout(discoveryBox);
    discoveryLayout->addWidget(m_broadcast);
    discoveryLayout->addWidget(m_second);

    const auto store = openSettingsStore();
    m_stormLimit = new QSpinBox(this);
    m_stormLimit->setRange(0, kMostStormLimit);
    // A spin box shows its special text at the minimum, so a limit of 0 reads as Off.
    m_stormLimit->setSpecialValueText(tr("Off"));
    m_stormLimit->setSuffix(tr(" traps per second"));
    // A missing key reads as 0, and a stored number is brought into range: -5 shows as Off,
    // 2000000 as 1000000.
    m_stormLimit->setValue(std::clamp(readInt(*store, QString::fromLatin1(kStormLimitKey), 0), 0, kMostStormLimit));
    auto* stormLabel = new QLabel(tr("&Storm limit, from one sender:"), this);
    stormLabel->setBuddy(m_stormLimit);
    m_printUnknown = new QCheckBox(tr("Print unknown traps &when running headless"), this);
    m_printUnknown->setChecked(readInt(*store, QString::fromLatin1(kPrintUnknownTrapsKey), 0) != 0);
    auto* arrivals = new QWidget(this);
    auto* arrivalsLayout = new QGridLayout(arrivals);
    arrivalsLayout->setContentsMargins(0, 0, 0, 0);
    arrivalsLayout->addWidget(stormLabel, 0, 0);
    arrivalsLayout->addWidget(m_stormLimit, 0, 1);
    arrivalsLayout->addWidget(m_printUnknown, 1, 0, 1, 2);
    m_acceptV2c = new QCheckBox(tr("Accept SNMP&v2c traps and informs"), this);
    m_acceptV2c->setChecked(config.AcceptV2c != 0);
    arrivalsLayout->addWidget(noted(m_acceptV2c, tr("(Informs are acknowledged to their sender)"), this), 2, 0, 1, 2);
    m_usmUsers = new QPushButton(tr("SNMPv&3 Users..."), this);
    arrivalsLayout->addWidget(m_usmUsers, 3, 0, Qt::AlignLeft);
    // A path in m_usmUsersFile takes precedence; otherwise the path is worked out at each click
    // from the settings store. The signal goes out as soon as the users dialog is accepted,
    // whatever then happens to this one.
    connect(m_usmUsers, &QPushButton::clicked, this, [this] {
        const QString path =
            m_usmUsersFile.isEmpty() ? usmUsersFilePath(*openSettingsStore(), std::nullopt) : m_usmUsersFile;
        if (CUsmUsersDlg(path, this).exec() == QDialog::Accepted) emit usmUsersChanged();
    });

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setText(loadString(kStrHelpButton));
    connectHelp(*this, buttons->button(QDialogButtonBox::Help));
    connect(buttons, &QDialogButtonBox::accepted, this, &CConfigPrefsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(soundLabel, 0, 0, 1, 2);
    layout->addWidget(m_sound, 1, 0, 1, 2);
    layout->addWidget(foregroundLabel, 2, 0, 1, 2);
    layout->addWidget(m_foreground, 3, 0, 1, 2);
    layout->addWidget(group(tr("On Exit"), noted(m_tray, tr("(Icon in system tray)"), this), this), 4, 0);
    layout->addWidget(group(tr("At program startup"),
                            noted(m_loadLog, tr("(Large logs may take several minutes to load)"), this), this),
                      4, 1);
    layout->addWidget(protocolBox, 5, 0);
    layout->addWidget(discoveryBox, 5, 1);
    layout->addWidget(group(tr("Arriving Traps"), arrivals, this), 6, 0, 1, 2);
    layout->addWidget(buttons, 7, 0, 1, 2);

    // Stored IPX counts only while the network offers it. Otherwise IP is shown as chosen, and OK
    // then stores 0 as the protocol.
    const bool ipx = config.Protocol == kProtocolIpx && network.ipx;
    m_ip->setEnabled(network.ip);
    m_ipx->setEnabled(network.ipx);
    (ipx ? m_ipx : m_ip)->setChecked(true);
    // Any other stored mode turns discovery off; neither method shows chosen, and
    // OK keeps it off unless the user picks one.
    if (config.DiscoveryMode == 0) m_broadcast->setChecked(true);
    if (config.DiscoveryMode == 1) m_second->setChecked(true);
    // Must follow the two checks above, because it may move the choice. With IPX, mode 1 and no
    // NetWare client, the second method is checked first and then replaced by broadcast; in the
    // other order it would stay checked but disabled.
    showProtocol(ipx);

    // clicked fires only on user action, not on setChecked(), which is why the constructor calls
    // showProtocol() itself.
    connect(m_ip, &QRadioButton::clicked, this, [this] { showProtocol(false); });
    connect(m_ipx, &QRadioButton::clicked, this, [this] { showProtocol(true); });
}

// The second button stands for multicast under IP and for the bindery under IPX, yet both are
// stored as mode 1. Only the bindery needs the NetWare client. Returning to IP enables the button
// again but does not bring back a choice that was moved to broadcast.
void CConfigPrefsDlg::showProtocol(bool ipx)
{
    m_broadcast->setText(ipx ? loadString(kStrSapBroadcast) : loadString(kStrBroadcast));
    m_second->setText(ipx ? loadString(kStrBinderyDiscovery) : loadString(kStrMulticastDiscovery));
    const bool secondUsable = !ipx || m_network.netwareClient;
    m_second->setEnabled(secondUsable);
    // A method that cannot run is not left chosen.
    if (!secondUsable && m_second->isChecked()) m_broadcast->setChecked(true);
}

// Writes every control back whether or not it was changed, and closes the dialog last, so a caller
// that sees Accepted finds the new values in place.
void CConfigPrefsDlg::accept()
{
    m_config.Modified = true;
    m_config.SoundSeverity = m_sound->currentIndex();
    m_config.ForegroundSeverity = m_foreground->currentIndex();
    m_config.SystemTray = m_tray->isChecked() ? 1 : 0;
    m_config.LoadEventLog = m_loadLog->isChecked() ? 1 : 0;
    m_config.Protocol = m_ipx->isChecked() ? kProtocolIpx : 0;
    m_config.AcceptV2c = m_acceptV2c->isChecked() ? 1 : 0;
    // With neither method chosen the stored mode is left as it was, so a mode of 2 stays 2 instead
    // of becoming 0 and turning broadcast on.
    if (m_broadcast->isChecked() || m_second->isChecked()) m_config.DiscoveryMode = m_second->isChecked() ? 1 : 0;
    // These two go straight to the settings store, under the same keys the constructor reads, and
    // do not pass through m_config or its Modified flag.
    const auto store = openSettingsStore();
    store->setValue(QString::fromLatin1(kStormLimitKey), m_stormLimit->value());
    store->setValue(QString::fromLatin1(kPrintUnknownTrapsKey), m_printUnknown->isChecked() ? 1 : 0);
    QDialog::accept();
}

}  // namespace vexmon
