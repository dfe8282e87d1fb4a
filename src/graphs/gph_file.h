// ".gph" graph files: the graph model as our own versioned JSON.
//
//   { "magic": "vexmon-graph", "version": 1, "title": "...", "kind": 3,
//     "legend": true, "labels": ["Jan", ...],
//     "groups": [ { "name": "Count", "values": [12, ...], "colour": "#1f77b4" }, ... ] }
//
// "kind" is the graph type number (3 vertical bar, ...); "colour" is left out
// for a group in the palette's colour. A file that is not ours, of a newer
// version or damaged loads nothing.
//
//   QString message;
//   if (readGphFile(path, graph, message) != GphStatus::Ok) ...show message...
//   if (saveGphFile(path, graph, message) != GphStatus::Ok) ...show message, the old file kept...
#pragma once

#include <QByteArray>
#include <QString>

#include "graphs/graph_data.h"

namespace vexmon {

inline constexpr char kGphMagic[] = "vexmon-graph";
inline constexpr int kGphVersion = 1;

enum class GphStatus : int {
    Ok = 0,
    CannotOpen,    // the file could not be opened or read
    NotGraphFile,  // not JSON of ours
    NewerVersion,  // written by a newer program
    Damaged,       // ours, but a field is missing or wrong
    CannotWrite,   // saving failed; the old file is as it was
};

QByteArray gphText(const GraphData& graph);

// Fills `graph` only on Ok; otherwise `message` says what is wrong, naming `name`
// (the file's name) when it is not empty.
GphStatus parseGphText(const QByteArray& text, GraphData& graph, QString& message, const QString& name = QString());

GphStatus readGphFile(const QString& path, GraphData& graph, QString& message);

// Writes through a temporary file that replaces the old one only once complete.
GphStatus saveGphFile(const QString& path, const GraphData& graph, QString& message);

}  // namespace vexmon
