// The one QApplication of a widget test program, on the offscreen platform
// unless the environment names another. A GoogleTest environment makes it
// before the first test and destroys it after the last, while Qt's own
// statics still live (an application destroyed at exit crashes in them).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include <memory>

namespace vexmon::test {

class GuiApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "vexmon_ui_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// GoogleTest owns the environment.
inline ::testing::Environment* const kGuiApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

}  // namespace vexmon::test
