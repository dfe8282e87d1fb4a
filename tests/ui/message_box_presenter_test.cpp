/*
 * Checks that a style given as MB_ flags leads to the right icon, buttons and default button, and
 * that the answer comes back as the matching ID code. Each table row goes through
 * presentAndAnswer, which queues the answer first and then waits in the presenter until the box is
 * closed. The queued call fills a SeenBox while the box is up, so the test can compare both what
 * was shown and what was returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "ui/gui_application.h"
#include "ui/message_box_presenter.h"

namespace vexmon {
namespace {

struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString text;
    QString title;
};

enum class Press { Default, Escape };

// Shows the box through the presenter and answers it as a user would once it is up.
int presentAndAnswer(unsigned style, Press press, SeenBox& seen)
{
    // Queued before present(), which returns only once the box is answered; its event loop runs
    // this lambda while the box is modal. Queued after it, no one would press a button. The caller
    // holds seen, so the reference outlives the wait.
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // defaultButton() gives a push button; standardButton() turns it into the enum value that
        // the table can compare.
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.text = box->text();
        seen.title = box->windowTitle();
        if (press == Press::Default) {
            box->defaultButton()->click();
        } else {
            // Sent straight to the box, so the test does not depend on keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        }
    });
    MessageBoxPresenter presenter;
    return presenter.present(QStringLiteral("The disk is full."), QStringLiteral("Vexmon Error"), style);
}

TEST(MessageBoxPresenterTest, StyleGivesIconButtonsAndDefaultAnswer)
{
    struct Case {
        unsigned style;
        Press press;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        int result;
    };
    // The result differs from the default button only in the Escape row: the box still offers Yes
    // as its default, yet the key returns IDNO.
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, Press::Default, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_OK | MB_ICONINFORMATION, Press::Default, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_OK | MB_ICONERROR, Press::Default, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {MB_YESNO | MB_ICONQUESTION, Press::Default, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, IDYES},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Press::Default, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, Press::Default, QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
        // Escape on a question is No, never Yes.
        {MB_YESNO | MB_ICONQUESTION, Press::Escape, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "style 0x" << std::hex << c.style << (c.press == Press::Escape ? " escape" : ""));
        SeenBox seen;
        EXPECT_EQ(presentAndAnswer(c.style, c.press, seen), c.result);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.text, QStringLiteral("The disk is full."));
        EXPECT_EQ(seen.title, QStringLiteral("Vexmon Error"));
    }
}

}  // namespace
}  // namespace vexmon
