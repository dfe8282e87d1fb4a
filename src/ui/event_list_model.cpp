/*
 * Holds the rows of an event window as a Qt table model and defines the order they are sorted in.
 * The rows are pointers to events the model does not own, so an event must stay alive and in place
 * while it is listed, and it is found again by its address in memory. CompareEvents serves both
 * the full sort and the search for a new event's row, and that search is right only while the rows
 * already stand in the current order.
 */
#include "ui/event_list_model.h"

#include <QHash>

#include <algorithm>

#include "base/string_table.h"
#include "events/trap.h"

namespace vexmon {
namespace {

constexpr std::uint32_t kNotAnAddress = 0xFFFFFFFFu;
constexpr int kAddressParts = 4;
constexpr int kLargestPart = 255;

// Works on the 64-bit difference, since cutting it down to an int could change its sign.
int sign(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// Seconds first, then the milliseconds kept beside them, as the log stores times.
int compareTimes(const CTrap& a, const CTrap& b)
{
    if (const int bySecond = sign(a.timeStamp.toSecsSinceEpoch() - b.timeStamp.toSecsSinceEpoch()); bySecond != 0) {
        return bySecond;
    }
    return sign(static_cast<qint64>(a.milliseconds) - b.milliseconds);
}

// Equal texts give the caller's tie value, which is the order by time.
int compareTexts(const QString& a, const QString& b, int tie)
{
    const int byText = a.compare(b, Qt::CaseSensitive);
    return byText < 0 ? -1 : (byText > 0 ? 1 : tie);
}

const QString& columnText(const CTrap& event, EventColumn column)
{
    switch (column) {
    case EventColumn::DateTime: return event.dateTime;
    case EventColumn::Device: return event.device;
    case EventColumn::Description: return event.description;
    case EventColumn::Severity: return event.severityText;
    case EventColumn::Address: break;
    }
    return event.address;
}

// Indexed by column number, so the order must match EventColumn.
constexpr StringId kColumnTitles[kEventColumnCount] = {kStrColumnDateTime, kStrColumnDevice, kStrColumnDescription,
                                                       kStrColumnSeverity, kStrColumnAddress};

}  // namespace

SeverityImage severityImage(const CTrap& event)
{
    switch (event.severity) {
    case kStrSeverityUrgent: return SeverityImage::Urgent;
    case kStrSeverityWarning: return SeverityImage::Warning;
    case kStrSeverityInformational: return SeverityImage::Informational;
    case kStrSeverityDebug: return SeverityImage::Debug;
    default: return SeverityImage::Note;
    }
}

QString severityImageName(SeverityImage image)
{
    constexpr StringId kNames[kSeverityImageCount] = {kStrSeverityUrgent, kStrSeverityWarning,
                                                      kStrSeverityInformational, kStrSeverityDebug, kStrSeverityNote};
    return loadString(kNames[static_cast<int>(image)]);
}

std::uint32_t dottedAddressValue(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != kAddressParts) return kNotAnAddress;
    std::uint32_t value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        // toInt accepts a leading plus sign, so that is refused separately. An empty part, as in
        // "10..0.1", already fails through ok.
        if (!ok || number < 0 || number > kLargestPart || part.startsWith(QLatin1Char('+'))) return kNotAnAddress;
        value = (value << 8) | static_cast<std::uint32_t>(number);
    }
    return value;
}

int CompareEvents(const CTrap& a, const CTrap& b, int column, int direction)
{
    const int byTime = compareTimes(a, b);
    int result = 0;
    switch (column) {
    case static_cast<int>(EventColumn::DateTime): result = byTime; break;
    case static_cast<int>(EventColumn::Device): result = compareTexts(a.device, b.device, byTime); break;
    case static_cast<int>(EventColumn::Description): result = compareTexts(a.description, b.description, byTime); break;
    case static_cast<int>(EventColumn::Severity):
        // A larger string number is a milder severity: ascending puts notes first.
        result = a.severity > b.severity ? -1 : (a.severity < b.severity ? 1 : byTime);
        break;
    case static_cast<int>(EventColumn::Address): {
        const std::uint32_t left = dottedAddressValue(a.address);
        const std::uint32_t right = dottedAddressValue(b.address);
        result = left < right ? -1 : (left > right ? 1 : byTime);
        break;
    }
    // For an unknown column all events count as equal, so the stable sort leaves the rows as they
    // are.
    default: return 0;
    }
    // The tie-break by time is reversed too: in descending order, events of the same device are
    // listed newest first.
    return direction == 1 ? -result : result;
}

