// "SNMPv3 Users": edits the SNMPv3 users file. A passphrase is entered, never
// shown back: its field stays empty, and an empty field keeps the stored one.
// OK writes the whole file, readable by its owner only.
//
//   CUsmUsersDlg dialog(usmUsersFilePath(*store, override), this);
//   if (dialog.exec() == QDialog::Accepted) monitor.reloadUsmUsers();
#pragma once

#include <QDialog>
#include <QList>

#include "config/usm_users.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vexmon {

class CUsmUsersDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CUsmUsersDlg(const QString& path, QWidget* parent = nullptr);

    // Writes the file; a failure is shown and the dialog stays open.
    void accept() override;

    const QList<UsmUserEntry>& entries() const { return m_entries; }
    QListWidget* userList() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* engineIdEdit() const { return m_engineId; }
    QComboBox* authList() const { return m_auth; }
    QLineEdit* authPassphraseEdit() const { return m_authPassphrase; }
    QComboBox* privList() const { return m_priv; }
    QLineEdit* privPassphraseEdit() const { return m_privPassphrase; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

private:
    void showEntry(int row);
    // The fields into the entry shown; a passphrase only when one was typed.
    void keepEntry();
    void addEntry();
    void removeEntry();

    QString m_path;
    QList<UsmUserEntry> m_entries;
    int m_shown = -1;
    QLabel* m_status = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_engineId = nullptr;
    QComboBox* m_auth = nullptr;
    QLineEdit* m_authPassphrase = nullptr;
    QComboBox* m_priv = nullptr;
    QLineEdit* m_privPassphrase = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace vexmon
