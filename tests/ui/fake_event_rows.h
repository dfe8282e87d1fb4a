// An event list without a window for the details and find tests: rows in a
// vector, a set of selected rows, and a record of which rows were read.
#pragma once

#include <QString>

#include <memory>
#include <set>
#include <vector>

#include "base/string_table.h"
#include "events/trap.h"
#include "ui/event_rows.h"

namespace vexmon::test {

struct EventTexts {
    const char* device;
    const char* description;
    int severity;
    const char* address;
};

// Leaves the time stamp unset and gives each event the same date text, so a search can tell rows
// apart only by the other four columns.
inline std::unique_ptr<CTrap> makeEvent(const EventTexts& texts)
{
    auto event = std::make_unique<CTrap>();
    event->dateTime = QStringLiteral("12/15/26 3:04:05 AM");
    event->device = QString::fromUtf8(texts.device);
    event->description = QString::fromUtf8(texts.description);
    event->severity = texts.severity;
    event->severityText = loadString(texts.severity);
    event->address = QString::fromUtf8(texts.address);
    if (texts.severity == kStrSeverityNote) event->note = 1;
    return event;
}

class FakeEventRows final : public EventRows {
public:
    explicit FakeEventRows(const std::vector<EventTexts>& rows)
    {
        for (const EventTexts& texts : rows) events.push_back(makeEvent(texts));
    }

    int rowCount() const override { return static_cast<int>(events.size()); }
    // The set is ordered, so its first element is the topmost selected row; -1 stands for no
    // selection.
    int firstSelectedRow() const override { return selected.empty() ? -1 : *selected.begin(); }
    const CTrap* eventAt(int row) const override
    {
        // Recorded before the range check, so a request for a row outside the list shows up in the
        // record too. The method is const, which is why the record is mutable.
        reads.push_back(row);
        return row >= 0 && row < rowCount() ? events[static_cast<std::size_t>(row)].get() : nullptr;
    }
    void selectOnly(int row) override
    {
        // Replaces the whole selection and does not check the row against the list.
        selected = {row};
        focused = row;
    }

    std::vector<std::unique_ptr<CTrap>> events;
    std::set<int> selected;
    int focused = -1;
    mutable std::vector<int> reads;
};

}  // namespace vexmon::test
