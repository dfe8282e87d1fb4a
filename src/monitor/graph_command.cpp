/*
 * Turns a saved report or a graph file into a picture or a graph file. runGraphCommand parses the
 * arguments into a GraphCommand, leaving unset what was not given, and runGraph checks the output
 * suffix and the kind before it reads any input. A report passes through graphOfReport, which
 * picks columns and rows and builds the GraphData; a graph file already holds its data and can at
 * most change its kind. Both then share one write step. A refusal prints its reason and returns
 * kGraphBadRequest for an unusable request or kGraphFileFailed for a file that could not be read
 * or written.
 */
#include "monitor/graph_command.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include "base/string_table.h"
#include "graphs/gph_file.h"
#include "graphs/graph_chart.h"
#include "reports/report_table.h"

namespace vexmon {

namespace {

// The text is an argument, not the format, so a % in a file name or heading is printed as it
// stands.
void say(std::FILE* err, const QString& text)
{
    std::fprintf(err, "vexmon: %s\n", text.toLocal8Bit().constData());
}

QString kindList()
{
    QStringList kinds;
    // Relies on the GraphKind values running from 0 without gaps. The number listed is the one
    // --kind takes, not the enum's own value.
    for (int i = 0; i < kGraphKindCount; ++i) {
        const auto kind = static_cast<GraphKind>(i);
        kinds.append(QStringLiteral("%1 %2").arg(graphTypeNumber(kind)).arg(graphKindName(kind)));
    }
    return kinds.join(QStringLiteral(", "));
}

// The report's value columns to draw, or an empty list after saying why.
QStringList chooseColumns(const ReportTable& table, GraphKind kind, const GraphCommand& command, std::FILE* err)
{
    QStringList offered;
    // Column 0 is not offered, so it can be neither a default nor a choice made by position in
    // this list.
    for (std::size_t j = 1; j < table.columns.size(); ++j) offered.append(table.columns[j].heading);
    QStringList chosen;
    if (!command.columns) {
        // mid(0, 1) also copes with a report that offers no value column: it gives an empty list,
        // which the minimum below deals with.
        chosen = isPieKind(kind) ? offered.mid(0, 1) : offered;
    } else {
        for (const QString& column : *command.columns) {
            // The heading must match exactly, case included. One unknown name refuses the whole
            // request rather than drawing the others.
            if (!offered.contains(column)) {
                say(err, QStringLiteral("%1 has no value column '%2'; its value columns are: %3")
                             .arg(command.input, column, offered.join(QStringLiteral(", "))));
                return {};
            }
            // A repeated heading counts once: A,B,A draws A and B, in the order asked. The pie
            // check comes after this, so A,A still makes a pie of A.
            if (!chosen.contains(column)) chosen.append(column);
        }
        if (isPieKind(kind) && chosen.size() > 1) {
            say(err, loadString(kStrOneColumnOnly));
            return {};
        }
    }
    // Applies to the defaults as well as to --columns: a kind that needs two columns is refused
    // when one was named, and also when the report has just one to offer.
    if (chosen.size() < minimumGraphColumns(kind)) {
        say(err, QStringLiteral("%1 (%2)").arg(
                     loadString(minimumGraphColumns(kind) == 1 ? kStrNeedOneColumn : kStrNeedTwoColumns),
                     graphKindName(kind)));
        return {};
    }
    return chosen;
}

// The graph of a saved report; false after saying why.
bool graphOfReport(const GraphCommand& command, GraphKind kind, GraphData& graph, int& status, std::FILE* err)
{
    ReportTable table;
    unsigned cause = 0;
    // A result other than 0 is also the number of the string that explains it.
    const int read = readReportFile(command.input, table, cause);
    if (read != 0) {
        say(err, QStringLiteral("%1: %2").arg(command.input, loadString(read)));
        status = kGraphFileFailed;
        return false;
    }
    // Set ahead for the refusals that follow, which all concern the request and not the file. It
    // keeps this value on success too, so the caller may read status only after a false return.
    status = kGraphBadRequest;
    GraphRequest request{QFileInfo(command.input).fileName(), kind, false, {}, {}, false};
    request.columns = chooseColumns(table, kind, command, err);
    if (request.columns.isEmpty()) return false;
    if (command.rows) {
        // The last row holds the totals, which are never drawn.
        const int rows = std::max(0, static_cast<int>(table.rows.size()) - 1);
        for (const int row : *command.rows) {
            if (row < 1 || row > rows) {
                say(err, QStringLiteral("%1 has no row %2; its rows are 1 to %3 (the totals row is never drawn)")
                             .arg(command.input)
                             .arg(row)
                             .arg(rows));
                return false;
            }
            // The command counts rows from 1, the table from 0. A table of 6 rows has 5 before the
            // totals, so row 5 becomes index 4 and row 6 is refused; a table without rows refuses
            // every number.
            request.selectedRows.push_back(row - 1);
        }
        // Tells an explicit choice from the empty selection left when --rows was not given.
        request.selectedRowsOnly = true;
    }
    graph = buildGraphData(table, request);
    return true;
}

// Blanks around a number are allowed, as in "1, 3". An empty item is not, so "1,,3" and an empty
// text both give nullopt. Whether a row exists is checked in graphOfReport, once the table is
// read; 0 and negative numbers pass here.
std::optional<std::vector<int>> rowNumbers(const QString& text)
{
    std::vector<int> rows;
    for (const QString& item : text.split(u',')) {
        bool valid = false;
        const int row = item.trimmed().toInt(&valid);
        if (!valid) return std::nullopt;
        rows.push_back(row);
    }
    return rows;
}

std::optional<QSize> sizeOf(const QString& text)
{
    const QStringList parts = text.split(u'x');
    bool wide = false;
    bool high = false;
    // value() gives an empty string for a missing part, so "800" leaves high false instead of
    // reading past the list.
    const int width = parts.value(0).toInt(&wide);
    const int height = parts.value(1).toInt(&high);
    constexpr int kLargest = 8192;
    // Exactly two parts are required, which refuses "800x600x2"; both limits, 64 and 8192, are
    // themselves allowed.
    if (parts.size() != 2 || !wide || !high || width < 64 || height < 64 || width > kLargest || height > kLargest)
        return std::nullopt;
    return QSize(width, height);
}

}  // namespace

int runGraph(const GraphCommand& command, std::FILE* err)
{
    // Lower case makes "chart.PNG" as good as "chart.png". Testing the suffix first refuses a
    // wrong output name before any file is read.
    const QString out = QFileInfo(command.output).suffix().toLower();
    if (out != QLatin1String("png") && out != QLatin1String("svg") && out != QLatin1String("gph")) {
        say(err, QStringLiteral("%1: the graph is written as .png, .svg or .gph").arg(command.output));
        return kGraphBadRequest;
    }
    std::optional<GraphKind> kind = GraphKind::VerticalBar;
    if (command.typeNumber) kind = graphKindFromTypeNumber(*command.typeNumber);
    if (!kind) {
        // kind can be empty only when a type number was given, so the message can read typeNumber
        // here.
        say(err,
            QStringLiteral("there is no graph kind %1; the kinds are %2").arg(*command.typeNumber).arg(kindList()));
        return kGraphBadRequest;
    }

    GraphData graph;
    if (QFileInfo(command.input).suffix().compare(QLatin1String("gph"), Qt::CaseInsensitive) == 0) {
        if (command.columns || command.rows) {
            say(err, QStringLiteral("--columns and --rows choose from a report, not from a graph file"));
            return kGraphBadRequest;
        }
        QString message;
        if (readGphFile(command.input, graph, message) != GphStatus::Ok) {
            say(err, message);
            return kGraphFileFailed;
        }
        // Asks whether the option was given, not what kind holds: kind defaults to the vertical
        // bar, and a graph file without --kind has to keep its own kind.
        if (command.typeNumber) {
            // A file's data is already fixed, so the column choice that narrows a report for a pie
            // cannot be made here; data that does not fit is refused with its labels listed.
            if (isPieKind(*kind) && !canBecomePie(graph)) {
                say(err, QStringLiteral("%1: %2 The graph has %3 items in each series: %4.")
                             .arg(command.input, loadString(kStrOneColumnOnly))
                             .arg(graph.labels.size())
                             .arg(graph.labels.join(QStringLiteral(", "))));
                return kGraphBadRequest;
            }
            graph.kind = *kind;
        }
    } else {
        int status = kGraphWritten;
        if (!graphOfReport(command, *kind, graph, status, err)) return status;
    }

    QString message;
    // The suffix picks the writer. The size matters for a picture only; a graph file stores the
    // graph without it.
    const bool written = out == QLatin1String("gph") ? saveGphFile(command.output, graph, message) == GphStatus::Ok
                                                     : renderGraphImage(graph, command.output, command.size, message) ==
                                                           GraphImageStatus::Written;
    if (!written) {
        say(err, message);
        return kGraphFileFailed;
    }
    return kGraphWritten;
}

int runGraphCommand(int argc, char* argv[])
{
    // Drawn offscreen: a script on a server has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform in this constructor, so the variable has to be set before it. A value
    // the user has set is kept.
    QApplication application(argc, argv);

    QStringList arguments = QCoreApplication::arguments();
    // The parser takes the first entry for the program's name, so that one stays and the
    // subcommand behind it goes; left in, it would count as a positional argument.
    arguments.removeAt(1);  // "graph"
    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption kindOption("kind", "Graph type number of the Graph menu (default 3, vertical bar).", "N");
    const QCommandLineOption columnsOption(
        "columns", "Value columns to draw, by heading (default all; a pie the first).", "A,B,...");
    const QCommandLineOption rowsOption("rows", "Rows to draw, 1 for the first under the heading (default all).",
                                        "I,J,...");
    const QCommandLineOption sizeOption("size", "Picture size in pixels (default 1024x768).", "WxH");
    parser.addOptions({help, kindOption, columnsOption, rowsOption, sizeOption});
    parser.addPositionalArgument("IN", "A saved report (tab or comma form) or a .gph graph file.");
    parser.addPositionalArgument("OUT", "The picture (.png or .svg) or graph file (.gph) to write.");

    // Returns the status so that each caller can report and leave in one statement.
    const auto usage = [](const QString& text) {
        say(stderr, text + QStringLiteral(" (see vexmon graph --help)"));
        return kGraphBadRequest;
    };
    // parse() leaves errors to the caller, where process() would end the program itself with
    // status 1, the one that stands for a file failure here.
    if (!parser.parse(arguments)) return usage(parser.errorText());
    // Comes before the count of files, so that --help works without IN and OUT.
    if (parser.isSet(help)) {
        // section() drops the first two lines of the parser's text, where Qt puts its own usage
        // line. The kinds are filled in before that text is appended, so arg() does not touch it.
        std::fputs(QStringLiteral("Usage: vexmon graph [--kind N] [--columns A,B,...] [--rows I,J,...] [--size WxH] IN "
                                  "OUT\n\nDraws a saved report or a graph file as a chart. Status 0 when OUT was "
                                  "written, 1 when IN could not be read or OUT not written, 2 for a bad kind, column, "
                                  "row or usage.\nKinds: %1.\n\n")
                       .arg(kindList())
                       .append(parser.helpText().section(u'\n', 2))
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return kGraphWritten;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) return usage(QStringLiteral("graph needs IN and OUT"));

    GraphCommand command;
    command.input = files[0];
    command.output = files[1];
    // Each option is stored only when given: runGraph and graphOfReport treat an unset one
    // differently from any value, and size keeps its default.
    if (parser.isSet(kindOption)) {
        bool valid = false;
        command.typeNumber = parser.value(kindOption).toInt(&valid);
        if (!valid) return usage(QStringLiteral("--kind needs a graph type number"));
    }
    if (parser.isSet(columnsOption)) {
        QStringList columns;
        // Headings are trimmed because "A, B" would otherwise look for " B", which the exact match
        // refuses.
        for (const QString& column : parser.value(columnsOption).split(u',')) columns.append(column.trimmed());
        command.columns = columns;
    }
    if (parser.isSet(rowsOption)) {
        command.rows = rowNumbers(parser.value(rowsOption));
        if (!command.rows) return usage(QStringLiteral("--rows needs row numbers separated by commas"));
    }
    if (parser.isSet(sizeOption)) {
        const std::optional<QSize> size = sizeOf(parser.value(sizeOption));
        if (!size) return usage(QStringLiteral("--size needs WIDTHxHEIGHT, each 64 to 8192"));
        command.size = *size;
    }
    return runGraph(command, stderr);
}

}  // namespace vexmon
