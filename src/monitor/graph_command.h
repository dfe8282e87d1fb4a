// `vexmon graph [--kind N] [--columns A,B,...] [--rows I,J,...] IN OUT`: a saved
// report (tab or comma form) or a ".gph" file drawn as a PNG or SVG picture, or
// saved as a ".gph" file, offscreen with the graph window's own chart.
//
//   return runGraphCommand(argc, argv);   // makes its own QApplication
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <vector>

namespace vexmon {

inline constexpr int kGraphWritten = 0;
inline constexpr int kGraphFileFailed = 1;  // IN cannot be read, OUT cannot be written
inline constexpr int kGraphBadRequest = 2;  // usage, kind, columns or rows that do not fit IN

inline constexpr int kDefaultGraphWidth = 1024;
inline constexpr int kDefaultGraphHeight = 768;

struct GraphCommand {
    QString input;
    QString output;
    std::optional<int> typeNumber;         // the Graph menu's graph type number; 3 (vertical bar) when not given
    std::optional<QStringList> columns;    // headings; every value column (a pie: the first) when not given
    std::optional<std::vector<int>> rows;  // 1 for the first row under the heading; every row when not given
    QSize size{kDefaultGraphWidth, kDefaultGraphHeight};
};

// Needs a QApplication (the offscreen platform will do). Messages go to `err`.
int runGraph(const GraphCommand& command, std::FILE* err);

// The whole command: argv[1] is "graph". Uses the offscreen platform unless
// QT_QPA_PLATFORM names another, so no display is needed.
int runGraphCommand(int argc, char* argv[]);

}  // namespace vexmon