EventListModel::EventListModel(QObject* parent) : QAbstractTableModel(parent) {}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEventColumnCount;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const CTrap& row = *eventAt(index.row());
    const auto column = static_cast<EventColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole: return columnText(row, column);
    case Qt::DecorationRole:
        if (column == EventColumn::DateTime) return m_icons[static_cast<std::size_t>(severityImage(row))];
        return {};
    case Qt::ToolTipRole:
        if (column == EventColumn::DateTime) return severityImageName(severityImage(row));
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kEventColumnCount) return {};
    if (role == Qt::DisplayRole) return loadString(kColumnTitles[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void EventListModel::sort(int column, Qt::SortOrder order)
{
    // Stored first, because the comparison below reads the column and direction from the members.
    setSortState(column, order == Qt::DescendingOrder ? 1 : 0);
    // Must come before the persistent indexes are read: views and proxies may create some in
    // answer to this signal, and those have to be moved as well.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const CTrap*> moved;
    moved.reserve(static_cast<std::size_t>(before.size()));
    // Notes the event behind each index while the old row numbers still hold. A selected event
    // that moves from row 4 to row 0 is then found by its pointer.
    for (const QModelIndex& index : before) moved.push_back(eventAt(index.row()));
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const CTrap* a, const CTrap* b) {
        return CompareEvents(*a, *b, m_sortColumn, m_sortDirection) < 0;
    });
    if (!before.isEmpty()) {
        // A whole selection can be persistent: find the new rows in one pass.
        QHash<const CTrap*, int> newRows;
        newRows.reserve(static_cast<qsizetype>(m_rows.size()));
        for (std::size_t row = 0; row < m_rows.size(); ++row) newRows.insert(m_rows[row], static_cast<int>(row));
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            after.push_back(index(newRows.value(moved[static_cast<std::size_t>(i)]), before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Moves no rows and tells no view. Live inserts and trim() follow the new state at once, so the
// rows must already be in that order or be put into it.
void EventListModel::setSortState(int column, int direction)
{
    m_sortColumn = column;
    m_sortDirection = direction;
}

// Halves the range until the place is found. With rows at times 10, 20 and 30 in ascending order,
// adding 25 tries row 1, moves on to row 2, finds 25 smaller than 30 and returns 2.
int EventListModel::liveInsertRow(const CTrap& added) const
{
    const int count = static_cast<int>(m_rows.size());
    if (count == 0) return 0;
    const auto compare = [&](int row) { return CompareEvents(added, *eventAt(row), m_sortColumn, m_sortDirection); };
    int lo = 0;
    int hi = count - 1;
    do {
        const int mid = lo + (hi - lo) / 2;
        const int result = compare(mid);
        if (result < 0) {
            hi = mid;
        } else if (result > 0) {
            // Here mid equals lo only when lo and hi are neighbours; lo must then step up, or the
            // loop would never end.
            lo = lo != mid ? mid : (mid + 1 < hi ? mid + 1 : hi);
        } else {
            lo = mid;
            break;
        }
    } while (lo < hi);
    // The loop can end on a row not yet compared, hence one last comparison. An equal event goes
    // below the one the search met.
    return compare(lo) < 0 ? lo : lo + 1;
}

int EventListModel::insertEvent(const CTrap& added, bool live)
{
    // An event that is not live goes to the end, whatever the sort order. Its address is what gets
    // stored, so a temporary must not be passed.
    const int row = live ? liveInsertRow(added) : static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, &added);
    endInsertRows();
    return row;
}

int EventListModel::rowOf(const CTrap& wanted) const
{
    const auto found = std::find(m_rows.begin(), m_rows.end(), &wanted);
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

bool EventListModel::removeEvent(const CTrap& removed)
{
    const int row = rowOf(removed);
    if (row < 0) return false;
    removeAt(row);
    return true;
}

void EventListModel::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void EventListModel::clear()
{
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Compares whole seconds; of several events in the earliest second, the topmost row is taken.
// Needs at least one row, which trim() makes sure of.
int EventListModel::earliestRow() const
{
    const auto earliest = std::min_element(m_rows.begin(), m_rows.end(), [](const CTrap* a, const CTrap* b) {
        return a->timeStamp.toSecsSinceEpoch() < b->timeStamp.toSecsSinceEpoch();
    });
    return static_cast<int>(earliest - m_rows.begin());
}

// In a live list the oldest event goes first: the top row when sorted by ascending time, the last
// when descending, and a searched one under any other column. With a limit of 100 and 102 rows in
// descending time, rows 101 and then 100 are removed. A list that is not live loses rows from the
// top, and a negative limit empties it.
void EventListModel::trim(int limit, bool live)
{
    const auto bound = static_cast<std::size_t>(std::max(0, limit));
    while (m_rows.size() > bound && !m_rows.empty()) {
        int row = 0;
        if (live) {
            if (m_sortColumn != static_cast<int>(EventColumn::DateTime)) {
                row = earliestRow();
            } else if (m_sortDirection == 1) {
                row = static_cast<int>(m_rows.size()) - 1;
            }
        }
        removeAt(row);
    }
}

void EventListModel::columnChanged(int column)
{
    // Without rows the last row would be -1, and the signal would carry invalid indexes.
    if (m_rows.empty()) return;
    emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

void EventListModel::allRowsChanged()
{
    if (m_rows.empty()) return;
    // Giving no roles means that all may have changed, so the icons and tooltips are renewed along
    // with the texts.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kEventColumnCount - 1));
}

}  // namespace vexmon
