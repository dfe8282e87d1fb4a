/*
 * Shows a GraphSelection as two radio buttons and a check list, and writes the user's choices back
 * into it. Column checks go to the selection as they happen, and its answer is copied back to the
 * list; the row choice is handed over only on OK. Cancel therefore does not undo column changes
 * already made in the caller's object.
 */
#include "ui/graph_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "ui/check_list_box.h"
#include "ui/graph_selection.h"
#include "ui/help_window.h"

namespace vexmon {

CGraphDlg::CGraphDlg(GraphSelection& selection, QWidget* parent) : QDialog(parent), m_selection(selection)
{
    setWindowTitle(tr("Select Graph Information"));

    auto* rows = new QGroupBox(tr("Select which rows to include:"), this);
    m_allRows = new QRadioButton(tr("&All rows"), rows);
    m_selectedRows = new QRadioButton(tr("&Selected rows"), rows);
    auto* rowLayout = new QHBoxLayout(rows);
    rowLayout->addWidget(m_allRows);
    rowLayout->addWidget(m_selectedRows);
    rowLayout->addStretch();
    // Selected rows can be picked only when the selection object permits it.
    m_selectedRows->setEnabled(selection.selectedRowsAllowed());
    (selection.selectedRowsOnly() ? m_selectedRows : m_allRows)->setChecked(true);

    auto* columns = new QGroupBox(tr("Select which &columns to include:"), this);
    m_columns = new CZEPListBoxEx(columns);
    m_columns->setObjectName(QStringLiteral("graph columns"));
    const auto& offered = selection.columns();
    m_columns->SizeCheckStates(static_cast<int>(offered.size()));
    for (std::size_t i = 0; i < offered.size(); ++i) {
        // The column's index travels with the row as item data, which onCheckChanged() uses to
        // find the column again.
        const int row = m_columns->AddCheckItem(offered[i].title, static_cast<int>(i));
        // checkChanged is connected further down, so these initial checks do not run through
        // onCheckChanged().
        m_columns->SetItemCheck(row, offered[i].checked ? 1 : 0);
    }
    if (m_columns->count() > 0) m_columns->setCurrentRow(0);
    m_hint = new QLabel(selection.hint(), columns);
    m_hint->setWordWrap(true);
    auto* columnLayout = new QVBoxLayout(columns);
    columnLayout->addWidget(m_columns);
    columnLayout->addWidget(m_hint);
    // The list tells of every check change, and the pie rule acts on each.
    connect(m_columns, &CZEPListBoxEx::checkChanged, this, &CGraphDlg::onCheckChanged);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connectHelp(*this, buttons->button(QDialogButtonBox::Help));
    connect(buttons, &QDialogButtonBox::accepted, this, &CGraphDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGraphDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows);
    layout->addWidget(columns, 1);
    layout->addWidget(buttons);
}

// The selection may change other columns in response to one check, so the whole list is compared
// with it afterwards. If checking column 2 makes it drop column 0, row 0 differs and is unchecked
// here.
void CGraphDlg::onCheckChanged(int item, bool checked)
{
    m_selection.setChecked(item, checked);
    const auto& columns = m_selection.columns();
    for (int row = 0; row < m_columns->count(); ++row) {
        const auto shown = static_cast<std::size_t>(m_columns->itemData(row));
        // Only differing rows are written. The list reports each check change, so a write can lead
        // back into this handler, and the comparison lets that settle once both sides agree.
        if (shown < columns.size() && (m_columns->GetItemCheck(row) != 0) != columns[shown].checked) {
            m_columns->SetItemCheck(row, columns[shown].checked ? 1 : 0);
        }
    }
}

void CGraphDlg::accept()
{
    m_selection.setSelectedRowsOnly(m_selectedRows->isChecked());
    // The refusal is itself the message number to show; 0 means the choice is acceptable.
    if (const int refusal = m_selection.refusal(); refusal != 0) {
        ShowErrorBox(static_cast<unsigned>(refusal), ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}

}  // namespace vexmon
