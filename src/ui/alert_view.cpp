/*
 * Shows a log's events in a sortable table and carries out the user's commands on them. CAlertView
 * joins three parts: the document, which supplies and deletes events; the model, which holds the
 * rows; and CMainList, which displays them and turns clicks and keys into signals. The sort order
 * lives in the list and is copied to the model whenever it changes or the rows are reloaded.
 * Column widths and sort order are read from the settings store at construction and written back
 * on destruction. attachDocument must come before loading, as the load and refill methods do
 * nothing without a document.
 */
#include "ui/alert_view.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>

#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "events/trap.h"
#include "ui/icons.h"

namespace vexmon {
namespace {

// The columns as created: width value in "ColumnWidths", default width. The
// rows sort by CompareEvents.
struct ColumnSetting {
    const char* widthKey;
    int defaultWidth;
};
// Indexed by column number, so the order must match EventColumn.
constexpr ColumnSetting kColumns[kEventColumnCount] = {
    {"TimeDate", 120}, {"Device", 120}, {"Description", 200}, {"Severity", 80}, {"Address", 120},
};
constexpr char kWidthSection[] = "ColumnWidths/";
constexpr char kSortColumnKey[] = "General/SortColumn";
constexpr char kSortDirectionKey[] = "General/SortDirection";
// The default widths are pixels of a font whose characters average this many pixels;
// they grow in proportion with wider fonts, so that the same text fits.
constexpr double kDefaultWidthCharPixels = 6.0;
// A date and time with wide digits and a two-digit day and month.
QDateTime widestDateTime()
{
    return {QDate(2000, 12, 28), QTime(20, 58, 58)};
}
constexpr int kDateTimeMargin = 16;  // also the margin of the severity column

QString loadingText(int count)
{
    // The stored text has a printf-style placeholder, replaced here as plain text.
    return loadString(kStrLoadingEvents).replace(QLatin1String("%d"), QString::number(count));
}

}  // namespace

CMainList::CMainList(QWidget* parent) : CRListCtrl(parent)
{
    setObjectName(QStringLiteral("eventList"));
    setIconSize(QSize(16, 16));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A selection stays visible while the list has no focus.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight, colours.brush(QPalette::Active, QPalette::Highlight));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
    // Once the user sizes the description column, it keeps the width given and
    // the last column takes the rest of the room.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
        // Qt sends this signal for resizes made by code as well. The flag marks those made by
        // resizeEvent; without it, the first automatic fit would count as the user's choice and
        // end the fitting.
        if (section == static_cast<int>(EventColumn::Description) && !m_fittingDescription) fitDescription(false);
    });
}

void CMainList::readListState()
{
    const auto store = openSettingsStore();
    // The date and time column starts wide enough for the locale's text beside its icon.
    const int dateTimeWidth =
        fontMetrics().horizontalAdvance(CTrap::dateTimeText(widestDateTime())) + iconSize().width() + kDateTimeMargin;
    // The severity column starts wide enough for its longest name, "Informational".
    const int severityWidth = fontMetrics().horizontalAdvance(loadString(kStrSeverityInformational)) + kDateTimeMargin;
    // Widths grow but never shrink. At an average of 9 pixels the scale is 1.5 and the
    // description's 200 becomes 300; at 5 pixels it stays 200.
    const double fontScale = std::max(1.0, fontMetrics().averageCharWidth() / kDefaultWidthCharPixels);
    for (int column = 0; column < kEventColumnCount; ++column) {
        const ColumnSetting& setting = kColumns[column];
        const int scaledWidth = static_cast<int>(setting.defaultWidth * fontScale);
        int defaultWidth = scaledWidth;
        if (column == static_cast<int>(EventColumn::DateTime)) defaultWidth = std::max(scaledWidth, dateTimeWidth);
        if (column == static_cast<int>(EventColumn::Severity)) defaultWidth = std::max(scaledWidth, severityWidth);
        const QString widthKey = QLatin1String(kWidthSection) + QLatin1String(setting.widthKey);
        // A stored width wins over the computed default, even when it is narrower.
        AddColumn(readInt(*store, widthKey, defaultWidth));
        if (column == static_cast<int>(EventColumn::Description)) {
            // Decided after the column is added, so it overrides whatever a resize signal during
            // the adding may have set. A stored width means the user chose one, and fitting stays
            // off.
            fitDescription(!store->contains(widthKey));
            m_defaultDescriptionWidth = defaultWidth;
        }
    }
    // The stored number may be out of range: a negative one becomes the first column, one too
    // large the last.
    const int column = std::clamp(readInt(*store, QLatin1String(kSortColumnKey), 0), 0, kEventColumnCount - 1);
    // Any stored direction other than 1 is read as 0.
    SetSortState(column, readInt(*store, QLatin1String(kSortDirectionKey), 0) == 1 ? 1 : 0);
}

