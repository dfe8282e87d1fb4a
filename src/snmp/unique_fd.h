// The one owner of a file descriptor (socket, eventfd, pipe end, file): closes
// it when destroyed unless it was released to another owner.
#pragma once

#include <unistd.h>

#include <utility>

namespace snmp {

class UniqueFd {
public:
    static constexpr int kNone = -1;

    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        UniqueFd(std::move(other)).swap(*this);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    bool valid() const { return m_fd != kNone; }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, kNone); }
    void swap(UniqueFd& other) noexcept { std::swap(m_fd, other.m_fd); }
    // Closes the descriptor held (if any) and holds `fd`. Not retried on EINTR: the
    // descriptor is released either way on Linux, and a retry could close one
    // another thread just opened.
    void reset(int fd = kNone)
    {
        if (m_fd != kNone) ::close(m_fd);
        m_fd = fd;
    }
    // As reset(), with close's result: 0, or -1 with errno set.
    int close() { return m_fd == kNone ? 0 : ::close(release()); }

private:
    int m_fd = kNone;
};

}  // namespace snmp
