/*
 * Turns a Win32 message style into a Qt box and the button pressed back into a Win32 answer. Icon,
 * buttons and default button are each read from the same style value, so present() only assembles
 * them, runs the box modally and translates its result.
 */
#include "ui/message_box_presenter.h"

#include <QApplication>
#include <QMessageBox>

namespace vexmon {
namespace {

QMessageBox::Icon iconOf(unsigned style)
{
    switch (messageKind(style)) {
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: break;
    }
    return QMessageBox::Critical;
}

QMessageBox::StandardButtons buttonsOf(unsigned style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

// The first button is the default unless the style names the second, the
// answer that loses nothing (No to "delete the events?", Cancel).
QMessageBox::StandardButton defaultOf(unsigned style)
{
    // Qt ignores a default button the box doesn't hold, so these cases must stay in step with
    // buttonsOf.
    const bool second = (style & MB_DEFBUTTON2) != 0;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? QMessageBox::Cancel : QMessageBox::Ok;
    case MB_YESNOCANCEL:
    case MB_YESNO: return second ? QMessageBox::No : QMessageBox::Yes;
    default: return QMessageBox::Ok;
    }
}

int resultOf(int button)
{
    // Qt lets Escape stand for a box's only button, or for No beside Yes without a Cancel: such
    // boxes answer IDOK and IDNO.
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;  // Escape or closing the box
    }
}

}  // namespace

MessageBoxPresenter::MessageBoxPresenter(QWidget* mainWindow) : m_mainWindow(mainWindow) {}

int MessageBoxPresenter::present(const QString& text, const QString& title, unsigned style)
{
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr) {
        // The QPointer is null once the main window is destroyed; the box then opens without a
        // parent.
        owner = m_mainWindow.data();
    }
    QMessageBox box(iconOf(style), title, text, buttonsOf(style), owner);
    box.setDefaultButton(defaultOf(style));
    return resultOf(box.exec());
}

}  // namespace vexmon