void CMainList::writeListState() const
{
    const auto store = openSettingsStore();
    for (int column = 0; column < kEventColumnCount; ++column) {
        const QString key = QLatin1String(kWidthSection) + QLatin1String(kColumns[column].widthKey);
        // A description that fills the room is not a width the user chose: the next list fills its own.
        if (column == static_cast<int>(EventColumn::Description) && m_fitDescription) {
            // Removing the key matters as much as not writing it: readListState takes a missing
            // key as the sign to fit the column.
            store->remove(key);
            continue;
        }
        store->setValue(key, columnWidth(column));
    }
    store->setValue(QLatin1String(kSortColumnKey), sortColumn());
    store->setValue(QLatin1String(kSortDirectionKey), sortDirection());
}

void CMainList::mousePressEvent(QMouseEvent* event)
{
    // The right button skips the base class, so that a multiple selection is reduced to the
    // clicked row here and the menu acts on that row alone.
    if (event->button() != Qt::RightButton) {
        CRListCtrl::mousePressEvent(event);
        return;
    }
    // indexAt is invalid below the last row and right of the last column: no menu there.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    clearAllSelection();
    setRowSelected(index.row(), true);
    emit contextMenuRequested(event->globalPosition().toPoint());
}

// Switches the mode without changing the description's width; the next resizeEvent does that.
void CMainList::fitDescription(bool fit)
{
    m_fitDescription = fit;
    // Either the description or the last column takes the room; both would chase each other.
    horizontalHeader()->setStretchLastSection(!fit);
}

void CMainList::resizeEvent(QResizeEvent* event)
{
    CRListCtrl::resizeEvent(event);
    // A resize can arrive before all columns have been added, when their widths cannot yet be
    // summed.
    if (!m_fitDescription || columnCountOfHeader() != kEventColumnCount) return;
    const int description = static_cast<int>(EventColumn::Description);
    int others = 0;
    for (int column = 0; column < kEventColumnCount; ++column) {
        if (column != description) others += columnWidth(column);
    }
    // Restores the flag on leaving the function; setColumnWidth sends its signal before it
    // returns, so the flag covers it.
    const QScopedValueRollback fitting(m_fittingDescription, true);
    // With the other columns at 120, 120, 80 and 120, a 900-pixel viewport leaves 460 for the
    // description. At 500 only 60 remain, so it keeps its default of 200 and the columns run wider
    // than the viewport.
    setColumnWidth(description, std::max(m_defaultDescriptionWidth, viewport()->width() - others));
}

void CMainList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class goes first so that the selection is up to date when it is tested.
    CRListCtrl::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && firstSelectedRow() >= 0) emit detailsRequested();
}

void CMainList::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the keypad's. Without a selected row the key goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && firstSelectedRow() >= 0) {
        emit detailsRequested();
        return;
    }
    CRListCtrl::keyPressEvent(event);
}

CAlertView::CAlertView(CConfig& config, CWaitEvent& wait, QWidget* parent)
    : QWidget(parent), m_config(config), m_wait(wait)
{
    m_model.setSeverityIcons({severityIcon(kStrSeverityUrgent), severityIcon(kStrSeverityWarning),
                              severityIcon(kStrSeverityInformational), severityIcon(kStrSeverityDebug),
                              severityIcon(kStrSeverityNote)});
    m_list = new CMainList(this);
    m_list->setModel(&m_model);
    m_list->readListState();
    // The list has just restored its order from the settings; the model needs it before the first
    // event is inserted.
    m_model.setSortState(m_list->sortColumn(), m_list->sortDirection());
    connect(m_list, &CRListCtrl::sortChanged, this,
            [this](int column, int direction) { m_model.setSortState(column, direction); });
    // The lambda answers null for a row out of range, so a row number that has gone stale does not
    // reach the model.
    m_rows = std::make_unique<ItemViewEventRows>(
        *m_list, [this](int row) { return row >= 0 && row < m_model.rowCount() ? m_model.eventAt(row) : nullptr; });
    // Together with the reset signal below, this covers insertion, removal and clearing, so
    // listeners hear of each way the count can change.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(&m_model, signal, this, &CAlertView::rowCountChanged);
    }
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CAlertView::rowCountChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);
}

CAlertView::~CAlertView()
{
    m_list->writeListState();
    // The document keeps a pointer to this view and must drop it before the view goes. The call
    // also means that an attached document has to outlive the view.
    if (m_document != nullptr) m_document->setView(nullptr);
}

