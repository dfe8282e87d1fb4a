/*
 * Compares, sorts, writes and parses tables of text cells. Sorting goes through
 * compareReportCells, which chooses a number, date-time or text comparison by the column's type.
 * reportText makes the saved form and parseReportText takes it apart again, with saveReportFile
 * and readReportFile adding the file handling around them. On reading, a tab in a line is what
 * tells the tab form from the comma form, which works because cellText leaves no tab inside a
 * cell.
 */
#include "reports/report_table.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include "base/date_time_forms.h"
#include "base/string_table.h"
#include "eventlog/log_format.h"

namespace vexmon {

namespace {

constexpr int kMinColumns = 2;

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

// The leading decimal number of a text as its sign and its digits without
// leading zeros; text after the digits is ignored, no digits read as 0.
struct DecimalNumber {
    // Never set for zero, so "-0" compares equal to "0".
    bool negative = false;
    // A view into the text given to leadingDecimal, which must outlive it.
    QStringView digits;
};

// For "  -0042 ms" the blanks, the sign and the two zeros are stepped over, leaving negative set
// and the digits "42".
DecimalNumber leadingDecimal(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) ++at;
    DecimalNumber number;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) number.negative = text[at++] == u'-';
    while (at < text.size() && text[at] == u'0') ++at;
    const qsizetype first = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    number.digits = QStringView(text).mid(first, at - first);
    if (number.digits.isEmpty()) number.negative = false;
    return number;
}

int compareNumbers(const QString& a, const QString& b)
{
    const DecimalNumber x = leadingDecimal(a);
    const DecimalNumber y = leadingDecimal(b);
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    // Without leading zeros the longer run of digits is the larger number, and runs of equal
    // length order as text, so no number is too long to compare. For -12 and -5 the lengths 2 and
    // 1 give 1, which is negated to -1: -12 comes first.
    int magnitude = sign(static_cast<int>(x.digits.size() - y.digits.size()));
    if (magnitude == 0) magnitude = sign(x.digits.compare(y.digits));
    return x.negative ? -magnitude : magnitude;
}

// A row label of a date-time key: the event list's date-time text, an hour
// (midnight written " 12:00:00 AM"), or a day alone.
QDateTime reportDateTime(const QString& text)
{
    const QLatin1String kMidnight(kMidnightText);
    const QLocale locale;
    const QString date = eventListDateFormat(locale);
    // A midnight text loses its time here and is then read as a day, so it equals the label of
    // that day alone. A text with another time fails as a plain date and is read with the time
    // format below.
    const QString day = text.endsWith(kMidnight) ? text.chopped(kMidnight.size()) : text;
    const QDate onlyDay = locale.toDate(day, date);
    if (onlyDay.isValid()) return onlyDay.startOfDay();
    return locale.toDateTime(text, date + u' ' + eventListTimeFormat(locale));
}

QString cellText(QString text, ReportTextForm form)
{
    // Needed in the comma form as well, since parseReportText splits at every line break, even one
    // inside quotes.
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    if (form == ReportTextForm::Tab) return text;
    // The cell 5" pipe is written as "5"" pipe".
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + text + u'"';
}

QByteArray textLine(const QStringList& cells, ReportTextForm form)
{
    QStringList formatted;
    formatted.reserve(cells.size());
    for (const QString& cell : cells) formatted.append(cellText(cell, form));
    return (formatted.join(form == ReportTextForm::Tab ? u'\t' : u',') + u'\n').toUtf8();
}

// Comma-separated cells; a cell that begins with a double quote runs to its
// closing quote, "" inside standing for one quote.
QStringList splitAtCommas(QStringView line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    // Stays set from the opening quote to the next comma: the cell then keeps its own blanks, and
    // text after the closing quote is dropped. The line "a, ""b""" x, c gives the cells a, "b" and
    // c.
    bool wasQuoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        if (quoted) {
            if (c != u'"') {
                cell.append(c);
            } else if (at + 1 < line.size() && line[at + 1] == u'"') {
                cell.append(c);
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == u',') {
            cells.append(wasQuoted ? cell : cell.trimmed());
            cell.clear();
            wasQuoted = false;
        } else if (c == u'"' && cell.trimmed().isEmpty() && !wasQuoted) {
            cell.clear();
            quoted = true;
            wasQuoted = true;
        } else if (!wasQuoted) {
            cell.append(c);
        }
    }
    // The last cell has no comma after it. An empty line thus gives one empty cell, by which
    // parseReportText knows a blank line.
    cells.append(wasQuoted ? cell : cell.trimmed());
    return cells;
}

}  // namespace

