// The desktop form of the error box: a QMessageBox owned by the window that is
// active when it opens, or by the main window when none of ours is active.
//
//   MessageBoxPresenter presenter(&mainWindow);
//   setMessagePresenter(&presenter);
#pragma once

#include <QPointer>
#include <QWidget>

#include "base/error_box.h"

namespace vexmon {

class MessageBoxPresenter final : public MessagePresenter {
public:
    explicit MessageBoxPresenter(QWidget* mainWindow = nullptr);

    // The owner when none of our windows is active; until the main window
    // exists, none.
    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

    int present(const QString& text, const QString& title, unsigned style) override;

private:
    QPointer<QWidget> m_mainWindow;
};

}  // namespace vexmon
