// A report window: the document (title, the saved file it came from, the
// date-time flag the graphs read) and the view, whose list fills the window.
// The view saves the report as tab- or comma-separated text.
//
//   auto document = std::make_unique<CReportDoc>(title);
//   auto* view = new CReportView(*document);
//   view->list().setTable(std::move(table), CRptListCtrl::Widths::FitContents);
//   frame.addDocumentWindow(view, std::move(document));
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include "ui/document_commands.h"
#include "ui/rpt_list_ctrl.h"

namespace vexmon {

class CReportDoc final : public QObject {
    Q_OBJECT
public:
    explicit CReportDoc(QString title, QString path = {}) : m_title(std::move(title)), m_path(std::move(path)) {}

    const QString& title() const { return m_title; }
    // The file the report was read from; empty for a built report.
    const QString& path() const { return m_path; }
    // 1 when a built report's key is a date and time: graphs then order rows as times.
    int dateTimeFlag() const { return m_dateTimeFlag; }
    void setDateTimeFlag(int flag) { m_dateTimeFlag = flag; }

private:
    QString m_title;
    QString m_path;
    int m_dateTimeFlag = 0;
};

class CReportView final : public QWidget, public DocumentCommands {
    Q_OBJECT
public:
    explicit CReportView(CReportDoc& document, QWidget* parent = nullptr);

    CReportDoc& document() { return m_document; }
    CRptListCtrl& list() { return *m_list; }

    // Save As: the file dialog ("Report", tab or comma form), then the save;
    // 2506 when it fails, the old file kept.
    void OnFileSaveAs();
    // 0, or 2506 after showing it.
    int saveAs(const QString& path, ReportTextForm form);

    bool handlesCommand(int id) const override;
    void runCommand(int id) override;
    // The list's "&Graph" menu.
    QMenu* documentMenu() override { return &m_list->graphMenu(); }

private:
    CReportDoc& m_document;
    CRptListCtrl* m_list;
};

}  // namespace vexmon
