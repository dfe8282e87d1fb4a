// The sortable list's header: each column's remembered direction, and a list
// that is not sortable.
#include <gtest/gtest.h>

#include <QString>

#include "ui/gui_application.h"
#include "ui/rlist_ctrl.h"

namespace vexmon {
namespace {

TEST(CRListCtrl, ColumnsRememberTheirDirectionsAndTheNotSortableListIgnoresClicks)
{
    CRListCtrl list;
    for (int column = 0; column < 3; ++column) EXPECT_EQ(list.AddColumn(50), column);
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
