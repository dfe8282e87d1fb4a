/*
 * Holds one graph with its title, file path and modified flag, built from a report table or read
 * from a file. Changes are announced by signals, so views can follow without polling.
 */
#include "ui/graph_doc.h"

#include <QFileInfo>

#include <utility>

#include "base/error_box.h"
#include "graphs/gph_file.h"

namespace vexmon {

CGraphDocument::CGraphDocument(GraphData graph, QString title, QString path)
    : m_graph(std::move(graph)), m_title(std::move(title)), m_path(std::move(path))
{
}

std::unique_ptr<CGraphDocument> CGraphDocument::fromRequest(const ReportTable& table, const GraphRequest& request)
{
    return std::make_unique<CGraphDocument>(buildGraphData(table, request), request.title);
}

// The user has already seen the message when this returns null, so a caller need not report the
// failure again.
std::unique_ptr<CGraphDocument> CGraphDocument::open(const QString& path)
{
    GraphData graph;
    QString message;
    if (readGphFile(path, graph, message) != GphStatus::Ok) {
        ShowMessageText(message, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    return std::make_unique<CGraphDocument>(std::move(graph), QFileInfo(path).fileName(), path);
}

void CGraphDocument::setGraph(GraphData graph)
{
    m_graph = std::move(graph);
    // Set before the signal, so a slot that checks the flag sees the new state.
    m_modified = true;
    emit graphChanged();
}

bool CGraphDocument::saveAs(const QString& path)
{
    QString message;
    // A failed save returns before any member changes, keeping the old path, title and modified
    // flag.
    if (saveGphFile(path, m_graph, message) != GphStatus::Ok) {
        ShowMessageText(message, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_path = path;
    m_modified = false;
    m_title = QFileInfo(path).fileName();
    emit titleChanged(m_title);
    return true;
}

}  // namespace vexmon
