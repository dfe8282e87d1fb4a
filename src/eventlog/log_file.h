// The event log's file: one descriptor owned by one object, positioned transfers,
// failures as file causes (1..14). Only a regular file is taken: a FIFO or a
// device named as a log would block a reader for good.
//
//   LogFile file;
//   if (const int r = LogFile::open(path, LogFile::Mode::ReadOnly, file); r != 0) return r;
//   int got = 0;
//   if (const int r = file.readAt(0, buffer, length, got); r != 0) return r;
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace vexmon {

class LogFile {
public:
    // ReadOnly shares with everybody. The other two take the advisory lock of
    // the active log first, so that a second writer is refused (kFileSharingViolation)
    // before it can change anything; Create also makes a missing file.
    enum class Mode { ReadOnly, ReadWrite, Create };

    LogFile() = default;
    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    // A close failure has nobody to go to here; close() reports it.
    ~LogFile();

    // A file that is not a regular file is refused with kFileAccessDenied, seen
    // through a descriptor opened without blocking.
    static int open(const QString& path, Mode mode, LogFile& out);

    bool isOpen() const { return m_fd >= 0; }
    // Reads up to `length` bytes; `got` is less only at the end of the file.
    int readAt(qint64 offset, char* buffer, int length, int& got);
    int writeAt(qint64 offset, const char* buffer, int length);
    // Cuts the file to `length` bytes.
    int truncate(qint64 length);
    int flush();
    int size(qint64& bytes);
    int close();
    void swap(LogFile& other) noexcept;

    // What every log file opened for writing does to the disk, each step as it is
    // made (none observed when null): tests replay the steps to see the files as a
    // crash after any of them would leave them. One test of a pointer per call.
    class DiskObserver {
    public:
        virtual ~DiskObserver() = default;
        // Opened for writing; a file that did not exist is now there, empty.
        virtual void opened(const QString& path) = 0;
        virtual void written(const QString& path, qint64 offset, const char* bytes, int length) = 0;
        virtual void truncated(const QString& path, qint64 length) = 0;
    };
    static void observeDisk(DiskObserver* observer);

private:
    LogFile(int fd, const QString& path) : m_fd(fd), m_path(path) {}

    int m_fd = -1;
    QString m_path;  // for the observer
};

// Reads of a saved log served from a window read ahead. A saved log is walked
// record by record, each read a little behind the one before: a system call per
// record would cost about as much as decoding it. Nothing writes through a
// read-only descriptor; a change another writer makes meanwhile is seen once
// the walk leaves the window, as a walk of a changing file sees its blocks at
// different times anyway.
class LogReadWindow {
public:
    static constexpr int kWindowBytes = 16384;

    // As LogFile::readAt; reads longer than the window go to the file directly.
    int readAt(LogFile& file, qint64 offset, char* buffer, int length, int& got);

private:
    // The window holds the whole range, or all of it there was when the window
    // was read short at the end of the file.
    bool serves(qint64 offset, int length) const;

    std::unique_ptr<char[]> m_bytes;
    bool m_valid = false;  // a failed read leaves the window's octets undefined
    qint64 m_start = 0;
    int m_length = 0;
};

}  // namespace vexmon
