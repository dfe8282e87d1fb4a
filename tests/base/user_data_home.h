// Points the user's data folder (QStandardPaths::AppDataLocation) into a test's
// temporary folder for the object's lifetime, so that no test reads or writes
// the real user's files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vexmon::test {

class UserDataHome {
public:
    explicit UserDataHome(const QString& folder) : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    ~UserDataHome()
    {
        if (m_saved.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_saved);
    }
    UserDataHome(const UserDataHome&) = delete;
    UserDataHome& operator=(const UserDataHome&) = delete;

private:
    QByteArray m_saved;
};

}  // namespace vexmon::test
