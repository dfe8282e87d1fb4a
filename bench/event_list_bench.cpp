// The desktop list under load: a window showing 10,000 cached events takes a
// batch of 1,000 arriving ones the way the arrival path hands them over (each
// through the document, live, with the list's painting held for the batch),
// then paints once. Both cache and list are full, so every event also drops the
// oldest from the cache and from the rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>

#include <memory>

#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "definitions/trapdef.h"
#include "eventlog/alert_doc.h"
#include "events/trap.h"
#include "ui/alert_view.h"

namespace vexmon {
namespace {

constexpr int kShownEvents = 10000;
constexpr int kBatchEvents = 1000;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "event_list_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    static QApplication app(argc, argv);
    return app;
}

class ArrivingEvents {
public:
    std::unique_ptr<CTrap> next()
    {
        static constexpr int kSeverities[] = {kStrSeverityUrgent, kStrSeverityWarning, kStrSeverityInformational,
                                              kStrSeverityDebug};
        auto event = std::make_unique<CTrap>();
        event->timeStamp = m_start.addMSecs(m_count * 7);
        event->milliseconds = event->timeStamp.time().msec();
        event->severity = kSeverities[m_count % 4];
        event->severityText = loadString(event->severity);
        event->definition = &m_definition;
        event->device = QStringLiteral("Print Server %1").arg(m_count % 53);
        event->description =
            QStringLiteral("Port %1 is offline: paper out (tray %2)").arg(m_count % 4).arg(m_count % 3);
        event->address = QStringLiteral("10.1.%1.%2").arg(m_count % 200).arg(m_count % 250);
        event->dateTime = CTrap::dateTimeText(event->timeStamp);
        ++m_count;
        return event;
    }

private:
    QDateTime m_start{QDate(2024, 5, 6), QTime(7, 0)};
    CTrapDef m_definition;
    int m_count = 0;
};

// Arguments: the sort column and direction of the list.
void BM_BatchIntoFullList(benchmark::State& state)
{
    application();
    CConfig config;
    config.CacheLimit = kShownEvents;
    config.EventLimit = kShownEvents;
    CWaitEvent wait;
    CAlertDoc document(config, wait);
    CAlertView view(config, wait);
    view.attachDocument(document);
    view.resize(900, 600);
    view.show();
    view.list().SetSortState(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    view.list().SortItems();
    view.model().setSortState(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ArrivingEvents events;
    for (int i = 0; i < kShownEvents; ++i) document.AddToList(events.next(), true);
    QCoreApplication::processEvents();

    for (auto _ : state) {
        view.holdRedraw(true);
        for (int i = 0; i < kBatchEvents; ++i) document.AddToList(events.next(), true);
        view.holdRedraw(false);
        view.list().viewport()->repaint();
    }
    state.counters["rows"] = view.rowCount();
    state.SetItemsProcessed(state.iterations() * kBatchEvents);
}
BENCHMARK(BM_BatchIntoFullList)
    ->ArgNames({"column", "descending"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexmon

BENCHMARK_MAIN();
