/*
 * Builds three modal dialogs from shared helpers: one makes length-limited fields, one adds the
 * buttons and sets the minimum width, and one returns the user to a refused field. OK reaches each
 * dialog's accept, where the two address dialogs check and normalize the text before they close.
 * Their stored addresses change only on success, so callers read them after exec returns Accepted.
 */
#include "ui/add_device_dlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/address_text.h"
#include "base/error_box.h"
#include "base/string_table.h"
#include "ui/help_window.h"

namespace vexmon {
namespace {

constexpr int kFieldWidthInDigits = 16;

// Room in a title bar besides the title: the window's icon and buttons.
constexpr int kTitleBarRoom = 140;

// OK and Cancel under the fields; the dialog wide enough that the window
// manager shows its whole title.
void addButtons(QDialog& dialog, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // accept is virtual, so OK runs the override in the address dialogs; CCommNameDlg has none and
    // closes at once.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connectHelp(dialog, nullptr);
    layout.addWidget(buttons);
    // The title is measured in bold, the wider case. It must be set before addButtons is called,
    // or the width covers the title bar room alone.
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    dialog.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(dialog.windowTitle()) + kTitleBarRoom);
}

// The width is the same for every limit: 16 average characters, so 112 pixels where one averages
// 7.
QLineEdit* limitedField(int length, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setMaxLength(length);
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * kFieldWidthInDigits);
    return field;
}

// With the whole text selected, the next key typed replaces the refused value.
void refuse(QLineEdit& field)
{
    field.setFocus();
    field.selectAll();
}

}  // namespace

CCommNameDlg::CCommNameDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Enter Trap Community Name"));
    m_name = limitedField(kLongestName, this);
    auto* form = new QFormLayout;
    form->addRow(tr("&Name:"), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    addButtons(*this, *layout);
}

QString CCommNameDlg::name() const
{
    // The text as typed, which may be empty: nothing checks it on OK.
    return m_name->text();
}

CIpAddDeviceDlg::CIpAddDeviceDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Add/Update Device"));
    m_field = limitedField(kIpAddressLength, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Enter the IP Address:"), this), 0, Qt::AlignHCenter);
    layout->addWidget(m_field);
    addButtons(*this, *layout);
}

void CIpAddDeviceDlg::accept()
{
    const auto address = canonicalIpAddress(m_field->text());
    if (!address) {
        ShowErrorBox(kStrInvalidIpAddress, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        refuse(*m_field);
        return;
    }
    m_address = *address;
    // Shows the form that was stored, in case it differs from what was typed.
    m_field->setText(m_address);
    QDialog::accept();
}

CIpxAddDeviceDlg::CIpxAddDeviceDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Add/Update Device"));
    m_networkField = limitedField(kIpxNetworkDigits, this);
    m_nodeField = limitedField(kIpxNodeDigits, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Enter the Network Number:"), this));
    layout->addWidget(m_networkField);
    layout->addWidget(new QLabel(tr("Enter the Hardware Address:"), this));
    layout->addWidget(m_nodeField);
    addButtons(*this, *layout);
}

QString CIpxAddDeviceDlg::address() const
{
    // Built from the stored parts, not the fields, so it means nothing before the dialog was
    // accepted.
    return ipxDeviceAddress(m_network, m_node);
}

void CIpxAddDeviceDlg::accept()
{
    const std::pair<QLineEdit*, int> fields[] = {{m_networkField, kIpxNetworkDigits}, {m_nodeField, kIpxNodeDigits}};
    QString padded[2];
    // Both fields are checked before either is stored, so a bad node address leaves the earlier
    // network number unchanged too. The message names the digits allowed in the field that failed.
    for (int i = 0; i < 2; ++i) {
        const auto value = paddedHexField(fields[i].first->text(), fields[i].second);
        if (!value) {
            ShowMessageText(loadString(kStrInvalidHexField).arg(fields[i].second), MB_OK | MB_ICONWARNING);
            refuse(*fields[i].first);
            return;
        }
        padded[i] = *value;
    }
    m_network = padded[0];
    m_node = padded[1];
    QDialog::accept();
}

}  // namespace vexmon
