/*
 * Prints a list as a paged table, or previews it, after asking which rows and what font size. The
 * rows are copied as text into a CReport; the first PrintPage call measures them against the
 * painter's device, wraps the cells and fixes the page breaks, and later calls only draw from that
 * layout. printReport drives the pages, and printList ties together the options dialog, the loaded
 * job and the printer or preview. The order is reset, load, print, since loading appends to what
 * is there and a laid-out report stays fitted to its first device.
 */
#include "ui/report_print.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "base/clock.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "ui/help_window.h"
#include "ui/rlist_ctrl.h"

namespace vexmon {

namespace {

constexpr int kPointsPerInch = 72;
// The margins and the room between cells, in 1200ths of an inch (device units
// of a 1200-dpi printer).
constexpr int kMarginUnits = 200;
constexpr int kCellGapUnits = 5;
constexpr int kUnitsPerInch = 1200;
// Lines of a page around the body: the title line, a blank line and, after the
// headings, another; a blank line and the page number below.
constexpr int kLinesAboveHeadings = 2;
constexpr int kLinesBelowHeadings = 1;
constexpr int kLinesBelowBody = 2;

const char kReportSection[] = "Report/";

int inDeviceUnits(int units, int dpi)
{
    // Multiplied in 64 bits, then truncated: 200 units at 600 dpi give 100 pixels, and 5 units
    // give 2.
    return static_cast<int>(qint64{units} * dpi / kUnitsPerInch);
}

// The longest start of the text that fits the width, by halving; at least one
// character, so that wrapping always goes on.
qsizetype fittingLength(QStringView text, int width, const QFontMetrics& metrics)
{
    qsizetype low = 1;
    qsizetype high = text.size();
    while (low < high) {
        // Rounded up so that the range shrinks on each pass: with low 3 and high 4, rounding down
        // would try 3 for ever once it fits.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle).toString()) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

// Fills each line with as many words as fit and breaks a word only when it is wider than a whole
// line. With room for ten equal characters, "disk failure on unit" becomes "disk", "failure on",
// "unit". Runs of spaces shrink to one. The width must not be negative, or the loop that breaks
// words would not end; wrapCells passes at least 1.
QStringList wrapText(const QString& text, int width, const QFontMetrics& metrics)
{
    QStringList lines;
    QString line;
    const auto push = [&lines, &line] {
        lines.append(line);
        line.clear();
    };
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + u' ' + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) push();
        QStringView rest(word);
        while (metrics.horizontalAdvance(rest.toString()) > width) {
            const qsizetype length = fittingLength(rest, width, metrics);
            lines.append(rest.left(length).toString());
            rest = rest.mid(length);
        }
        line = rest.toString();
    }
    // Empty text still gives one empty line, while a long word that was used up exactly adds none.
    if (!line.isEmpty() || lines.isEmpty()) push();
    return lines;
}

// Drops both the content and the layout of the last job. It has to come before loading, because
// loadLines appends to the headings, stops and lines. The time is taken once here, so the pages of
// a job carry the same one.
void CReport::ResetPrintJob(int fontSizeIndex, const QString& title)
{
    m_title = title;
    m_printedAt = Clock::now();
    m_wrappedHeadings.clear();
    m_wrappedLines.clear();
    m_normal.reset();
    m_bold.reset();
    m_lines.clear();
    m_headings.clear();
    m_pageStarts.assign(1, 0);
    m_linesPerPage = 0;
    m_stops.clear();
    m_leftMargin = 0;
    m_rightMargin = 0;
    m_laidOut = false;
    m_fontSizeIndex = fontSizeIndex;
}

int CReport::pointSize() const
{
    constexpr int kSizes = static_cast<int>(std::size(kFontSizes));
    return m_fontSizeIndex >= 0 && m_fontSizeIndex < kSizes ? kFontSizes[m_fontSizeIndex] : kDefaultFontSize;
}

// Stores column edges rather than widths: widths 100, 50 and 80 become stops 100, 150 and 230. A
// missing or negative width counts as 0, and a row shorter than the headings is filled with empty
// cells, so lines and stops agree in number of columns. A tab ends each cell, the last included.
void CReport::loadLines(const QStringList& headings, const std::vector<int>& widths,
                        const std::vector<QStringList>& rows)
{
    m_laidOut = false;
    int sum = 0;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        sum += std::max(0, i < static_cast<qsizetype>(widths.size()) ? widths[static_cast<std::size_t>(i)] : 0);
        m_stops.push_back(sum);
        m_headings += headings[i] + u'\t';
    }
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < headings.size(); ++i) line += row.value(i) + u'\t';
        m_lines.append(line);
    }
}

