// Shared by the file-input fuzz targets: a Qt application, settings and scratch
// files in a folder of their own, message boxes that never pop up, and a stop
// that the fuzzer reports as a crash when a property fails.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "base/core_application.h"
#include "base/settings_store.h"

namespace vexmon::fuzz {

[[noreturn]] inline void violated(const char* property)
{
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

inline void require(bool holds, const char* property)
{
    if (!holds) violated(property);
}

// The scratch folder of the run, made once; the settings live there too, so that
// nothing the code under test saves reaches the user's own.
inline const QTemporaryDir& scratchDir()
{
    static const QTemporaryDir* const dir = [] {
        test::ensureApplication();
        static const QTemporaryDir made;
        require(made.isValid(), "a scratch folder can be made");
        setSettingsFile(made.filePath(QStringLiteral("settings.ini")));
        return &made;
    }();
    return *dir;
}

// Writes one input to a file of the scratch folder and returns its path.
inline QString writeInput(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchDir().filePath(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file can be written");
    require(file.write(bytes) == bytes.size(), "the whole input is written");
    return path;
}

inline QByteArray inputBytes(const unsigned char* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace vexmon::fuzz
