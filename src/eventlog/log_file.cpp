/*
 * Moves a log's bytes through one descriptor with positioned POSIX calls, so that no call depends
 * on a file offset left by another. A descriptor comes in through LogFile::open, which hands it
 * over only after its checks, and goes out through close or the destructor. LogReadWindow sits on
 * LogFile::readAt and answers small reads from a buffer it keeps between calls. It does not
 * remember which file filled that buffer, so one window belongs to one file.
 */
#include "eventlog/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "eventlog/log_format.h"
#include "snmp/eintr.h"

namespace vexmon {

using snmp::retryOnEintr;

namespace {
LogFile::DiskObserver* g_diskObserver = nullptr;
}  // namespace

void LogFile::observeDisk(DiskObserver* observer)
{
    g_diskObserver = observer;
}

LogFile::LogFile(LogFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept
{
    // The temporary takes the other's descriptor, and after the swap it holds this object's old
    // one, which its destructor closes. Moving an object onto itself gives the descriptor back.
    LogFile(std::move(other)).swap(*this);
    return *this;
}

LogFile::~LogFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

void LogFile::swap(LogFile& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    m_path.swap(other.m_path);
}

int LogFile::open(const QString& path, Mode mode, LogFile& out)
{
    const QByteArray name = QFile::encodeName(path);
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::ReadOnly: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT; break;
    }
    // From here the local object owns the descriptor, so each early return below closes it and
    // leaves `out` as it was.
    LogFile file(retryOnEintr([&] { return ::open(name.constData(), flags, 0644); }), path);
    if (!file.isOpen()) return fileCauseOfOpen(errno, path);
    struct stat status {};
    if (::fstat(file.m_fd, &status) != 0) return fileCauseFromErrno(errno);
    if (!S_ISREG(status.st_mode)) return kFileAccessDenied;
    // Reads and writes of a regular file block as usual.
    const int statusFlags = ::fcntl(file.m_fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(file.m_fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        return fileCauseFromErrno(errno);
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to the open file
    // and goes when the descriptor is closed, so nothing unlocks it explicitly.
    if (mode != Mode::ReadOnly && retryOnEintr([&] { return ::flock(file.m_fd, LOCK_EX | LOCK_NB); }) != 0) {
        return errno == EWOULDBLOCK ? kFileSharingViolation : fileCauseFromErrno(errno);
    }
    if (mode != Mode::ReadOnly && g_diskObserver != nullptr) g_diskObserver->opened(path);
    out = std::move(file);
    return 0;
}

int LogFile::readAt(qint64 offset, char* buffer, int length, int& got)
{
    got = 0;
    // pread may give less than asked, so the loop goes on from offset + got until the range is
    // full or n is 0. The end of the file is no error: the caller has to look at `got`.
    while (got < length) {
        const ssize_t n =
            retryOnEintr([&] { return ::pread(m_fd, buffer + got, static_cast<size_t>(length - got), offset + got); });
        if (n < 0) return fileCauseFromErrno(errno);
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    return 0;
}

int LogFile::writeAt(qint64 offset, const char* buffer, int length)
{
    // Reported once as a whole, before the first pwrite, however many calls the loop takes.
    if (g_diskObserver != nullptr) g_diskObserver->written(m_path, offset, buffer, length);
    int done = 0;
    while (done < length) {
        const ssize_t n = retryOnEintr(
            [&] { return ::pwrite(m_fd, buffer + done, static_cast<size_t>(length - done), offset + done); });
        if (n < 0) return fileCauseFromErrno(errno);
        // No progress without an error would keep the loop running for ever.
        if (n == 0) return kFileDiskFull;
        done += static_cast<int>(n);
    }
    return 0;
}

int LogFile::truncate(qint64 length)
{
    if (g_diskObserver != nullptr) g_diskObserver->truncated(m_path, length);
    return ::ftruncate(m_fd, length) == 0 ? 0 : fileCauseFromErrno(errno);
}

int LogFile::flush()
{
    return ::fsync(m_fd) == 0 ? 0 : fileCauseFromErrno(errno);
}

int LogFile::size(qint64& bytes)
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) return fileCauseFromErrno(errno);
    bytes = status.st_size;
    return 0;
}

int LogFile::close()
{
    // Cleared before the close, so that a second close or the destructor cannot close a number the
    // system has since given to another file.
    const int fd = std::exchange(m_fd, -1);
    // Not retried on EINTR: the descriptor is gone either way on Linux.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return fileCauseFromErrno(errno);
    return 0;
}

int LogReadWindow::readAt(LogFile& file, qint64 offset, char* buffer, int length, int& got)
{
    if (length > kWindowBytes) return file.readAt(offset, buffer, length, got);
    if (!serves(offset, length)) {
        if (!m_bytes) m_bytes = std::make_unique<char[]>(kWindowBytes);
        m_valid = false;
        if (const int result = file.readAt(offset, m_bytes.get(), kWindowBytes, m_length); result != 0) return result;
        m_start = offset;
        m_valid = true;
    }
    // With a window of 1000 bytes from offset 52, a read of 100 at 1002 skips 950 and gets the
    // last 50.
    const qint64 skip = offset - m_start;
    got = static_cast<int>(std::min<qint64>(length, m_length - skip));
    std::memcpy(buffer, m_bytes.get() + skip, static_cast<std::size_t>(got));
    return 0;
}

bool LogReadWindow::serves(qint64 offset, int length) const
{
    if (!m_valid || offset < m_start) return false;
    const qint64 end = m_start + m_length;
    // A full window that ends inside the range is read anew, since the file may go on behind it. A
    // short one ended with the file and answers with what is left, which is nothing when offset
    // equals end.
    if (offset + length <= end) return true;
    return m_length < kWindowBytes && offset <= end;
}

}  // namespace vexmon
