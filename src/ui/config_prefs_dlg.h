// Preferences (command 111): the alert thresholds, monitor mode on exit, loading
// the active log at start-up, the network protocol, the discovery method and
// whether SNMPv2c traps and informs are received. The protocol and discovery
// controls follow what the network offers. Also the storm limit and whether the
// headless monitor prints unknown traps, which are kept in the settings store
// directly.
//
//   CConfigPrefsDlg dialog(config, {ip, ipx, netwareClient}, frame);
//   if (dialog.exec() == QDialog::Accepted) ...tray icon, save, receiver...
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vexmon {

class CConfig;

// What the network environment found at start-up.
struct NetworkAvailability {
    bool ip = true;
    bool ipx = false;
    bool netwareClient = false;
};

class CConfigPrefsDlg final : public QDialog {
    Q_OBJECT
public:
    CConfigPrefsDlg(CConfig& config, NetworkAvailability network, QWidget* parent = nullptr);

    // Stores the eight values and marks the settings modified; writes the storm
    // limit and the unknown-trap printing to the settings store.
    void accept() override;

    QComboBox* soundList() const { return m_sound; }
    QComboBox* foregroundList() const { return m_foreground; }
    QCheckBox* trayBox() const { return m_tray; }
    QCheckBox* loadLogBox() const { return m_loadLog; }
    QRadioButton* ipButton() const { return m_ip; }
    QRadioButton* ipxButton() const { return m_ipx; }
    QRadioButton* broadcastButton() const { return m_broadcast; }
    QRadioButton* secondDiscoveryButton() const { return m_second; }
    QSpinBox* stormLimitBox() const { return m_stormLimit; }
    QCheckBox* printUnknownBox() const { return m_printUnknown; }
    QCheckBox* acceptV2cBox() const { return m_acceptV2c; }
    QPushButton* usmUsersButton() const { return m_usmUsers; }

    // The SNMPv3 users file that "SNMPv3 Users..." edits (the monitor's).
    void setUsmUsersFile(const QString& path) { m_usmUsersFile = path; }

signals:
    // The SNMPv3 users file was written.
    void usmUsersChanged();

private:
    void showProtocol(bool ipx);

    CConfig& m_config;
    NetworkAvailability m_network;
    QComboBox* m_sound = nullptr;
    QComboBox* m_foreground = nullptr;
    QCheckBox* m_tray = nullptr;
    QCheckBox* m_loadLog = nullptr;
    QRadioButton* m_ip = nullptr;
    QRadioButton* m_ipx = nullptr;
    QRadioButton* m_broadcast = nullptr;
    QRadioButton* m_second = nullptr;
    QSpinBox* m_stormLimit = nullptr;
    QCheckBox* m_printUnknown = nullptr;
    QCheckBox* m_acceptV2c = nullptr;
    QPushButton* m_usmUsers = nullptr;
    QString m_usmUsersFile;
};

}  // namespace vexmon
