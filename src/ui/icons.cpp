/*
 * Turns the built-in SVG pictures into QIcons. The public functions map a severity, a tray state
 * or a command to a file name, and renderedIcon draws that file at several sizes and keeps the
 * result in a cache they share. The first picture drawn also registers the resources, so callers
 * need no set-up step for them. QPixmap needs a running GUI application and the cache has no lock,
 * so calls belong on the GUI thread.
 */
#include "ui/icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "base/string_table.h"
#include "ui/commands.h"

// The resources live in this static library; naming their initialiser here
// keeps the linker from dropping them from the program.
static void initIconResources()
{
    // The macro declares the initialiser in the scope around it, so it must be used outside any
    // namespace; that is why this function stands before vexmon opens.
    Q_INIT_RESOURCE(icons);
}

namespace vexmon {
namespace {

// Rendered at each size a list, a menu, a tray or a title bar asks for, so
// that no size is a scaled copy of another.
constexpr int kIconSizes[] = {16, 20, 24, 32, 48, 64};

QIcon renderedIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    // A local static is initialised once, here by the first name not found in the cache; the comma
    // expression registers the resources and yields true. It must come before the renderer below
    // opens a resource path.
    static const bool resourcesReady = (initIconResources(), true);
    Q_UNUSED(resourcesReady);

    QIcon icon;
    QSvgRenderer renderer(iconResourcePath(name));
    if (renderer.isValid()) {
        for (const int size : kIconSizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, so without this the parts the picture leaves
            // clear would show leftovers of memory.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    // A picture that could not be loaded is stored too, as a null icon, so later calls get that
    // back without trying again.
    cache.insert(name, icon);
    return icon;
}

struct CommandPicture {
    int command;
    const char* themeName;  // freedesktop icon naming; empty where it names no such action
    const char* ownPicture;
};

// One row a command, as commandIcon stops at the first match. A new row needs a picture of our own
// even if it has a theme name, since that picture is the fallback.
constexpr CommandPicture kCommandPictures[] = {
    {kCmdExit, "application-exit", "cmd_exit.svg"},
    {kCmdOpen, "document-open", "cmd_open.svg"},
    {kCmdSaveAs, "document-save-as", "cmd_save_as.svg"},
    {kCmdPrint, "document-print", "cmd_print.svg"},
    {kCmdLogSettings, "document-properties", "cmd_log_settings.svg"},
    {kCmdFilterSettings, "", "cmd_filter_settings.svg"},
    {kCmdReportWizard, "", "cmd_report_wizard.svg"},
    {kCmdClearEvent, "edit-delete", "cmd_clear_event.svg"},
    {kCmdClearAllEvents, "edit-clear", "cmd_clear_all_events.svg"},
    {kCmdLoadLogEvents, "view-refresh", "cmd_load_log_events.svg"},
    {kCmdFind, "edit-find", "cmd_find.svg"},
    {kCmdDetails, "dialog-information", "cmd_details.svg"},
    {kCmdManageDevice, "", "cmd_start_utility.svg"},
    {kCmdHelpTopics, "help-contents", "cmd_help.svg"},
};

}  // namespace

QString iconResourcePath(const QString& name)
{
    return QStringLiteral(":/icons/") + name;
}

QIcon severityIcon(int severity)
{
    switch (severity) {
    case kStrSeverityUrgent: return renderedIcon(QStringLiteral("urgent.svg"));
    case kStrSeverityWarning: return renderedIcon(QStringLiteral("warning.svg"));
    case kStrSeverityInformational: return renderedIcon(QStringLiteral("informational.svg"));
    case kStrSeverityDebug: return renderedIcon(QStringLiteral("debug.svg"));
    case kStrSeverityNote: return renderedIcon(QStringLiteral("note.svg"));
    default: return QIcon();
    }
}

QIcon trayStateIcon(TrayIconId id)
{
    switch (id) {
    case TrayIconId::Urgent: return renderedIcon(QStringLiteral("tray_urgent.svg"));
    case TrayIconId::Warning: return renderedIcon(QStringLiteral("tray_warning.svg"));
    case TrayIconId::Informational: return renderedIcon(QStringLiteral("tray_informational.svg"));
    case TrayIconId::Debug: return renderedIcon(QStringLiteral("tray_debug.svg"));
    // Leaves the switch for the return below, which also serves a value outside the enum. Having
    // no default label lets compilers warn when a new state lacks its case.
    case TrayIconId::NoNewEvents: break;
    }
    return renderedIcon(QStringLiteral("tray_none.svg"));
}

QIcon commandIcon(int command)
{
    for (const CommandPicture& picture : kCommandPictures) {
        if (picture.command != command) continue;
        // Rendered even if the theme may supply the icon, because fromTheme takes it as the
        // fallback. kCmdFind asks the theme for "edit-find" and falls back to cmd_find.svg;
        // kCmdReportWizard has an empty theme name and uses its own picture directly.
        const QIcon own = renderedIcon(QString::fromLatin1(picture.ownPicture));
        const QString themeName = QString::fromLatin1(picture.themeName);
        return themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own);
    }
    return QIcon();
}

QIcon programIcon()
{
    return renderedIcon(QStringLiteral("vexmon.svg"));
}

}  // namespace vexmon
