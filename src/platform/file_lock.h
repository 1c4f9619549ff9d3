#pragma once

#include <filesystem>
#include <functional>

namespace brenvik::platform {

// An exclusive advisory lock on a file, held from construction to destruction, that keeps a second
// process of the program out of a read-change-replace sequence. The file is created when missing and
// left in place afterwards. The constructor blocks until the lock is held and throws
// std::filesystem::filesystem_error when the file cannot be opened or locked. When another holds the lock,
// `on_wait` is called once before the wait begins, so a caller can tell the user what it waits for.
// Two locks on the same file exclude each other also within one process, so callers that nest must
// take it once.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path, const std::function<void()>& on_wait = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
};

}  // namespace brenvik::platform
