/*
 * Edits a list of SNMPv3 users in memory and writes the whole list back on OK. The constructor
 * reads the file into m_entries, and the list widget holds one item per entry at the same index.
 * m_shown is the entry whose values are in the fields: showEntry fills the fields from it and
 * keepEntry takes them back, so keepEntry has to run before another row is shown or the file is
 * written. Cancel closes the dialog without writing.
 */
#include "ui/usm_users_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/string_table.h"
#include "ui/help_window.h"

namespace vexmon {
namespace {

// Tells that a secret exists without putting it, or its length, in the field.
QString stored(bool present)
{
    return present ? CUsmUsersDlg::tr("(stored; type to replace)") : QString();
}

// The combo's index of a protocol name of the file (0, none, when unknown).
int protocolIndex(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Case and surrounding spaces in the file's name do not matter. The position found also
        // serves as the combo index, as the combos are filled from the same lists.
        if (names[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace

CUsmUsersDlg::CUsmUsersDlg(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(tr("SNMPv3 Users"));
    const UsmUsersRead read = readUsmUsersFile(path);
    // A working copy: the edits below reach the file only through accept.
    m_entries = read.entries;
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    QString status = tr("File: %1").arg(path);
    // These three results add the warning to the status; with the others only the path is shown.
    if (read.status == UsmFileStatus::Unsafe || read.status == UsmFileStatus::NotRegular ||
        read.status == UsmFileStatus::Unreadable) {
        status += u'\n' + tr("The file could not be taken (not a regular file, or open to others); OK writes it anew, "
                             "readable by you only.");
    }
    m_status->setText(status);

    m_list = new QListWidget(this);
    for (const UsmUserEntry& entry : m_entries) m_list->addItem(entry.section);
    m_add = new QPushButton(tr("&Add"), this);
    m_remove = new QPushButton(tr("&Remove"), this);
    m_name = new QLineEdit(this);
    m_engineId = new QLineEdit(this);
    m_engineId->setPlaceholderText(tr("empty: any engine"));
    m_auth = new QComboBox(this);
    m_auth->addItems(usmAuthProtocolNames());
    // Only the visible text of the first item changes. Indexes still match the name list, which
    // keepEntry reads instead of the combo's text.
    m_auth->setItemText(0, tr("None"));
    m_authPassphrase = new QLineEdit(this);
    m_authPassphrase->setEchoMode(QLineEdit::Password);
    m_priv = new QComboBox(this);
    m_priv->addItems(usmPrivProtocolNames());
    m_priv->setItemText(0, tr("None"));
    m_privPassphrase = new QLineEdit(this);
    m_privPassphrase->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
    m_list->setMaximumWidth(fontMetrics().averageCharWidth() * 24);
    form->addRow(tr("&User name:"), m_name);
    form->addRow(tr("&Engine ID (hex):"), m_engineId);
    form->addRow(tr("Au&thentication:"), m_auth);
    form->addRow(tr("Authentication &passphrase:"), m_authPassphrase);
    form->addRow(tr("Pri&vacy:"), m_priv);
    form->addRow(tr("Privacy pa&ssphrase:"), m_privPassphrase);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_remove);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list);
    left->addLayout(listButtons);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(form, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connectHelp(*this, buttons->addButton(loadString(kStrHelpButton), QDialogButtonBox::HelpRole));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(middle);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CUsmUsersDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &CUsmUsersDlg::addEntry);
    // textEdited reports typing but not setText, so filling the field in showEntry does not come
    // back here.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = m_list->item(m_shown)) item->setText(text.trimmed());
    });
    connect(m_remove, &QPushButton::clicked, this, &CUsmUsersDlg::removeEntry);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // m_shown still names the old row at this point, so the fields go back to the entry they
        // came from. Showing the new row first would lose the edits.
        keepEntry();
        showEntry(row);
    });
    m_list->setCurrentRow(m_entries.isEmpty() ? -1 : 0);
    // An empty list has no row change to report, so this call is what blanks and disables the
    // fields.
    showEntry(m_list->currentRow());
}