int compareReportCells(const QString& a, const QString& b, ReportSortType type)
{
    switch (type) {
    case ReportSortType::Number: return compareNumbers(a, b);
    case ReportSortType::DateTime: {
        const QDateTime x = reportDateTime(a);
        const QDateTime y = reportDateTime(b);
        // A text that cannot be read as a date-time comes before one that can.
        if (x.isValid() != y.isValid()) return x.isValid() ? 1 : -1;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case ReportSortType::Automatic:
        // Only a decides, so "10" against "abc" compares as numbers but "abc" against "10" as
        // text. sortReportRows settles the type beforehand and does not reach this case.
        if (startsWithDigit(a)) return compareNumbers(a, b);
        break;
    case ReportSortType::Text: break;
    }
    return sign(a.compare(b, Qt::CaseInsensitive));
}

void sortReportRows(ReportTable& table, int column, bool descending)
{
    if (table.rows.size() < 3 || column < 0 || column >= static_cast<int>(table.columns.size())) return;
    // A row too short to have the column counts as having an empty cell there.
    const auto cell = [column](const QStringList& row) { return column < row.size() ? row[column] : QString(); };
    ReportSortType type = table.columns[static_cast<std::size_t>(column)].sortType;
    // Decided once, so that every comparison of the sort follows the same rule.
    if (type == ReportSortType::Automatic)
        type = startsWithDigit(cell(table.rows.front())) ? ReportSortType::Number : ReportSortType::Text;
    // Descending turns the test round instead of reversing the result, so rows with equal cells
    // keep their order in both directions.
    std::stable_sort(table.rows.begin(), table.rows.end() - 1, [&](const QStringList& a, const QStringList& b) {
        const int order = compareReportCells(cell(a), cell(b), type);
        return descending ? order > 0 : order < 0;
    });
}

QByteArray reportText(const ReportTable& table, ReportTextForm form)
{
    QStringList headings;
    for (const ReportColumn& column : table.columns) headings.append(column.heading);
    QByteArray text = textLine(headings, form);
    for (const QStringList& row : table.rows) text += textLine(row, form);
    return text;
}

QStringList splitReportLine(const QString& line)
{
    QStringList cells;
    // One tab decides for the whole line: commas and quotes in it are then ordinary text.
    if (line.contains(u'\t')) {
        for (const QString& cell : line.split(u'\t')) cells.append(cell.trimmed());
        return cells;
    }
    return splitAtCommas(line);
}

int parseReportText(const QByteArray& text, ReportTable& table)
{
    table.clear();
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    // Splitting an empty text still gives one empty line, so the text itself is tested too.
    if (lines.isEmpty() || text.isEmpty()) return kStrReportFileFormat;
    const QStringList headings = splitReportLine(lines.front());
    if (headings.size() < kMinColumns) return kStrReportFileFormat;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        table.columns.push_back({headings[i], i > 0, i == 0 ? ReportSortType::Automatic : ReportSortType::Number});
    }
    // The line break that ends the last row leaves one more empty line, which the blank-line test
    // drops.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = splitReportLine(lines[i]);
        // A line of one empty cell is a blank line; a saved row of empty cells has separators.
        if (cells.size() == 1 && cells.front().isEmpty()) continue;
        while (cells.size() > headings.size()) cells.removeLast();
        while (cells.size() < headings.size()) cells.append(QString());
        table.rows.push_back(cells);
    }
    return 0;
}

int readReportFile(const QString& path, ReportTable& table, unsigned& cause)
{
    table.clear();
    QFile file(path);
    // Cleared, so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        cause = static_cast<unsigned>(fileCauseOfOpen(errno, path));
        return kStrReportFileOpenError;
    }
    errno = 0;
    const QByteArray text = file.readAll();
    // readAll returns whatever it got before a failure, so the size of the text cannot show one.
    // If errno is still 0, the cause falls back to kFileGeneric.
    if (file.error() != QFileDevice::NoError) {
        cause = static_cast<unsigned>(errno != 0 ? fileCauseFromErrno(errno) : kFileGeneric);
        return kStrReportFileOpenError;
    }
    cause = 0;
    return parseReportText(text, table);
}

int saveReportFile(const QString& path, const ReportTable& table, ReportTextForm form)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that the disk cuts short still commits, truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return kStrSaveFileWriteError;
    const QByteArray text = reportText(table, form);
    // After a short write nothing is committed, and only commit puts the new file in place of the
    // old.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return kStrSaveFileWriteError;
    }
    return file.commit() ? 0 : kStrSaveFileWriteError;
}

}  // namespace vexmon
