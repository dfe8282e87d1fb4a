#include "ui/report_print.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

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
// Lines of a page besides the body: the headings, blank lines and the page number.
constexpr int kLinesBesideBody = 5;
constexpr int kFirstBodyLine = 3;
constexpr int kHeadingLine = 1;

const QLatin1String kEllipsis("...");
const char kReportSection[] = "Report/";

int inDeviceUnits(int units, int dpi)
{
    return static_cast<int>(qint64{units} * dpi / kUnitsPerInch);
}

// The longest start of the text that fits the width, by halving.
QString fittingStart(const QString& text, int width, const QFontMetrics& metrics)
{
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return text.left(low);
}

}  // namespace

void CReport::ResetPrintJob(int fontSizeIndex)
{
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
    if (model == nullptr) return;
    QStringList headings;
    std::vector<int> widths;
    for (int column = 0; column < model->columnCount(); ++column) {
        headings.append(model->headerData(column, Qt::Horizontal).toString());
        widths.push_back(list.columnWidth(column));
    }
    std::vector<int> rows;
    if (selectedOnly) {
        rows = list.selectedRowsInOrder();
    } else {
        for (int row = 0; row < model->rowCount(); ++row) rows.push_back(row);
    }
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
    if (page < 1 || page > static_cast<int>(m_pageStarts.size())) return false;
    return m_pageStarts[static_cast<std::size_t>(page - 1)] < m_lines.size();
}

QString CReport::cutCells(const QString& line, const QFont& font, QPainter& painter) const
{
    const QFontMetrics metrics(font, painter.device());
    const int gap = inDeviceUnits(kCellGapUnits, painter.device()->logicalDpiX());
    QStringList cells = line.split(u'\t');
    if (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
    for (qsizetype i = 0; i < cells.size() && i < static_cast<qsizetype>(m_stops.size()); ++i) {
        const int left = i == 0 ? 0 : m_stops[static_cast<std::size_t>(i - 1)];
        const int room = m_stops[static_cast<std::size_t>(i)] - left - gap;
        if (metrics.horizontalAdvance(cells[i]) <= room) continue;
        const int forText = std::max(0, room - metrics.horizontalAdvance(kEllipsis));
        cells[i] = fittingStart(cells[i], forText, metrics) + kEllipsis;
    }
    return cells.join(u'\t');
}

void CReport::layOut(QPainter& painter)
{
    const QPaintDevice& device = *painter.device();
    m_lineHeight = static_cast<int>(qint64{pointSize()} * device.logicalDpiY() / kPointsPerInch);
    m_linePitch = std::max(1, m_lineHeight / 2 + m_lineHeight);
    QFont normal(QStringLiteral("Times New Roman"));
    normal.setStyleHint(QFont::Serif);
    normal.setPixelSize(std::max(1, m_lineHeight));
    QFont bold = normal;
    bold.setBold(true);
    m_normal = normal;
    m_bold = bold;

    // A page too short for a body line still prints one, so the job ends.
    m_linesPerPage = std::max(device.height() / m_linePitch, kLinesBesideBody + 1);
    m_leftMargin = inDeviceUnits(kMarginUnits, device.logicalDpiX());
    m_rightMargin = m_leftMargin;

    const int width = std::max(1, device.width() - m_leftMargin - m_rightMargin);
    const int total = m_stops.empty() ? 0 : m_stops.back();
    const auto columns = static_cast<int>(m_stops.size());
    for (int i = 0; i < columns; ++i) {
        // Columns without any width share the page alike.
        m_stops[static_cast<std::size_t>(i)] =
            total > 0 ? static_cast<int>(static_cast<float>(m_stops[static_cast<std::size_t>(i)]) *
                                         (static_cast<float>(width) / static_cast<float>(total)))
                      : width * (i + 1) / columns;
    }

    m_headings = cutCells(m_headings, bold, painter);
    for (QString& line : m_lines) line = cutCells(line, normal, painter);
    m_laidOut = true;
}

bool CReport::PrintPage(QPainter& painter, int page, bool draw)
{
    if (!m_laidOut) layOut(painter);
    if (page < 1 || page > static_cast<int>(m_pageStarts.size())) return false;
    qsizetype line = m_pageStarts[static_cast<std::size_t>(page - 1)];
    while (line < m_lines.size() && m_lines[line].isEmpty()) ++line;
    if (line >= m_lines.size()) return false;

    const auto drawCells = [&](const QString& text, int y) {
        const QStringList cells = text.split(u'\t');
        for (qsizetype i = 0; i < cells.size() && i < static_cast<qsizetype>(m_stops.size()); ++i) {
            const int left = m_leftMargin + (i == 0 ? 0 : m_stops[static_cast<std::size_t>(i - 1)]);
            const int right = m_leftMargin + m_stops[static_cast<std::size_t>(i)];
            painter.drawText(QRect(left, y, std::max(0, right - left), m_linePitch), Qt::AlignLeft | Qt::AlignTop,
                             cells[i]);
        }
    };
    const int bodyLines = m_linesPerPage - kLinesBesideBody;
    if (draw) {
        painter.setFont(*m_bold);
        drawCells(m_headings, kHeadingLine * m_linePitch);
        painter.setFont(*m_normal);
    }
    for (int n = 0; n < bodyLines && line < m_lines.size(); ++n, ++line) {
        if (draw) drawCells(m_lines[line], (kFirstBodyLine + n) * m_linePitch);
    }
    if (draw) {
        painter.drawText(QRect(0, (m_linesPerPage - 1) * m_linePitch, painter.device()->width(), m_linePitch),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Page %1").arg(page));
    }
    if (static_cast<int>(m_pageStarts.size()) == page) m_pageStarts.push_back(static_cast<int>(line));
    return line < m_lines.size();
}

bool printReport(CReport& report, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = ranged ? printer.fromPage() : 1;
    const int last = ranged && printer.toPage() >= first ? printer.toPage() : INT_MAX;
    bool drawn = false;
    for (int page = 1; page <= last && report.ContinuePrinting(page); ++page) {
        const bool inRange = page >= first;
        if (inRange && drawn) printer.newPage();
        report.PrintPage(painter, page, inRange);
        drawn = drawn || inRange;
    }
    return painter.end();
}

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

bool LoadPrintJob(CReport& report, const CRListCtrl& list, int reportType, int fontSizeIndex)
{
    const bool selectedOnly = reportType == 1;
    if (selectedOnly && list.selectedRowsInOrder().empty()) {
        ShowErrorBox(kStrSelectItemsFirst, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        return false;
    }
    report.ResetPrintJob(fontSizeIndex);
    report.LoadListForPrint(list, selectedOnly);
    return true;
}

void printList(QWidget* parent, const CRListCtrl& list, bool preview)
{
    CReport job;
    {
        CReportDlg dialog(true, parent);
        if (dialog.exec() != QDialog::Accepted) return;
        if (!LoadPrintJob(job, list, dialog.reportType(), dialog.fontSizeIndex())) return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The preview paints again whenever its page setup changes: each time from the loaded job.
    const auto print = [&job](QPrinter* target) {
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
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() == QDialog::Accepted) print(&printer);
}

}  // namespace vexmon
