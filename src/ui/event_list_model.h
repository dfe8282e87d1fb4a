// The rows of an event list: pointers into the owning document's live list, in
// the list's current order. The document owns the events; a row only points at
// one, and its texts are read from the event when the view asks for them.
//
//   EventListModel model;
//   model.setSortState(3, 0);                       // severity, ascending
//   model.insertEvent(event, true);                 // binary search for its place
//   model.trim(config.EventLimit, true);            // earliest event goes first
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <cstdint>
#include <vector>

namespace vexmon {

class CTrap;

enum class EventColumn : int { DateTime = 0, Device = 1, Description = 2, Severity = 3, Address = 4 };
inline constexpr int kEventColumnCount = 5;

// The row images, in the order of the list's image list.
enum class SeverityImage : int { Urgent = 0, Warning = 1, Informational = 2, Debug = 3, Note = 4 };
inline constexpr int kSeverityImageCount = 5;

// The image of an event's severity; anything unknown shows as a note.
SeverityImage severityImage(const CTrap& event);
// The image's severity name, the tool tip of a row's icon.
QString severityImageName(SeverityImage image);

// A dotted IPv4 address as a host-order number; anything else is 0xFFFFFFFF, so
// all such texts compare equal.
std::uint32_t dottedAddressValue(const QString& text);

// -1, 0 or 1: the order of a and b by the column (0 to 4), time breaking ties;
// direction 1 reverses it. A column beyond 4 gives 0.
int CompareEvents(const CTrap& a, const CTrap& b, int column, int direction);

class EventListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EventListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts by CompareEvents and keeps the order as the sort state.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The order that live insertion follows; the rows are not touched.
    void setSortState(int column, int direction);
    int sortColumn() const { return m_sortColumn; }
    int sortDirection() const { return m_sortDirection; }

    // Live: at its place in the current order (binary search). Otherwise at the end,
    // for a load or refill that sorts afterwards. Returns the row.
    int insertEvent(const CTrap& event, bool live);
    // False when no row shows the event.
    bool removeEvent(const CTrap& event);
    void removeAt(int row);
    void clear();
    // Removes rows until at most `limit` remain (at least one row is always
    // removable). Live: the earliest event by seconds wherever it is, which is
    // the first or last row when sorted by time; otherwise row 0.
    void trim(int limit, bool live);

    // The texts of one column changed in the events (devices renamed).
    void columnChanged(int column);
    void allRowsChanged();

    const CTrap* eventAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const std::vector<const CTrap*>& rows() const { return m_rows; }
    int rowOf(const CTrap& event) const;

    void setSeverityIcons(const std::array<QIcon, kSeverityImageCount>& icons) { m_icons = icons; }

private:
    int liveInsertRow(const CTrap& event) const;
    int earliestRow() const;

    std::vector<const CTrap*> m_rows;
    std::array<QIcon, kSeverityImageCount> m_icons;
    int m_sortColumn = 0;
    int m_sortDirection = 0;
};

}  // namespace vexmon
