/*
 * Renders each severity and tray icon at 16 and 32 pixels and checks that it has a picture of that
 * size, fills enough of its square to be seen and looks unlike the others. One table of named
 * icons feeds the loop, which draws an icon to an ARGB image, measures it and compares it with the
 * images already drawn.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "base/string_table.h"
#include "ui/gui_application.h"
#include "ui/icons.h"

namespace vexmon {
namespace {

struct NamedIcon {
    const char* name;
    QIcon icon;
};

std::vector<NamedIcon> allIcons()
{
    return {
        {"urgent", severityIcon(kStrSeverityUrgent)},
        {"warning", severityIcon(kStrSeverityWarning)},
        {"informational", severityIcon(kStrSeverityInformational)},
        {"debug", severityIcon(kStrSeverityDebug)},
        {"note", severityIcon(kStrSeverityNote)},
        {"tray none", trayStateIcon(TrayIconId::NoNewEvents)},
        {"tray urgent", trayStateIcon(TrayIconId::Urgent)},
        {"tray warning", trayStateIcon(TrayIconId::Warning)},
        {"tray informational", trayStateIcon(TrayIconId::Informational)},
        {"tray debug", trayStateIcon(TrayIconId::Debug)},
    };
}

double coverage(const QImage& image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
    }
    // The cast comes before the division, as integers would give 0 for a partly covered image. At
    // 16 by 16, 77 opaque pixels give 77/256, just over the 0.3 asked for, and 76 fall short.
    return static_cast<double>(opaque) / (image.width() * image.height());
}

TEST(IconsTest, EveryPictureIsDrawnAtSixteenAndThirtyTwoPixelsAndTheyDiffer)
{
    const std::vector<NamedIcon> icons = allIcons();
    for (const int size : {16, 32}) {
        std::vector<QImage> images;
        for (const NamedIcon& icon : icons) {
            SCOPED_TRACE(::testing::Message() << icon.name << " at " << size);
            ASSERT_FALSE(icon.icon.isNull());
            // Drawn at this size, not scaled from another.
            EXPECT_TRUE(icon.icon.availableSizes().contains(QSize(size, size)));
            const QImage image = icon.icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(size, size));
            EXPECT_GT(coverage(image), 0.3);
            // images[i] belongs to icons[i]: a pass either pushes one image or leaves the test by
            // a failed ASSERT.
            for (std::size_t i = 0; i < images.size(); ++i) {
                EXPECT_NE(image, images[i]) << "same picture as " << icons[i].name;
            }
            images.push_back(image);
        }
    }
    EXPECT_FALSE(programIcon().isNull());
    EXPECT_TRUE(severityIcon(kStrSeverityCleared).isNull());
}

}  // namespace
}  // namespace vexmon
