// A folder that no one may write while it lives, the superuser included (the CI
// runs the tests as root): for a user, its permissions; for root, a read-only
// bind mount of the folder onto itself, in a mount namespace of the calling
// thread's own, so that nothing outside the test sees it.
//
//   const test::UnwritableFolder locked(dir.path());
//   if (!locked.ready()) GTEST_SKIP() << locked.why();
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

namespace vexmon::test {

class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& path) : m_path(path), m_encoded(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_ready = QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (!m_ready) m_why = "the folder's permissions could not be changed";
            return;
        }
        // The namespace is the calling thread's alone (unsharing it unshares the
        // thread's file-system view); mounts made in it stay out of the machine's.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(m_encoded.constData(), m_encoded.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = std::string("root writes into any folder, and no read-only mount could be made: ") +
                    std::strerror(errno);
            return;
        }
        m_mounted = true;
        m_ready = ::mount(nullptr, m_encoded.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!m_ready) m_why = std::string("the bind mount could not be made read-only: ") + std::strerror(errno);
    }
    ~UnwritableFolder()
    {
        if (m_mounted) ::umount2(m_encoded.constData(), MNT_DETACH);
        if (::geteuid() != 0)
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool ready() const { return m_ready; }
    const std::string& why() const { return m_why; }

private:
    QString m_path;
    QByteArray m_encoded;
    bool m_mounted = false;
    bool m_ready = false;
    std::string m_why;
};

}  // namespace vexmon::test
