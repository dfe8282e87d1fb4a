// Printing of a list window, event list or report alike: the column headings
// and the rows (all, or the selected ones) as lines of cells in Times New Roman
// at a chosen size, the columns scaled to the page width and a cell too long
// for its column wrapped onto further lines. Every page carries a header (the
// window's title and when it was printed, then the headings) and a footer
// ("Page N of M").
//
//   CReport report;
//   report.ResetPrintJob(fontSizeIndex, title);
//   report.LoadListForPrint(list, selectedOnly);
//   printReport(report, printer);                  // the print dialog's printer, or a PDF
//
// printList() is the views' Print and Print Preview: CReportDlg, the 2613 check,
// then the print dialog or the preview.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QFontMetrics;
class QPainter;
class QPrinter;

namespace vexmon {

class CRListCtrl;

// The text in lines no wider than width: broken at blanks where it can be, a
// word wider than a line by characters. Never empty: an empty text is one empty line.
QStringList wrapText(const QString& text, int width, const QFontMetrics& metrics);

class CReport {
public:
    // Point sizes by font size index; any other index prints at 10 points.
    static constexpr int kFontSizes[] = {8, 9, 10, 12, 14, 16};
    static constexpr int kDefaultFontSize = 10;

    // Empties the job and keeps the font size index and the title; the time
    // printed on every page is now. Page 1 starts at line 0.
    void ResetPrintJob(int fontSizeIndex, const QString& title = QString());
    // The list's headings and column widths, and its rows in list order (with
    // selectedOnly, the selected ones), each row's cells joined by tabs.
    void LoadListForPrint(const CRListCtrl& list, bool selectedOnly);
    // The same from texts, for lists that are not on screen.
    void loadLines(const QStringList& headings, const std::vector<int>& widths, const std::vector<QStringList>& rows);

    // Whether page `page` has lines to print; before the layout only page 1 is known.
    bool ContinuePrinting(int page) const;
    // Lays out (on the first call: fonts, lines per page, scaled columns,
    // wrapped cells, every page's rows) and draws page `page` on the painter,
    // whose device is the printer or the preview's; with draw false the page is
    // only laid out. False once the last page has been printed.
    bool PrintPage(QPainter& painter, int page, bool draw = true);

    int pointSize() const;
    int linesPerPage() const { return m_linesPerPage; }
    // The number of pages, known once laid out (0 before).
    int pageCount() const { return m_laidOut ? static_cast<int>(m_pageStarts.size()) - 1 : 0; }
    const QStringList& lines() const { return m_lines; }
    const QString& headings() const { return m_headings; }
    const std::vector<int>& columnStops() const { return m_stops; }

private:
    void layOut(QPainter& painter);
    // Each cell of the tab-joined line wrapped to its column.
    std::vector<QStringList> wrapCells(const QString& line, const QFontMetrics& metrics, int gap) const;
    static int heightOf(const std::vector<QStringList>& cells);
    // Draws the wrapped cells with their first line at y; the lines below `bottom` are left out.
    void drawCells(QPainter& painter, const std::vector<QStringList>& cells, int y, int bottom) const;

    int m_fontSizeIndex = 2;
    QString m_title;
    QDateTime m_printedAt;
    int m_lineHeight = 0;
    int m_linePitch = 0;
    int m_linesPerPage = 0;
    int m_bodyLines = 0;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    bool m_laidOut = false;
    std::vector<int> m_stops;  // right edge of every column from the left margin
    QString m_headings;        // each heading followed by a tab
    QStringList m_lines;
    std::vector<QStringList> m_wrappedHeadings;
    std::vector<std::vector<QStringList>> m_wrappedLines;
    std::vector<int> m_pageStarts{0};  // first line of page n + 1; the last entry ends the job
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
bool LoadPrintJob(CReport& report, const CRListCtrl& list, int reportType, int fontSizeIndex,
                  const QString& title = QString());

// A view's Print (preview false) or Print Preview of the list, titled on every page.
void printList(QWidget* parent, const CRListCtrl& list, bool preview, const QString& title);

}  // namespace vexmon
