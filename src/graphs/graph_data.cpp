/*
 * Turns a report table into the labels and series that a chart draws, and answers questions about
 * graph kinds. buildGraphData picks columns and rows first, then lays them out in one of two
 * orientations, reading each cell through leadingInteger. The kind lookups share one constant
 * table indexed by the enum's value. Nothing here keeps state between calls.
 */
#include "graphs/graph_data.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vexmon {

namespace {

struct KindInfo {
    int typeNumber;
    const char* name;
};

// In menu order, commands 600 to 613.
constexpr std::array<KindInfo, kGraphKindCount> kKinds{{
    {3, "Vertical Bar"},
    {37, "Stacked Vertical Bar"},
    {15, "Vertical Bar (3D)"},
    {2, "Horizontal Bar"},
    {38, "Horizontal Stacked Bar"},
    {16, "Horizontal Bar (3D)"},
    {4, "Pie"},
    {13, "Pie (3D)"},
    {1, "Line"},
    {9, "Manhattan"},
    {17, "Ribbon"},
    {10, "Rooftop"},
    {14, "Strata"},
    {18, "Web"},
}};

// The kind's value is the index, unchecked, so kKinds must keep the enum's order and the kind must
// be one of its values.
const KindInfo& info(GraphKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

int graphTypeNumber(GraphKind kind)
{
    return info(kind).typeNumber;
}

std::optional<GraphKind> graphKindFromTypeNumber(int number)
{
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].typeNumber == number) return static_cast<GraphKind>(i);
    }
    return std::nullopt;
}

std::optional<GraphKind> graphKindFromCommand(int command)
{
    // The range check comes before the cast, so 613 gives 13, the last kind, and 614 gives
    // nullopt.
    if (command < kFirstGraphCommand || command >= kFirstGraphCommand + kGraphKindCount) return std::nullopt;
    return static_cast<GraphKind>(command - kFirstGraphCommand);
}

QString graphKindName(GraphKind kind)
{
    return QString::fromLatin1(info(kind).name);
}

bool isPieKind(GraphKind kind)
{
    return kind == GraphKind::Pie || kind == GraphKind::Pie3D;
}

int minimumGraphColumns(GraphKind kind)
{
    // Relies on the enum's order: a kind placed before Line needs one column, one placed after it
    // two.
    return kind < GraphKind::Line ? 1 : 2;
}

bool canBecomePie(const GraphData& graph)
{
    return graph.labels.size() == 1 || isPieKind(graph.kind);
}

double leadingInteger(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        const int digit = text[at].unicode() - u'0';
        // Tests before multiplying, so the signed value never overflows; once at kMax it stays
        // there through further digits. Negating kMax also fits.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return static_cast<double>(negative ? -value : value);
}

QString pieTitle(const QString& title, const QString& column)
{
    const qsizetype hyphen = title.indexOf(u'-');
    if (hyphen < 0) return title;
    // The hyphen is written twice: "Events - Today" splits at 7 into "Events " and "- Today", and
    // "- Count " goes between them.
    return title.left(hyphen) + QStringLiteral("- ") + column + u' ' + title.mid(hyphen);
}

GraphData buildGraphData(const ReportTable& table, const GraphRequest& request)
{
    GraphData graph;
    graph.kind = request.kind;
    graph.title = request.title;
    if (isPieKind(request.kind) && !request.columns.isEmpty())
        graph.title = pieTitle(request.title, request.columns.first());

    std::vector<int> columns;
    for (std::size_t j = 1; j < table.columns.size(); ++j) {
        if (request.columns.contains(table.columns[j].heading)) columns.push_back(static_cast<int>(j));
    }
    // The last row holds the totals.
    std::vector<int> rows;
    // Comparing r + 1 as int lets an empty table, or one with only totals, give no rows.
    for (int r = 0; r + 1 < static_cast<int>(table.rows.size()); ++r) {
        const auto& selected = request.selectedRows;
        if (!request.selectedRowsOnly || std::find(selected.begin(), selected.end(), r) != selected.end())
            rows.push_back(r);
    }
    // A row shorter than the header gives empty text, which leadingInteger reads as 0, so every
    // series still has one value per label.
    const auto cell = [&table](int row, int column) {
        const QStringList& cells = table.rows[static_cast<std::size_t>(row)];
        return column < cells.size() ? cells[column] : QString();
    };

    if (request.dateTimeReport && !isPieKind(request.kind)) {
        for (const int r : rows) graph.labels.append(cell(r, 0));
        for (const int j : columns) {
            // The empty colour leaves the series to the palette.
            GraphSeries series{table.columns[static_cast<std::size_t>(j)].heading, {}, {}};
            for (const int r : rows) series.values.push_back(leadingInteger(cell(r, j)));
            graph.series.push_back(std::move(series));
        }
    } else {
        for (const int j : columns) graph.labels.append(table.columns[static_cast<std::size_t>(j)].heading);
        for (const int r : rows) {
            GraphSeries series{cell(r, 0), {}, {}};
            for (const int j : columns) series.values.push_back(leadingInteger(cell(r, j)));
            graph.series.push_back(std::move(series));
        }
    }
    return graph;
}

}  // namespace vexmon
