// Feeds arbitrary text to the reader of ".gph" graph files. Only the five
// statuses come back; a refusal says why and leaves the graph as it was; a
// graph that loads has a value per label in every group and colours of the
// "#rrggbb" form, and it is written and read back unchanged.
#include <QByteArray>
#include <QColor>

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "graphs/gph_file.h"

namespace vexmon::fuzz {

void readGph(const QByteArray& text)
{
    GraphData graph;
    graph.title = QStringLiteral("untouched");
    const GraphData before = graph;
    QString message;
    const GphStatus status = parseGphText(text, graph, message, QStringLiteral("input.gph"));
    if (status != GphStatus::Ok) {
        require(status == GphStatus::NotGraphFile || status == GphStatus::NewerVersion || status == GphStatus::Damaged,
                "text is refused as foreign, newer or damaged");
        require(!message.isEmpty() && message.contains(QStringLiteral("input.gph")), "a refusal names the file");
        require(graph == before, "a refused file loads nothing");
        return;
    }
    require(message.isEmpty(), "no message when the file loads");
    for (const GraphSeries& series : graph.series) {
        require(series.values.size() == static_cast<std::size_t>(graph.labels.size()), "a value per label");
        require(series.colour.isEmpty() || (series.colour.size() == 7 && QColor(series.colour).isValid()),
                "colours are #rrggbb");
    }
    GraphData again;
    require(parseGphText(gphText(graph), again, message) == GphStatus::Ok, "a written graph reads back");
    require(again == graph, "and reads back unchanged");
}

}  // namespace vexmon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexmon::fuzz::readGph(vexmon::fuzz::inputBytes(data, size));
    return 0;
}