void CReport::LoadListForPrint(const CRListCtrl& list, bool selectedOnly)
{
    const QAbstractItemModel* model = list.model();
    // Without a model the job stays without lines, and ContinuePrinting then refuses even page 1.
    if (model == nullptr) return;
    QStringList headings;
    std::vector<int> widths;
    for (int column = 0; column < model->columnCount(); ++column) {
        headings.append(model->headerData(column, Qt::Horizontal).toString());
        widths.push_back(list.columnWidth(column));
    }
    // The last column is stretched to the window: on paper it takes what it holds.
    if (!widths.empty() && list.horizontalHeader()->stretchLastSection()) {
        const int last = model->columnCount() - 1;
        // The wider of contents and heading, but no more than on screen: 600 pixels on screen with
        // hints of 140 and 90 give 140. The cast is needed because QTableView redeclares
        // sizeHintForColumn as protected.
        widths.back() =
            std::min(widths.back(), std::max(static_cast<const QAbstractItemView&>(list).sizeHintForColumn(last),
                                             list.horizontalHeader()->sectionSizeHint(last)));
    }
    std::vector<int> rows;
    if (selectedOnly) {
        rows = list.selectedRowsInOrder();
    } else {
        for (int row = 0; row < model->rowCount(); ++row) rows.push_back(row);
    }
    // The cells are copied as text, so later changes to the list do not reach a loaded job.
    std::vector<QStringList> texts;
    for (const int row : rows) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells.append(model->index(row, column).data().toString());
        }
        texts.push_back(cells);
    }
    loadLines(headings, widths, texts);
}

bool CReport::ContinuePrinting(int page) const
{
    // The page count isn't known before the layout, which printing page 1 brings about; so page 1
    // is let through if there is a line to print, and an empty list prints nothing.
    if (!m_laidOut) return page == 1 && !m_lines.isEmpty();
    return page >= 1 && page <= pageCount();
}

