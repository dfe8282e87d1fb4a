/*
 * Looks for a window by title, then by class, over Qt's own X11 connection, and asks for it to be
 * brought forward. raiseRunningWindow() takes one list of windows from topLevelWindows(), tests it
 * with windowTitle() and hasClass(), and passes the first match to bringForward(). property()
 * reads both the window list and the UTF-8 titles. The display belongs to Qt and is not closed
 * here, while memory that Xlib hands out is freed through XOwned.
 */
#include "ui/x11_window_finder.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>
#include <optional>
#include <vector>

namespace vexmon {
namespace {

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data != nullptr) XFree(data);
    }
};
template <typename T>
using XOwned = std::unique_ptr<T, XFreeDeleter>;

constexpr long kWholeProperty = 1L << 20;  // in 32-bit units, far more than any title or list

// A window property of the given type, or nothing when the window has none.
std::optional<std::vector<unsigned char>> property(Display* display, Window window, Atom name, Atom type, int& format,
                                                   unsigned long& items)
{
    Atom actualType = None;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, name, 0, kWholeProperty, False, type, &actualType, &format, &items,
                           &remaining, &raw) != Success) {
        return std::nullopt;
    }
    const XOwned<unsigned char> owned(raw);
    // Success is also reported for a property that is unset or of another type, so the returned
    // type decides. The data already has an owner and is freed on this path too.
    if (raw == nullptr || actualType != type) return std::nullopt;
    // Xlib hands out 32-bit items as longs: where a long has 8 bytes, 3 windows take 24 bytes and
    // not 12.
    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    return std::vector<unsigned char>(raw, raw + items * unit);
}

// The managed top-level windows: the window manager's client list when it keeps one,
// otherwise the root's children and their children (frames hold the clients).
std::vector<Window> topLevelWindows(Display* display, Window root)
{
    int format = 0;
    unsigned long items = 0;
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    // A list that exists but is empty is returned as it is; the tree is walked only without a
    // usable list.
    if (const auto list = property(display, root, clientList, XA_WINDOW, format, items); list && format == 32) {
        const auto* windows = reinterpret_cast<const long*>(list->data());
        return std::vector<Window>(windows, windows + items);
    }
    std::vector<Window> found;
    // The lambda is passed to itself so that it can recurse. Depth 1 gives the root's children and
    // theirs, each parent before its children, and goes no deeper.
    const auto addChildren = [&](Window parent, auto& self, int depth) -> void {
        Window rootReturn = 0;
        Window parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count) == 0) return;
        const XOwned<Window> owned(children);
        for (unsigned int i = 0; i < count; ++i) {
            found.push_back(children[i]);
            if (depth > 0) self(children[i], self, depth - 1);
        }
    };
    addChildren(root, addChildren, 1);
    return found;
}

QString windowTitle(Display* display, Window window)
{
    int format = 0;
    unsigned long items = 0;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The UTF-8 name comes first; the older WM_NAME, read below, is taken in the local encoding.
    if (const auto name = property(display, window, netName, utf8, format, items); name && format == 8) {
        return QString::fromUtf8(reinterpret_cast<const char*>(name->data()), static_cast<qsizetype>(name->size()));
    }
    char* raw = nullptr;
    if (XFetchName(display, window, &raw) == 0) return {};
    const XOwned<char> owned(raw);
    return QString::fromLocal8Bit(raw);
}

bool hasClass(Display* display, Window window, const QString& windowClass)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    // Xlib allocates the two strings separately, so each needs its own owner.
    const XOwned<char> name(hint.res_name);
    const XOwned<char> className(hint.res_class);
    return (hint.res_name != nullptr && QString::fromLocal8Bit(hint.res_name) == windowClass) ||
           (hint.res_class != nullptr && QString::fromLocal8Bit(hint.res_class) == windowClass);
}

// Restores, raises and asks the window manager to activate the window.
void bringForward(Display* display, Window root, Window window)
{
    XMapRaised(display, window);
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;  // the request comes from a pager-like tool: honour it
    activate.xclient.data.l[1] = CurrentTime;
    // The message goes to the root with these masks because the window manager listens there; sent
    // to the window itself, it would not reach the manager.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    // No reply is awaited, so without the flush the requests could stay in Xlib's buffer.
    XFlush(display);
}

}  // namespace

bool raiseRunningWindow(const QStringList& titles, const QString& windowClass)
{
    const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 == nullptr ? nullptr : x11->display();
    if (display == nullptr) return false;
    const Window root = DefaultRootWindow(display);
    const std::vector<Window> windows = topLevelWindows(display, root);
    // The order of titles outranks that of windows: for titles {"A", "B"} and windows B, A, the
    // window titled A is raised.
    for (const QString& title : titles) {
        if (title.isEmpty()) continue;
        for (Window window : windows) {
            if (windowTitle(display, window) == title) {
                bringForward(display, root, window);
                return true;
            }
        }
    }
    if (windowClass.isEmpty()) return false;
    for (Window window : windows) {
        if (hasClass(display, window, windowClass)) {
            bringForward(display, root, window);
            return true;
        }
    }
    return false;
}

}  // namespace vexmon
