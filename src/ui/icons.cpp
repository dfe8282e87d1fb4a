#include "ui/icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "base/string_table.h"

// The resources live in this static library; naming their initialiser here
// keeps the linker from dropping them from the program.
static void initIconResources()
{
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
    static const bool resourcesReady = (initIconResources(), true);
    Q_UNUSED(resourcesReady);

    QIcon icon;
    QSvgRenderer renderer(iconResourcePath(name));
    if (renderer.isValid()) {
        for (const int size : kIconSizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    cache.insert(name, icon);
    return icon;
}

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
    case TrayIconId::NoNewEvents: break;
    }
    return renderedIcon(QStringLiteral("tray_none.svg"));
}

QIcon programIcon()
{
    return renderedIcon(QStringLiteral("vexmon.svg"));
}

}  // namespace vexmon