std::vector<QStringList> CReport::wrapCells(const QString& line, const QFontMetrics& metrics, int gap) const
{
    QStringList cells = line.split(u'\t');
    // The tab that ends the last cell leaves one empty piece after it. Just that one is dropped,
    // so a last cell that is itself empty is kept.
    if (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
    std::vector<QStringList> wrapped;
    for (qsizetype i = 0; i < cells.size() && i < static_cast<qsizetype>(m_stops.size()); ++i) {
        const int left = i == 0 ? 0 : m_stops[static_cast<std::size_t>(i - 1)];
        // The gap comes off the right of the cell, which keeps its text clear of the next column.
        // At least 1 remains for wrapText, even in a column of no width.
        const int room = std::max(1, m_stops[static_cast<std::size_t>(i)] - left - gap);
        wrapped.push_back(wrapText(cells[i], room, metrics));
    }
    return wrapped;
}

// A row is as high as its cell with the most lines, and at least one line, so each row moves the
// page on.
int CReport::heightOf(const std::vector<QStringList>& cells)
{
    int height = 1;
    for (const QStringList& cell : cells) height = std::max(height, static_cast<int>(cell.size()));
    return height;
}

// Fits the job to the painter's device. The steps build on each other: font size and line pitch
// first, then the column edges, the wrapping that needs both, and last the page breaks, which need
// the wrapped heights. The stops are overwritten with device units, so the loaded widths are gone
// afterwards.
void CReport::layOut(QPainter& painter)
{
    const QPaintDevice& device = *painter.device();
    // Points to pixels, with half a line added as spacing: 10 points at 600 dpi give a height of
    // 83 and a pitch of 41 + 83 = 124.
    m_lineHeight = static_cast<int>(qint64{pointSize()} * device.logicalDpiY() / kPointsPerInch);
    m_linePitch = std::max(1, m_lineHeight / 2 + m_lineHeight);
    QFont normal(QStringLiteral("Times New Roman"));
    normal.setStyleHint(QFont::Serif);
    normal.setPixelSize(std::max(1, m_lineHeight));
    QFont bold = normal;
    bold.setBold(true);
    m_normal = normal;
    m_bold = bold;

    m_leftMargin = inDeviceUnits(kMarginUnits, device.logicalDpiX());
    m_rightMargin = m_leftMargin;
    const int width = std::max(1, device.width() - m_leftMargin - m_rightMargin);
    const int total = m_stops.empty() ? 0 : m_stops.back();
    const auto columns = static_cast<int>(m_stops.size());
    // The edges are stretched so that the last one meets the right margin: 100, 150, 230 on a
    // width of 4600 become 2000, 3000, 4600. The total was read beforehand, as the loop overwrites
    // it.
    for (int i = 0; i < columns; ++i) {
        // Columns without any width share the page alike.
        m_stops[static_cast<std::size_t>(i)] =
            total > 0 ? static_cast<int>(static_cast<float>(m_stops[static_cast<std::size_t>(i)]) *
                                         (static_cast<float>(width) / static_cast<float>(total)))
                      : width * (i + 1) / columns;
    }

    const int gap = inDeviceUnits(kCellGapUnits, device.logicalDpiX());
    // Measured in bold because the headings are drawn in bold; the normal font's metrics would let
    // lines run too wide.
    m_wrappedHeadings = wrapCells(m_headings, QFontMetrics(bold, &device), gap);
    const QFontMetrics metrics(normal, &device);
    m_wrappedLines.clear();
    m_wrappedLines.reserve(static_cast<std::size_t>(m_lines.size()));
    for (const QString& line : m_lines) m_wrappedLines.push_back(wrapCells(line, metrics, gap));

    // A page too short for a body line still prints one, so the job ends.
    m_linesPerPage = device.height() / m_linePitch;
    // One-line headings make 2 + 1 + 1 + 2 = 6 lines around the body, so a page of 48 lines holds
    // 42 body lines.
    const int aroundBody = kLinesAboveHeadings + heightOf(m_wrappedHeadings) + kLinesBelowHeadings + kLinesBelowBody;
    m_bodyLines = std::max(1, m_linesPerPage - aroundBody);
    m_linesPerPage = std::max(m_linesPerPage, aroundBody + 1);

    // Every page's first row: a row goes whole onto the next page unless it starts one.
    m_pageStarts.assign(1, 0);
    int used = 0;
    for (std::size_t row = 0; row < m_wrappedLines.size(); ++row) {
        const int height = heightOf(m_wrappedLines[row]);
        // With 42 body lines and 41 used, a row of two lines opens the next page. The test for
        // used > 0 keeps a row taller than a page from leaving an empty page before it; drawCells
        // cuts that row at the bottom.
        if (used > 0 && used + height > m_bodyLines) {
            m_pageStarts.push_back(static_cast<int>(row));
            used = 0;
        }
        used += height;
    }
    // The closing entry lets page p run from entry p - 1 up to entry p: with 75 rows, 0, 40, 75
    // means rows 0 to 39 and 40 to 74.
    m_pageStarts.push_back(static_cast<int>(m_wrappedLines.size()));
    m_laidOut = true;
}

void CReport::drawCells(QPainter& painter, const std::vector<QStringList>& cells, int y, int bottom) const
{
    for (std::size_t i = 0; i < cells.size() && i < m_stops.size(); ++i) {
        const int left = m_leftMargin + (i == 0 ? 0 : m_stops[i - 1]);
        const int right = m_leftMargin + m_stops[i];
        for (qsizetype n = 0; n < cells[i].size(); ++n) {
            const int top = y + static_cast<int>(n) * m_linePitch;
            // A line that would cross the bottom is left out, so an overlong row can't run into
            // the page number. Headings pass INT_MAX and are not cut.
            if (top + m_linePitch > bottom) break;
            painter.drawText(QRect(left, top, std::max(0, right - left), m_linePitch), Qt::AlignLeft | Qt::AlignTop,
                             cells[i][n]);
        }
    }
}

// Returns whether another page follows, and false for a page that doesn't exist. With draw false
// it paints nothing but still lays the job out on first use, which is how printReport passes over
// pages before a range.
bool CReport::PrintPage(QPainter& painter, int page, bool draw)
{
    if (!m_laidOut) layOut(painter);
    if (page < 1 || page > pageCount()) return false;
    const int first = m_pageStarts[static_cast<std::size_t>(page - 1)];
    const int end = m_pageStarts[static_cast<std::size_t>(page)];
    if (draw) {
        const int width = painter.device()->width();
        const QRect titleLine(m_leftMargin, 0, std::max(0, width - m_leftMargin - m_rightMargin), m_linePitch);
        painter.setFont(*m_bold);
        painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignTop, m_title);
        painter.setFont(*m_normal);
        painter.drawText(titleLine, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Printed %1").arg(QLocale().toString(m_printedAt, QLocale::ShortFormat)));
        painter.setFont(*m_bold);
        drawCells(painter, m_wrappedHeadings, kLinesAboveHeadings * m_linePitch, INT_MAX);
        painter.setFont(*m_normal);
        // Must count the same lines above the body as layOut did, or the rows would no longer fit
        // the page breaks.
        const int bodyTop = (kLinesAboveHeadings + heightOf(m_wrappedHeadings) + kLinesBelowHeadings) * m_linePitch;
        const int bodyBottom = bodyTop + m_bodyLines * m_linePitch;
        int y = bodyTop;
        for (int row = first; row < end; ++row) {
            const std::vector<QStringList>& cells = m_wrappedLines[static_cast<std::size_t>(row)];
            drawCells(painter, cells, y, bodyBottom);
            y += heightOf(cells) * m_linePitch;
        }
        painter.drawText(QRect(0, (m_linesPerPage - 1) * m_linePitch, width, m_linePitch),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page).arg(pageCount()));
    }
    return page < pageCount();
}

