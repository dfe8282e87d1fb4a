/*
 * Shows the inbox of unmatched traps as a table and starts a definition from a selected one. The
 * inbox owns the traps; the model stores only a row count and reads each cell from the inbox when
 * the view asks. Signals of the inbox drive the model, and the model's own signals then drive the
 * window's buttons and count label. The window therefore never updates its table directly: even
 * Clear goes to the inbox and comes back through the model.
 */
#include "ui/unknown_traps_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

#include "events/trap.h"
#include "monitor/definition_writer.h"
#include "monitor/unknown_traps.h"
#include "ui/definition_editor.h"
#include "ui/help_window.h"

namespace vexmon {

namespace {

// Two bindings give "oid1 = value1; oid2 = value2"; a trap without bindings gives an empty text.
QString bindingsText(const UnknownTrap& trap)
{
    QStringList parts;
    for (const UnknownBinding& binding : trap.bindings)
        parts.append(binding.oid + QStringLiteral(" = ") + binding.value);
    return parts.join(QStringLiteral("; "));
}

}  // namespace

// Starts with the traps already in the inbox, for which no recorded signal will come. The inbox is
// held by reference and has to outlive the model.
UnknownTrapModel::UnknownTrapModel(const UnknownTrapInbox& inbox, QObject* parent)
    : QAbstractTableModel(parent), m_inbox(inbox), m_rows(inbox.size())
{
    // Single shot: one refresh covers the traps of an interval, and the timer rests until the next
    // trap starts it.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshDelayMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        beginResetModel();
        m_rows = m_inbox.size();
        endResetModel();
    });
    connect(&inbox, &UnknownTrapInbox::recorded, this, &UnknownTrapModel::trapRecorded);
    connect(&inbox, &UnknownTrapInbox::cleared, this, [this] {
        // A refresh still pending would only reset the already emptied table a second time.
        m_refresh.stop();
        beginResetModel();
        m_rows = 0;
        endResetModel();
    });
}

void UnknownTrapModel::trapRecorded()
{
    // A row count below the inbox size means it grew: from 10 rows to 11 traps, row 10 is
    // inserted. An equal size means an old trap made room for the new one. While the timer runs
    // neither branch is taken, because the coming reset reads everything anyway.
    if (m_rows < m_inbox.size() && !m_refresh.isActive()) {
        // The view requires the count to change between the begin and end calls. The range runs to
        // the last trap, so it would also cover several added at once.
        beginInsertRows({}, m_rows, m_inbox.size() - 1);
        m_rows = m_inbox.size();
        endInsertRows();
    } else if (!m_refresh.isActive()) {
        // Full: every row moved up by one.
        m_refresh.start();
    }
}

int UnknownTrapModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows;
}

int UnknownTrapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UnknownTrapModel::data(const QModelIndex& index, int role) const
{
    // The tool tip repeats the cell's full text, which helps where the column is too narrow for
    // it.
    if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const UnknownTrap& trap = m_inbox.at(index.row());
    switch (index.column()) {
    case Time: return CTrap::dateTimeText(trap.time);
    case Address: return trap.address;
    case Community: return trap.community;
    case TrapOid: return trap.trapOid;
    case Bindings: return bindingsText(trap);
    default: return {};
    }
}

QVariant UnknownTrapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Time: return tr("Time");
    case Address: return tr("Address");
    case Community: return tr("Community");
    case TrapOid: return tr("Trap OID");
    case Bindings: return tr("Bindings");
    default: return {};
    }
}

UnknownTrapsWindow::UnknownTrapsWindow(UnknownTrapInbox& inbox, CTrapDefArray& definitions, QString trapDefPath,
                                       QWidget* parent)
    : QDialog(parent), m_inbox(inbox), m_definitions(definitions), m_path(std::move(trapDefPath))
{
    setWindowTitle(tr("Unknown Traps"));
    connectHelp(*this, nullptr);
    m_model = new UnknownTrapModel(inbox, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    m_count = new QLabel(this);
    m_define = new QPushButton(tr("&Make a Definition..."), this);
    m_clear = new QPushButton(tr("&Clear"), this);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_define, &QPushButton::clicked, this, &UnknownTrapsWindow::makeDefinition);
    // Connected straight to the inbox; its cleared signal empties the model, whose reset then
    // updates the buttons.
    connect(m_clear, &QPushButton::clicked, &m_inbox, &UnknownTrapInbox::clear);
    connect(m_table, &QTableView::doubleClicked, this, &UnknownTrapsWindow::makeDefinition);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UnknownTrapsWindow::updateButtons);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &UnknownTrapsWindow::updateButtons);
    // A model reset drops the selection without a selectionChanged signal, so this connection is
    // what disables the define button then.
    connect(m_model, &QAbstractItemModel::modelReset, this, &UnknownTrapsWindow::updateButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_define);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Traps without a definition, the last %1 kept:").arg(UnknownTrapInbox::kCapacity), this));
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    layout->addLayout(buttons);
    resize(820, 400);
    // Traps present before the window opened cause no signal, so the first state is set by hand.
    updateButtons();
}

void UnknownTrapsWindow::updateButtons()
{
    // The first traps shown size the columns to what they hold; later the user's widths stay.
    if (!m_columnsFitted && m_model->rowCount() > 0) {
        // Waits for a first row, as fitting an empty table would measure the headings alone and
        // use up the one fitting.
        m_table->resizeColumnsToContents();
        m_columnsFitted = true;
    }
    m_define->setEnabled(m_table->selectionModel()->hasSelection());
    m_clear->setEnabled(m_model->rowCount() > 0);
    // The total comes from the inbox and the shown number from the model, so the two can differ
    // once old traps have made way.
    const auto total = m_inbox.total();
    m_count->setText(
        (total == 1 ? tr("1 unknown trap since the start") : tr("%1 unknown traps since the start").arg(total)) +
        tr(", %1 shown").arg(m_model->rowCount()));
}

void UnknownTrapsWindow::makeDefinition()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // A double click and outside callers arrive here without the button's enabled check, so an
    // empty selection is possible. The row is checked against the inbox because the trap is read
    // from there.
    if (rows.isEmpty() || rows.front().row() >= m_inbox.size()) return;
    // The section is built from the trap before exec() starts its own event loop, in which further
    // traps may be recorded.
    DefinitionEditorDlg editor(definitionSection(m_inbox.at(rows.front().row())), m_path, m_definitions, this);
    if (editor.exec() == QDialog::Accepted) emit definitionSaved();
}

}  // namespace vexmon
