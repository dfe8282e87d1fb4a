/*
 * Shows a graph document in a tab of the main frame and carries out its save, print and edit
 * commands. The view passes edits and saves to the document, whose signals bring the new graph and
 * title back to the screen. The free functions build such windows: a report's command runs the
 * selection dialog and makes a document, a saved file is read into one, and both end in
 * openGraphWindow, which hands the document to the frame. The view holds only a reference, so the
 * document must outlive it.
 */
#include "ui/graph_view.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/string_table.h"
#include "graphs/graph_chart.h"
#include "ui/alert_view.h"
#include "ui/commands.h"
#include "ui/graph_dlg.h"
#include "ui/graph_doc.h"
#include "ui/graph_editor.h"
#include "ui/graph_selection.h"
#include "ui/icons.h"
#include "ui/main_frame.h"
#include "ui/report_view.h"
#include "ui/report_windows.h"

namespace vexmon {

namespace {

// The chart is laid out at this width on the page's proportions, so that its
// texts keep their screen sizes against the plot whatever the printer's resolution.
constexpr qreal kPrintLayoutWidth = 1000.0;

}  // namespace

CGraphView::CGraphView(CGraphDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_chart(new GraphChartView(document.graph(), this))
{
    m_chart->setObjectName(QStringLiteral("graph chart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    setWindowTitle(document.title());
    connect(&document, &CGraphDocument::titleChanged, this, &QWidget::setWindowTitle);
    // The signal carries no data, so the graph is fetched from the document each time it fires.
    connect(&document, &CGraphDocument::graphChanged, this, [this] { m_chart->setGraph(m_document.graph()); });
}

void CGraphView::OnFileSave()
{
    if (m_document.path().isEmpty()) {
        OnFileSaveAs();
        return;
    }
    m_document.saveAs(m_document.path());
}

bool CGraphView::canClose()
{
    if (!m_document.isModified()) return true;
    switch (
        ShowMessageText(loadString(kStrSaveGraphChanges).arg(m_document.title()), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // OnFileSave reports no result, so the document is asked again: whatever leaves it modified,
    // such as a cancelled Save As dialog, keeps the window open.
    case IDYES: OnFileSave(); return !m_document.isModified();
    case IDNO: return true;
    default: return false;
    }
}

void CGraphView::OnFileSaveAs()
{
    QString name = m_document.path();
    // A slash in the title would be taken for a folder separator, so a graph titled "CPU/Disk" is
    // proposed as "CPU_Disk". A document that has a path proposes that path unchanged.
    if (name.isEmpty()) name = QString(m_document.title()).replace(u'/', u'_');
    QFileDialog dialog(window(), QString(), name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("Graph Files (.gph) (*.gph)")});
    dialog.setDefaultSuffix(QStringLiteral("gph"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    m_document.saveAs(dialog.selectedFiles().front());
}

void CGraphView::OnGraphWizard()
{
    CGraphEditorDlg editor(m_document.graph(), window());
    if (editor.exec() == QDialog::Accepted) m_document.setGraph(editor.graph());
}

bool CGraphView::handlesCommand(int id) const
{
    // Keep this list in step with the cases of runCommand: an id named only here would be claimed
    // by the view and then do nothing.
    return id == kCmdSave || id == kCmdSaveAs || id == kCmdPrint || id == kCmdPrintPreview || id == kCmdGraphWizard;
}

void CGraphView::runCommand(int id)
{
    switch (id) {
    case kCmdSave: OnFileSave(); break;
    case kCmdSaveAs: OnFileSaveAs(); break;
    case kCmdGraphWizard: OnGraphWizard(); break;
    case kCmdPrint:
    case kCmdPrintPreview: {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(m_document.title());
        const GraphData& graph = m_document.graph();
        if (id == kCmdPrintPreview) {
            QPrintPreviewDialog preview(&printer, window());
            // The preview can emit this more than once, for instance after a change of page
            // settings, and each time the graph is drawn afresh on the printer passed in. The
            // captured reference is used only while exec() runs, within this block.
            connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                    [&graph](QPrinter* target) { printGraph(graph, *target); });
            preview.exec();
        } else if (QPrintDialog dialog(&printer, window()); dialog.exec() == QDialog::Accepted) {
            printGraph(graph, printer);
        }
        break;
    }
    default: break;
    }
}

bool printGraph(const GraphData& graph, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The painter's origin is the printable area's corner.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // The height follows the page's proportions: a printable area of 6000 by 4000 pixels gives a
    // layout of about 1000 by 667, which render then enlarges six times. Were the proportions
    // different, render would keep the scene's own by default and leave part of the page empty.
    const QSizeF layout(kPrintLayoutWidth, kPrintLayoutWidth * page.height() / page.width());
    QGraphicsScene scene;
    // Ownership is released because addItem makes the scene the owner, and the scene deletes the
    // chart when this function ends.
    QChart* chart = createGraphChart(graph).release();
    scene.addItem(chart);
    chart->resize(layout);
    scene.setSceneRect(QRectF(QPointF(0, 0), layout));
    // The chart lays out its axes and series through posted events.
    QCoreApplication::processEvents();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, page, scene.sceneRect());
    return painter.end();
}

CGraphView* openGraphWindow(CMainFrame& frame, std::unique_ptr<CGraphDocument> document)
{
    // The view is made while the pointer is still held here. Moving the unique_ptr to the frame on
    // the next line does not move the document itself, so the view's reference still names the
    // same object.
    auto* view = new CGraphView(*document);
    CChildFrame* window = frame.addDocumentWindow(view, std::move(document));
    // Copied once by hand, since titleChanged, connected below, tells only of later changes.
    window->setWindowTitle(view->windowTitle());
    // A graph is titled as its report: the chart picture tells the two tabs apart.
    window->setWindowIcon(commandIcon(kCmdReportWizard));
    QObject::connect(&view->document(), &CGraphDocument::titleChanged, window, &QWidget::setWindowTitle);
    return view;
}

CGraphView* graphFromReport(CMainFrame& frame, CReportView& report, int command)
{
    const std::optional<GraphKind> kind = graphKindFromCommand(command);
    if (!kind) return nullptr;
    const ReportTable& table = report.list().table();
    GraphSelection selection(table, *kind, report.list().selectedRowsInOrder());
    {
        // The dialog has a block of its own, so it is gone before the graph window is made. The
        // choices are read afterwards from the selection, which outlives it.
        CGraphDlg dialog(selection, &frame);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
    }
    GraphRequest request;
    request.title = report.document().title();
    request.dateTimeReport = report.document().dateTimeFlag() != 0;
    selection.fillRequest(request);
    return openGraphWindow(frame, CGraphDocument::fromRequest(table, request));
}

CGraphView* openSavedGraph(CMainFrame& frame, const QString& path)
{
    std::unique_ptr<CGraphDocument> document = CGraphDocument::open(path);
    return document != nullptr ? openGraphWindow(frame, std::move(document)) : nullptr;
}

}  // namespace vexmon
