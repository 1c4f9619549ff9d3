/*
 * Holds the lock as a flock on an open descriptor: the constructor tries without blocking, reports
 * contention through the callback, then blocks, and the destructor unlocks and closes. Once the
 * file is open, a failure closes the descriptor before throwing, because no destructor runs when a
 * constructor throws.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

[[noreturn]] void throw_errno(const char* what, const fs::path& path, int code) {
    throw fs::filesystem_error(what, path, std::error_code(code, std::generic_category()));
}

// 0 once the lock is held, else the error.
int take_lock(int fd, int how) {
    while (::flock(fd, how) != 0) {
        // A signal that interrupts the wait restarts it; other errors go back to the caller.
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

FileLock::FileLock(const fs::path& path, const std::function<void()>& on_wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw_errno("cannot open the lock file", path, errno);
    int code = take_lock(fd_, LOCK_EX | LOCK_NB);
    try {
        if (code == EWOULDBLOCK) {
            if (on_wait) on_wait();
            code = take_lock(fd_, LOCK_EX);
        }
    } catch (...) {
        ::close(fd_);
        throw;
    }
    if (code != 0) {
        ::close(fd_);
        throw_errno("cannot lock the file", path, code);
    }
}

FileLock::~FileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace brenvik::platform
