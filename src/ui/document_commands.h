// Commands that a document window carries itself (Save As, Print, Print
// Preview): the main frame asks the active window's view before its own.
#pragma once

namespace vexmon {

class DocumentCommands {
public:
    virtual ~DocumentCommands() = default;
    // Whether the view takes the command; the frame enables it by this.
    virtual bool handlesCommand(int id) const = 0;
    virtual void runCommand(int id) = 0;
    // Asked before the window closes, and before the program exits: false keeps
    // it open (the user chose Cancel, or a save failed).
    virtual bool canClose() { return true; }
};

}  // namespace vexmon
