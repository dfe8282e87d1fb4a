// Needs an X11 display: scripts/test runs it under Xvfb with the xcb platform; under
// the offscreen platform it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "ui/x11_window_finder.h"

namespace vexmon {
namespace {

TEST(X11WindowFinderTest, FindsATopLevelWindowByTitleInTheGivenOrder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X11 display";
    QWidget running;
    running.setWindowTitle(QStringLiteral("Mirandol  -  Brontel Group, Inc. - Brontel Wireless"));
    running.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&running));

    struct Case {
        const char* name;
        QStringList titles;
        QString windowClass;
        bool found;
    };
    const Case cases[] = {
        {"first title", {running.windowTitle()}, {}, true},
        {"a later title after absent ones", {{}, QStringLiteral("No such window"), running.windowTitle()}, {}, true},
        {"no title and no class", {QStringLiteral("No such window")}, {}, false},
        {"an unknown class", {}, QStringLiteral("NoSuchClass"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(raiseRunningWindow(c.titles, c.windowClass), c.found);
    }
}

}  // namespace
}  // namespace vexmon

int main(int argc, char** argv)
{
    // Without a display (the build lists the tests this way) the test runs offscreen and skips.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
