// A report as a table of texts: what the engine fills, what a report window
// shows, sorts, saves and reads back, and what `vexmon report` prints. The last
// row of a built report is "Totals"; sorting never moves the last row.
//
//   ReportTable table;
//   if (readReportFile(path, table, cause) != 0) ...2632 or 2633...
//   sortReportRows(table, 1, true);                  // by the second column, largest first
//   if (saveReportFile(path, table, ReportTextForm::Comma) != 0) ...2506, the old file kept...
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexmon {

// The list control's sort types, by the same numbers.
enum class ReportSortType : int { Automatic = 0, Text = 1, Number = 2, DateTime = 4 };

struct ReportColumn {
    QString heading;
    bool rightAligned = false;
    ReportSortType sortType = ReportSortType::Automatic;
};

struct ReportTable {
    std::vector<ReportColumn> columns;
    std::vector<QStringList> rows;  // one text per column

    void clear()
    {
        columns.clear();
        rows.clear();
    }
};

enum class ReportTextForm { Tab, Comma };

// -1, 0 or 1: the one cell comparison of the lists that sort by their texts.
// Numbers compare by value whatever their size (an amount is 64 bits);
// date-times as the event list shows them, an hour of it, or the locale's
// short date alone; text without regard to case. Automatic compares as
// numbers when a begins with a digit, else as text.
int compareReportCells(const QString& a, const QString& b, ReportSortType type);

// Sorts every row but the last by the column, stable; the last row ("Totals")
// stays last. An automatic column is sorted as numbers or as text for the
// whole sort, as its first row decides. A table of fewer than three rows has
// nothing to sort.
void sortReportRows(ReportTable& table, int column, bool descending);

// The heading line and every row, each line ending in "\n": cells joined by tabs,
// or each cell in double quotes (inner quotes doubled) joined by commas. A tab or
// line break inside a cell would split it on reading and becomes a blank.
QByteArray reportText(const ReportTable& table, ReportTextForm form);

// Splits one line of a saved report by position, so an empty cell keeps its
// column: at tabs when the line has one, otherwise at commas outside double
// quotes (the quotes are taken off, a doubled quote inside gives one). Each
// cell is trimmed of white space.
QStringList splitReportLine(const QString& line);

// Builds the table from saved text. 0, or kStrReportFileFormat (2633) when
// the text is empty or its heading line has fewer than two cells. The first
// column sorts automatically, the others as numbers; a blank line adds nothing
// (a row of empty cells still has its separators), cells beyond the last column
// are dropped, missing ones left empty.
int parseReportText(const QByteArray& text, ReportTable& table);

// Reads a saved report. 0; kStrReportFileOpenError (2632) with the file cause
// in `cause`; or kStrReportFileFormat (2633).
int readReportFile(const QString& path, ReportTable& table, unsigned& cause);

// Writes through a temporary file that replaces the old one only once complete,
// so a failed save leaves the old file as it was. 0 or kStrSaveFileWriteError (2506).
int saveReportFile(const QString& path, const ReportTable& table, ReportTextForm form);

}  // namespace vexmon
