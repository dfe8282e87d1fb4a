/*
 * Fills a window with a report's list and carries out Save As, Print and Print Preview on it.
 * handlesCommand names the ids that runCommand acts on, so a new command has to be added to both.
 * Save As ends in saveAs, which can also be called with a path and no dialog.
 */
#include "ui/report_view.h"

#include <QFileDialog>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/string_table.h"
#include "ui/commands.h"
#include "ui/report_print.h"

namespace vexmon {

CReportView::CReportView(CReportDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_list(new CRptListCtrl(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setWindowTitle(document.title());
}

int CReportView::saveAs(const QString& path, ReportTextForm form)
{
    // The result is 0 or the string number of the message to show.
    const int result = saveReportFile(path, m_list->table(), form);
    if (result != 0) ShowMessageText(loadString(result), MB_OK);
    return result;
}

void CReportView::OnFileSaveAs()
{
    const QStringList filters = {tr("Tab Delimited Text (.txt) (*.txt)"), tr("Comma Delimited Text (.*txt) (*.txt)")};
    QFileDialog dialog(window(), QString(), QStringLiteral("Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The order of the filters matters: index 1 is comma, and 0 or a filter not found (-1) saves
    // with tabs.
    const ReportTextForm form =
        filters.indexOf(dialog.selectedNameFilter()) == 1 ? ReportTextForm::Comma : ReportTextForm::Tab;
    saveAs(dialog.selectedFiles().front(), form);
}

bool CReportView::handlesCommand(int id) const
{
    return id == kCmdSaveAs || id == kCmdPrint || id == kCmdPrintPreview;
}

void CReportView::runCommand(int id)
{
    switch (id) {
    case kCmdSaveAs: OnFileSaveAs(); break;
    case kCmdPrint:
    case kCmdPrintPreview: printList(window(), *m_list, id == kCmdPrintPreview, windowTitle()); break;
    default: break;
    }
}

}  // namespace vexmon
