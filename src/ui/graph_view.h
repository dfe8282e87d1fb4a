// A graph window: the document's graph drawn by the chart view (the value tip
// at the pointer), with Save, Save As (".gph"), Print, Print Preview and the
// Graph Editor (710). Graph windows are tabs of the main frame like the report
// windows; one is made from a report window's graph command through the
// selection dialog, or from a ".gph" file.
//
//   graphFromReport(frame, reportView, 606);   // the dialog, then a pie window
//   openSavedGraph(frame, path);               // null after the file's message
#pragma once

#include <QWidget>

#include <memory>

#include "ui/document_commands.h"

class QPrinter;

namespace vexmon {

class CGraphDocument;
class CMainFrame;
class CReportView;
class GraphChartView;
struct GraphData;

class CGraphView final : public QWidget, public DocumentCommands {
    Q_OBJECT
public:
    explicit CGraphView(CGraphDocument& document, QWidget* parent = nullptr);

    CGraphDocument& document() { return m_document; }
    GraphChartView& chartView() { return *m_chart; }

    // Save: to the document's file, or Save As when it has none.
    void OnFileSave();
    // Save As: the file dialog ("Graph Files (.gph)"), then the save.
    void OnFileSaveAs();
    // 710: the Graph Editor; its OK changes the graph and draws it anew.
    void OnGraphWizard();

    bool handlesCommand(int id) const override;
    void runCommand(int id) override;
    // A graph with changes asks whether to save them: Yes saves (Save As for a
    // graph never saved), No drops them, Cancel keeps the window.
    bool canClose() override;

private:
    CGraphDocument& m_document;
    GraphChartView* m_chart;
};

// Draws the graph over the printer's whole page. False when the printer could
// not be started.
bool printGraph(const GraphData& graph, QPrinter& printer);

// A graph window for the document, shown as a tab of the frame.
CGraphView* openGraphWindow(CMainFrame& frame, std::unique_ptr<CGraphDocument> document);
// A report window's graph command (600 to 613): the selection dialog, then on
// OK the graph window. Null when cancelled.
CGraphView* graphFromReport(CMainFrame& frame, CReportView& report, int command);
// File Open of a ".gph" file; null after the file's message was shown.
CGraphView* openSavedGraph(CMainFrame& frame, const QString& path);

}  // namespace vexmon
