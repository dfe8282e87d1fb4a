/*
 * Drives a CWaitEvent and watches how the CWaitDialog built on it, and the owner window, respond.
 * Waits nest, so each BeginWait needs its EndWait, and the owner is enabled again only at the
 * outermost end. Passing false as the third argument brings the dialog up at once, while the
 * defaults leave it hidden. Cancel and the close box only make PumpMessages return; they do not
 * end the wait.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "base/wait_event.h"
#include "ui/gui_application.h"
#include "ui/wait_dialog.h"

namespace vexmon {
namespace {

class WaitDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 300);
        owner.show();
        wait.setMainWindow(&owner);
    }

    QWidget owner;
    CWaitEvent wait;
    // Declared last because it is built from the other two. It is therefore destroyed first and
    // leaves its parent's child list before the owner goes, so the owner does not delete it a
    // second time.
    CWaitDialog dialog{wait, &owner};
};

TEST_F(WaitDialogTest, NestedWaitsShowTheDialogAndDisableTheOwnerUntilTheOutermostEnd)
{
    EXPECT_FALSE(dialog.isVisible());
    wait.BeginWait(nullptr, nullptr, false);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    // The dialog is a window of its own, so the disabled owner leaves its Cancel usable.
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());

    // The depth runs 1, 2, 1, 0 through this test, and the step from 2 to 1 must change nothing on
    // screen.
    wait.BeginWait(nullptr, nullptr, false);
    wait.EndWait();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(owner.isEnabled());

    wait.EndWait();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(WaitDialogTest, DeferredWaitDisablesTheOwnerButShowsNothing)
{
    wait.BeginWait();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    wait.EndWait();
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(WaitDialogTest, CancelEndsThePumpButTheDialogStaysUntilTheWaitEnds)
{
    WaitScope scope(wait, QStringLiteral("Loading Events... 100"), nullptr, nullptr, false);
    ASSERT_TRUE(dialog.isVisible());
    // A zero timer fires only when events are processed, so the click arrives inside PumpMessages,
    // as a user's would.
    QTimer::singleShot(0, dialog.cancelButton(), &QPushButton::click);
    EXPECT_EQ(wait.PumpMessages(0, 5000), CWaitEvent::kWaitCancelled);
    EXPECT_TRUE(dialog.isVisible());

    // The close box asks the same and does not close.
    QTimer::singleShot(0, &dialog, [this] {
        QCloseEvent close;
        QCoreApplication::sendEvent(&dialog, &close);
    });
    EXPECT_EQ(wait.PumpMessages(0, 5000), CWaitEvent::kWaitCancelled);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(WaitDialogTest, ProgressSplitsTheTextLine)
{
    wait.BeginWait(nullptr, nullptr, false);
    const int width = dialog.progressSplit();
    EXPECT_EQ(width, 0);
    wait.SetWaitProgress(100);
    const int full = dialog.progressSplit();
    EXPECT_GT(full, 0);
    wait.SetWaitProgress(50);
    // The split is compared with the measured full width because pixel sizes depend on font and
    // style. The division is whole: a full width of 401 would expect 200.
    EXPECT_EQ(dialog.progressSplit(), full / 2);
    wait.EndWait();
}

TEST_F(WaitDialogTest, DialogIsCentredOnTheOwner)
{
    owner.move(100, 80);
    wait.BeginWait(nullptr, nullptr, false);
    const QPoint ownerCentre = owner.frameGeometry().center();
    const QPoint dialogCentre = dialog.frameGeometry().center();
    // The limit is on the horizontal and vertical offsets added together: 25 and 15 pass, 25 and
    // 16 do not.
    EXPECT_LE((ownerCentre - dialogCentre).manhattanLength(), 40);
    wait.EndWait();
}

}  // namespace
}  // namespace vexmon