void CAlertView::attachDocument(CAlertDoc& document)
{
    m_document = &document;
    m_document->setView(this);
}

void CAlertView::InsertEvent(const CTrap& event, bool live)
{
    m_model.insertEvent(event, live);
}

void CAlertView::removeEvent(const CTrap& event)
{
    m_model.removeEvent(event);
}

const CTrap* CAlertView::selectedEvent() const
{
    const int row = m_list->firstSelectedRow();
    return row >= 0 && row < m_model.rowCount() ? m_model.eventAt(row) : nullptr;
}

void CAlertView::TrimView(bool live)
{
    // The limit is read at each call, so a changed setting takes effect at the next trim.
    m_model.trim(m_config.EventLimit, live);
}

void CAlertView::holdRedraw(bool hold)
{
    // A plain switch, not a counter: a nested pair would turn drawing back on at the inner
    // release. Callers therefore hold and release once around a whole batch.
    m_list->setUpdatesEnabled(!hold);
}

void CAlertView::sortList()
{
    m_model.setSortState(m_list->sortColumn(), m_list->sortDirection());
    m_list->SortItems();
}

void CAlertView::OnInitialUpdate()
{
    // The setting can hold back the active log alone; any other log is loaded regardless.
    if (isActiveLog() && m_config.LoadEventLog == 0) return;
    LoadLogEvents();
}

// Replaces all rows with the log's events. Drawing is held from before the clearing until after
// the sort, so the user does not see the list half filled or unsorted.
void CAlertView::LoadLogEvents()
{
    if (m_document == nullptr) return;
    holdRedraw(true);
    m_model.clear();
    {
        // The braces end the progress display once loading is done, before the sort.
        WaitScope progress(m_wait, loadingText(0), window());
        m_document->LoadLogEvents();
    }
    sortList();
    holdRedraw(false);
}

void CAlertView::Reload()
{
    if (m_document == nullptr) return;
    CTrapLog& log = m_document->log();
    // A log other than the active one is closed and opened again under the same path, taken before
    // the close. If opening fails, the method returns before LoadLogEvents clears the model, so
    // the rows already shown stay.
    if (!isActiveLog()) {
        const QString path = log.GetFilePath();
        log.Close();
        if (const int result = log.Open(path, true); result != 0) {
            ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(result),
                         ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    LoadLogEvents();
}

void CAlertView::RefillList()
{
    if (m_document == nullptr) return;
    // Qt stacks override cursors, so each set needs its restore. An early return added between the
    // two would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model.clear();
    holdRedraw(true);
    m_document->RefillView();
    sortList();
    TrimView(true);
    holdRedraw(false);
    QApplication::restoreOverrideCursor();
}

void CAlertView::UpdateDeviceNames()
{
    // When no name changed there is nothing to redraw. Otherwise announcing the one column is
    // enough, without refilling the list.
    if (m_document == nullptr || !m_document->renameDevices(m_config.Devices)) return;
    m_model.columnChanged(static_cast<int>(EventColumn::Device));
}

void CAlertView::ReformatTimes()
{
    if (m_document == nullptr) return;
    // Each event holds its own formatted time, so the texts are renewed before the list is filled
    // from them.
    for (const auto& event : m_document->liveList()) event->formatDateTime();
    RefillList();
}

void CAlertView::OnClearEvent()
{
    const int first = m_list->firstSelectedRow();
    if (first < 0 || m_document == nullptr) return;
    // Events first: deleting one removes its row and moves the rows after it.
    std::vector<const CTrap*> selected;
    for (const int row : m_list->selectedRowsInOrder()) selected.push_back(m_model.eventAt(row));
    for (const CTrap* event : selected) m_document->deleteEvent(*event);
    const int rows = m_model.rowCount();
    // Selects the row now standing where the first deleted one was, so repeated deletes walk down
    // the list. Of five rows, deleting 1 and 2 selects row 1; deleting 3 and 4 leaves three, and
    // min(3, 2) selects row 2, the last.
    if (rows > 0) m_list->setRowSelected(std::min(first, rows - 1), true);
    resetCountsIfEmptied();
}

void CAlertView::OnClearAllEvents()
{
    // The rows go before the document deletes its events. Without a document, just the rows are
    // cleared.
    m_model.clear();
    if (m_document != nullptr) m_document->deleteAllEvents();
    resetCountsIfEmptied();
}

void CAlertView::resetCountsIfEmptied()
{
    // Emptying another log leaves the counts alone, as does a deletion that leaves rows behind.
    if (m_model.rowCount() == 0 && isActiveLog()) emit countsResetRequested();
}

void CAlertView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_list->setFocus();
}

}  // namespace vexmon
