// Helpers for the definition-file tests: a presenter that records every box the
// loaders show, and files written into a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <vector>

#include "base/error_box.h"
#include "base/settings_store.h"

namespace vexmon::test {

// The bytes of a literal, embedded NULs included.
template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    return QByteArray(literal, static_cast<qsizetype>(N - 1));
}

struct ShownBox {
    QString text;
    QString title;
    unsigned style = 0;
};

// Installed for the lifetime of the object; answers OK.
class RecordingPresenter : public MessagePresenter {
public:
    RecordingPresenter() { setMessagePresenter(this); }
    ~RecordingPresenter() override { setMessagePresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    int present(const QString& text, const QString& title, unsigned style) override
    {
        boxes.push_back({text, title, style});
        return IDOK;
    }

    std::vector<ShownBox> boxes;
};

// A temporary directory that also holds the settings file, so that no test reads
// or writes the user's own settings (the error box reads "General"/"Log").
class DefinitionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override { setSettingsFile(QString()); }

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    QString missingPath() const { return m_dir.filePath(QStringLiteral("missing.ini")); }

    RecordingPresenter m_presenter;

private:
    QTemporaryDir m_dir;
};

}  // namespace vexmon::test
