// The small dialogs of the device page: a trap community name, and a print
// server's address to add or update (an IP address, or an IPX network number and
// node address, by the "Protocol" preference). Each checks its fields on OK and
// stays open, the field focused, on a refusal.
//
//   CIpAddDeviceDlg dialog(this);
//   if (dialog.exec() == QDialog::Accepted) query(dialog.address());   // "10.0.0.7"
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace vexmon {

// "Enter Trap Community Name": the field takes at most 31 characters.
class CCommNameDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLongestName = 31;

    explicit CCommNameDlg(QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* nameField() const { return m_name; }

private:
    QLineEdit* m_name = nullptr;
};

// "Add/Update Device" by IP address: four decimal numbers 0 to 255 (5008 otherwise).
class CIpAddDeviceDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CIpAddDeviceDlg(QWidget* parent = nullptr);
    // The address in its canonical form once the dialog was accepted.
    const QString& address() const { return m_address; }
    QLineEdit* addressField() const { return m_field; }
    void accept() override;

private:
    QLineEdit* m_field = nullptr;
    QString m_address;
};

// "Add/Update Device" over IPX: hexadecimal digits only, padded with zeros.
class CIpxAddDeviceDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CIpxAddDeviceDlg(QWidget* parent = nullptr);
    // Eight and twelve upper-case hexadecimal digits once accepted.
    const QString& network() const { return m_network; }
    const QString& node() const { return m_node; }
    // The device list's form, "NNNNNNNN-HHHHHHHHHHHH".
    QString address() const;
    QLineEdit* networkField() const { return m_networkField; }
    QLineEdit* nodeField() const { return m_nodeField; }
    void accept() override;

private:
    QLineEdit* m_networkField = nullptr;
    QLineEdit* m_nodeField = nullptr;
    QString m_network;
    QString m_node;
};

}  // namespace vexmon
