// Printing of a list window, event list or report alike: the column headings
// and the rows (all, or the selected ones) as lines of cells in Times New Roman
// at a chosen size, the columns scaled to the page width and cells cut to their
// columns with "...", the headings on top of every page and "Page N" at its foot.
//
//   CReport report;
//   report.ResetPrintJob(fontSizeIndex);
//   report.LoadListForPrint(list, selectedOnly);
//   printReport(report, printer);                  // the print dialog's printer, or a PDF
//
// printList() is the views' Print and Print Preview: CReportDlg, the 2613 check,
// then the print dialog or the preview.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QPainter;
class QPrinter;

namespace vexmon {

class CRListCtrl;

class CReport {
public:
    // Point sizes by font size index; any other index prints at 10 points.
    static constexpr int kFontSizes[] = {8, 9, 10, 12, 14, 16};
    static constexpr int kDefaultFontSize = 10;

    // Empties the job and keeps the font size index; page 1 starts at line 0.
    void ResetPrintJob(int fontSizeIndex);
    // The list's headings and column widths, and its rows in list order (with
    // selectedOnly, the selected ones), each row's cells joined by tabs.
    void LoadListForPrint(const CRListCtrl& list, bool selectedOnly);
    // The same from texts, for lists that are not on screen.
    void loadLines(const QStringList& headings, const std::vector<int>& widths, const std::vector<QStringList>& rows);

    // Whether page `page` has lines to print; false when its start is not known yet.
    bool ContinuePrinting(int page) const;
    // Lays out (on the first page: fonts, lines per page, scaled columns, cut
    // cells) and draws page `page` on the painter, whose device is the printer
    // or the preview's. Pages are laid out in order from 1; with draw false the
    // page is only laid out. False once the last page has been printed.
    bool PrintPage(QPainter& painter, int page, bool draw = true);

    int pointSize() const;
    int linesPerPage() const { return m_linesPerPage; }
    const QStringList& lines() const { return m_lines; }
    const QString& headings() const { return m_headings; }
    const std::vector<int>& columnStops() const { return m_stops; }

private:
    void layOut(QPainter& painter);
    QString cutCells(const QString& line, const QFont& font, QPainter& painter) const;

    int m_fontSizeIndex = 2;
    int m_lineHeight = 0;
    int m_linePitch = 0;
    int m_linesPerPage = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    bool m_laidOut = false;
    std::vector<int> m_stops;  // right edge of every column from the left margin
    QString m_headings;        // each heading followed by a tab
    QStringList m_lines;
    std::vector<int> m_pageStarts{0};  // first line of page n + 1
    std::optional<QFont> m_normal;
    std::optional<QFont> m_bold;
};

// Prints every page of the job, honouring the printer's page range (pages are
// laid out from 1 and only those in the range are drawn). False when the
// printer could not be started.
bool printReport(CReport& report, QPrinter& printer);

// Dialog 208 "Select Report": all or selected items and the font size, read
// from and written back to section "Report" ("ReportType", "FontSize").
class CReportDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CReportDlg(bool showFontSize, QWidget* parent = nullptr);
    ~CReportDlg() override;

    // 0 all items, 1 selected items.
    int reportType() const;
    int fontSizeIndex() const;
    void setReportType(int type);
    void setFontSizeIndex(int index);

private:
    QButtonGroup* m_type;
    QComboBox* m_fontSize;
    int m_storedType = 0;
    int m_storedFontSize = 2;
};

// A new job of the list: all items (reportType 0) or the selected ones (1), at
// the font size index. False after 2613 when selected items are asked for and
// none is selected.
bool LoadPrintJob(CReport& report, const CRListCtrl& list, int reportType, int fontSizeIndex);

// A view's Print (preview false) or Print Preview of the list.
void printList(QWidget* parent, const CRListCtrl& list, bool preview);

}  // namespace vexmon
