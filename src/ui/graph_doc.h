// A graph window's document: the graph drawn (made once from a report window's
// request, or read from a ".gph" file), the window's title and the file it was
// read from or saved to. It is independent of the report once made.
//
//   auto document = CGraphDocument::fromRequest(table, request);  // titled by the report
//   auto opened = CGraphDocument::open(path);   // null after the file's message was shown
//   document->saveAs(path);                     // false after the message; the old file kept
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "graphs/graph_data.h"

namespace vexmon {

class CGraphDocument final : public QObject {
    Q_OBJECT
public:
    CGraphDocument(GraphData graph, QString title, QString path = {});

    // The report's table drawn as the request asks; the window is titled by the report.
    static std::unique_ptr<CGraphDocument> fromRequest(const ReportTable& table, const GraphRequest& request);
    // A saved graph, titled by its file name. Null when it is not a graph file of
    // ours, is of a newer version, is damaged or cannot be read: the message has
    // been shown through the error box.
    static std::unique_ptr<CGraphDocument> open(const QString& path);

    const GraphData& graph() const { return m_graph; }
    // The editor's changes.
    void setGraph(GraphData graph);
    const QString& title() const { return m_title; }
    // The ".gph" file; empty for a graph never saved.
    const QString& path() const { return m_path; }
    // Changed in the Graph Editor since it was made, opened or last saved.
    bool isModified() const { return m_modified; }

    // Writes the graph to the file, which then names the window. False after the
    // message was shown; the old file stays as it was.
    bool saveAs(const QString& path);

signals:
    void titleChanged(const QString& title);
    void graphChanged();

private:
    GraphData m_graph;
    QString m_title;
    QString m_path;
    bool m_modified = false;
};

}  // namespace vexmon