void CUsmUsersDlg::showEntry(int row)
{
    m_shown = row;
    // Row -1, or one past the entries, shows a blank entry with the fields and Remove disabled.
    const bool valid = row >= 0 && row < m_entries.size();
    for (QWidget* field : std::initializer_list<QWidget*>{m_name, m_engineId, m_auth, m_authPassphrase, m_priv,
                                                          m_privPassphrase, m_remove}) {
        field->setEnabled(valid);
    }
    const UsmUserEntry entry = valid ? m_entries[row] : UsmUserEntry{};
    m_name->setText(entry.section);
    m_engineId->setText(entry.engineId);
    m_auth->setCurrentIndex(protocolIndex(usmAuthProtocolNames(), entry.authProtocol));
    m_priv->setCurrentIndex(protocolIndex(usmPrivProtocolNames(), entry.privProtocol));
    // The passphrase boxes hold only what is typed now. Stored secrets never enter them; the
    // placeholder below says whether a passphrase or a key exists.
    m_authPassphrase->clear();
    m_privPassphrase->clear();
    m_authPassphrase->setPlaceholderText(stored(!entry.authPassphrase.isEmpty() || !entry.authKey.isEmpty()));
    m_privPassphrase->setPlaceholderText(stored(!entry.privPassphrase.isEmpty() || !entry.privKey.isEmpty()));
}

void CUsmUsersDlg::keepEntry()
{
    // Makes the call harmless when no entry is shown, as after a removal or with an empty list.
    if (m_shown < 0 || m_shown >= m_entries.size()) return;
    UsmUserEntry& entry = m_entries[m_shown];
    entry.section = m_name->text().trimmed();
    entry.engineId = m_engineId->text().trimmed();
    // value() gives an empty name if the combo has no current item, where plain indexing would be
    // out of range.
    entry.authProtocol = usmAuthProtocolNames().value(m_auth->currentIndex());
    entry.privProtocol = usmPrivProtocolNames().value(m_priv->currentIndex());
    // A passphrase typed replaces what was stored, a key included.
    if (!m_authPassphrase->text().isEmpty()) {
        entry.authPassphrase = m_authPassphrase->text();
        entry.authKey.clear();
    }
    // An empty box means "unchanged": the stored passphrase and key both stay.
    if (!m_privPassphrase->text().isEmpty()) {
        entry.privPassphrase = m_privPassphrase->text();
        entry.privKey.clear();
    }
    // Brings the list in line with the trimmed name just stored.
    if (QListWidgetItem* item = m_list->item(m_shown)) item->setText(entry.section);
}

void CUsmUsersDlg::addEntry()
{
    keepEntry();
    // Entry and list item both have to exist before the row is selected, since the selection runs
    // showEntry. With 2 entries the new one gets index 2, which is valid only once the size is 3.
    m_entries.emplace_back().section = tr("new-user");
    m_list->addItem(m_entries.last().section);
    m_list->setCurrentRow(static_cast<int>(m_entries.size() - 1));
    m_name->setFocus();
    // With the provisional name selected, the first key typed replaces it.
    m_name->selectAll();
}

void CUsmUsersDlg::removeEntry()
{
    const int row = m_shown;
    if (row < 0 || row >= m_entries.size()) return;
    // Has to come before the removal. takeItem moves the current row, which calls keepEntry; with
    // the old index still set, removing entry 1 of 0 to 2 would write its fields over the former
    // entry 2, now at index 1.
    m_shown = -1;
    m_entries.removeAt(row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    // The row reported during takeItem can be counted as before the removal, so the fields are
    // filled again from the final one. It is -1 when the last entry went.
    showEntry(m_list->currentRow());
}

void CUsmUsersDlg::accept()
{
    // The entry on display has not been taken back by a row change yet.
    keepEntry();
    if (!writeUsmUsersFile(m_path, m_entries)) {
        QMessageBox::warning(this, windowTitle(), tr("The SNMPv3 users file %1 could not be written.").arg(m_path));
        // After a failed write the dialog stays open with the edits, so the user can try again or
        // cancel.
        return;
    }
    QDialog::accept();
}

}  // namespace vexmon
