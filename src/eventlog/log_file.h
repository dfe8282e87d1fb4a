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

#include <functional>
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
    // Every write of every log file, as it is made, also goes to the observer (none
    // when empty): tests replay the writes to see the file at each step.
    using WriteObserver = std::function<void(qint64 offset, const char* buffer, int length)>;
    static void observeWrites(WriteObserver observer);
    int truncate();
    int flush();
    int size(qint64& bytes);
    int close();
    void swap(LogFile& other) noexcept;

private:
    explicit LogFile(int fd) : m_fd(fd) {}

    int m_fd = -1;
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
