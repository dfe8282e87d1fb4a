// A FIFO in a test's folder, and a call on it that cannot hang the test: a reader
// that blocks in its open is failed and then released by a writer that opens and
// closes the other end, which gives it the end of the file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <chrono>
#include <future>

namespace vexmon::test {

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The call's result, within a few seconds or as a failure of the test.
template <typename Call>
auto withoutHanging(const QString& fifo, Call call)
{
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on the FIFO " << fifo.toStdString();
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    return running.get();
}

}  // namespace vexmon::test
