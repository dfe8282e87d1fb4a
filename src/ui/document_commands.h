// Commands that a document window carries itself (Save As, Print, Print
// Preview): the main frame asks the active window's view before its own.
#pragma once

class QMenu;

namespace vexmon {

class DocumentCommands {
public:
    virtual ~DocumentCommands() = default;
    // Whether the view takes the command; the frame enables it by this.
    virtual bool handlesCommand(int id) const = 0;
    virtual void runCommand(int id) = 0;
    // A menu of the window's own, which the menu bar shows while the window is
    // active (a report's "&Graph"); null for none.
    virtual QMenu* documentMenu() { return nullptr; }
    // Asked before the window closes, and before the program exits: false keeps
    // it open (the user chose Cancel, or a save failed).
    virtual bool canClose() { return true; }
};

}  // namespace vexmon