bool printReport(CReport& report, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = ranged ? printer.fromPage() : 1;
    // A range whose end lies before its start runs to the last page.
    const int last = ranged && printer.toPage() >= first ? printer.toPage() : INT_MAX;
    bool drawn = false;
    // Counting starts at 1 even for a later range: the first call makes the layout, and without it
    // ContinuePrinting would refuse any page but 1.
    for (int page = 1; page <= last && report.ContinuePrinting(page); ++page) {
        const bool inRange = page >= first;
        // Beginning the painter has already opened the first sheet, so a new one is asked for only
        // between drawn pages; otherwise a blank sheet would come out first.
        if (inRange && drawn) printer.newPage();
        report.PrintPage(painter, page, inRange);
        drawn = drawn || inRange;
    }
    return painter.end();
}

// Starts from the choices last confirmed. The stored members hold what was read and change only on
// OK, so after Cancel the destructor writes the old values back.
CReportDlg::CReportDlg(bool showFontSize, QWidget* parent)
    : QDialog(parent), m_type(new QButtonGroup(this)), m_fontSize(new QComboBox(this))
{
    setWindowTitle(tr("Select Report"));
    const auto store = openSettingsStore();
    m_storedType = readInt(*store, QLatin1String(kReportSection) + QLatin1String("ReportType"), 0);
    m_storedFontSize = readInt(*store, QLatin1String(kReportSection) + QLatin1String("FontSize"), 2);

    auto* group = new QGroupBox(tr("Select the type of report to print:"), this);
    auto* all = new QRadioButton(tr("&All items"), group);
    auto* selected = new QRadioButton(tr("&Selected items"), group);
    // The button ids are the report types themselves, as returned by reportType() and kept in the
    // settings.
    m_type->addButton(all, 0);
    m_type->addButton(selected, 1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(all);
    groupLayout->addWidget(selected);

    auto* label = new QLabel(tr("Select &font point size:"), this);
    label->setBuddy(m_fontSize);
    for (const int size : CReport::kFontSizes) m_fontSize->addItem(QString::number(size));
    label->setVisible(showFontSize);
    m_fontSize->setVisible(showFontSize);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connectHelp(*this, buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_storedType = reportType();
        m_storedFontSize = fontSizeIndex();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(label);
    layout->addWidget(m_fontSize);
    layout->addWidget(buttons);
    // Set only now, when the buttons and sizes exist. The setters also catch odd stored values: an
    // unknown type selects all items, an index out of range the third size.
    setReportType(m_storedType);
    setFontSizeIndex(m_storedFontSize);
}

CReportDlg::~CReportDlg()
{
    const auto store = openSettingsStore();
    store->setValue(QLatin1String(kReportSection) + QLatin1String("ReportType"), m_storedType);
    store->setValue(QLatin1String(kReportSection) + QLatin1String("FontSize"), m_storedFontSize);
}

int CReportDlg::reportType() const
{
    return m_type->checkedId() == 1 ? 1 : 0;
}

int CReportDlg::fontSizeIndex() const
{
    return m_fontSize->currentIndex();
}

void CReportDlg::setReportType(int type)
{
    m_type->button(type == 1 ? 1 : 0)->setChecked(true);
}

void CReportDlg::setFontSizeIndex(int index)
{
    m_fontSize->setCurrentIndex(index >= 0 && index < m_fontSize->count() ? index : 2);
}

// Fills the report from the list, or returns false with the report untouched when selected items
// were asked for and none is selected.
bool LoadPrintJob(CReport& report, const CRListCtrl& list, int reportType, int fontSizeIndex, const QString& title)
{
    const bool selectedOnly = reportType == 1;
    if (selectedOnly && list.selectedRowsInOrder().empty()) {
        ShowErrorBox(kStrSelectItemsFirst, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        return false;
    }
    report.ResetPrintJob(fontSizeIndex, title);
    report.LoadListForPrint(list, selectedOnly);
    return true;
}

void printList(QWidget* parent, const CRListCtrl& list, bool preview, const QString& title)
{
    CReport job;
    {
        // The inner block destroys the dialog, and so saves its choices, before the printer or
        // preview dialog opens.
        CReportDlg dialog(true, parent);
        if (dialog.exec() != QDialog::Accepted) return;
        if (!LoadPrintJob(job, list, dialog.reportType(), dialog.fontSizeIndex(), title)) return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The preview paints again whenever its page setup changes: each time from the loaded job.
    const auto print = [&job](QPrinter* target) {
        // A report that is laid out won't lay itself out again, so printing the job directly would
        // keep the first paper size for later previews.
        CReport report = job;
        printReport(report, *target);
    };
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, print);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, parent);
    // Offers the page range that printReport reads back from the printer.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() == QDialog::Accepted) print(&printer);
}

}  // namespace vexmon
