// The sortable list's text sort: the comparison of each sort type, the automatic
// type decided by the first text, and the list's quicksort over whole rows.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <utility>

#include "ui/gui_application.h"
#include "ui/rlist_ctrl.h"

namespace vexmon {
namespace {

struct CellCase {
    const char* a;
    const char* b;
    ColumnSortType type;
    int expected;  // ascending
};

TEST(CompareCellTexts, EachSortTypeComparesItsWay)
{
    const CellCase cases[] = {
        {"9", "10", ColumnSortType::Number, -1},
        {"9", "10", ColumnSortType::Text, 1},
        {"9", "10", ColumnSortType::Automatic, -1},
        {"abc", "10", ColumnSortType::Automatic, 1},
        {"12abc", "12", ColumnSortType::Number, 0},
        {"-5", "3", ColumnSortType::Number, -1},
        {"apple", "APPLE", ColumnSortType::Text, 0},
        {"apple", "Banana", ColumnSortType::Text, -1},
        {"10.0.0.9", "10.0.0.10", ColumnSortType::IpAddress, -1},
        {"10.0.0.10", "192.168.0.1", ColumnSortType::IpAddress, -1},
        {"", "", ColumnSortType::Automatic, 0},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b << " type " << static_cast<int>(c.type));
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(CompareCellTexts(a, b, c.type, 0), c.expected);
        EXPECT_EQ(CompareCellTexts(a, b, c.type, 1), -c.expected);
    }
}

QStringList sortedAutomatic(QStringList rows, int direction)
{
    const auto compare = [&rows, direction](int i, int j) {
        return CompareCellTexts(rows[i], rows[j], ColumnSortType::Automatic, direction);
    };
    QuickSortRows(0, static_cast<int>(rows.size()) - 1, compare,
                  [&rows](int i, int j) { std::swap(rows[i], rows[j]); });
    return rows;
}

TEST(QuickSortRows, SortsWholeRowsInBothDirections)
{
    EXPECT_EQ(sortedAutomatic({"10", "9", "100", "1", "9"}, 0), (QStringList{"1", "9", "9", "10", "100"}));
    EXPECT_EQ(sortedAutomatic({"10", "9", "100", "1"}, 1), (QStringList{"100", "10", "9", "1"}));
    EXPECT_EQ(sortedAutomatic({"pear", "Apple", "fig"}, 0), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ(sortedAutomatic({}, 0), QStringList{});
    EXPECT_EQ(sortedAutomatic({"same", "same", "same"}, 0), (QStringList{"same", "same", "same"}));
}

TEST(CRListCtrl, ColumnsRememberTheirDirectionsAndTheNotSortableListIgnoresClicks)
{
    CRListCtrl list;
    for (const ColumnSortType type : {ColumnSortType::Text, ColumnSortType::Number, ColumnSortType::IpAddress}) {
        list.AddColumn(50, type);
    }
    EXPECT_EQ(list.columnSortType(2), ColumnSortType::IpAddress);
    EXPECT_EQ(list.columnSortType(7), ColumnSortType::Automatic);
    list.OnColumnClick(1);
    list.OnColumnClick(1);
    EXPECT_EQ(list.sortColumn(), 1);
    EXPECT_EQ(list.sortDirection(), 1);
    list.OnColumnClick(2);
    EXPECT_EQ(list.sortDirection(), 0);
    list.OnColumnClick(1);
    EXPECT_EQ(list.sortDirection(), 1);
    list.setSortable(false);
    list.OnColumnClick(0);
    EXPECT_EQ(list.sortColumn(), 1);
}

}  // namespace
}  // namespace vexmon
