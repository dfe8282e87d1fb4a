// The one QCoreApplication of a test program, made on first use: the wait
// object and the notification target run on Qt's event loop.
#pragma once

#include <QCoreApplication>

namespace vexmon::test {

inline void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "vexmon_test";
    static char* argv[] = {name, nullptr};
    // Made here, so it is destroyed before the statics Qt makes while building it.
    static QCoreApplication application(argc, argv);
}

}  // namespace vexmon::test
