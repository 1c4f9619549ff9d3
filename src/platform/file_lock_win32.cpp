#include "platform/file_lock.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/win32_text.h"

#include <system_error>

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

// 0 once the whole file is locked, else the error.
DWORD take_lock(HANDLE file, DWORD flags) {
    OVERLAPPED overlapped{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &overlapped)
               ? 0
               : GetLastError();
}

}  // namespace

FileLock::FileLock(const fs::path& path, const std::function<void()>& on_wait) {
    // Sharing everything lets other processes open the file and wait on the lock instead of failing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw_win32("cannot open the lock file", path, GetLastError());
    DWORD code = take_lock(file, LOCKFILE_FAIL_IMMEDIATELY);
    try {
        if (code == ERROR_LOCK_VIOLATION) {
            if (on_wait) on_wait();
            // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the range is free.
            code = take_lock(file, 0);
        }
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    if (code != 0) {
        CloseHandle(file);
        throw_win32("cannot lock the file", path, code);
    }
    handle_ = file;
}

FileLock::~FileLock() {
    HANDLE file = static_cast<HANDLE>(handle_);
    OVERLAPPED overlapped{};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &overlapped);
    CloseHandle(file);
}

}  // namespace brenvik::platform
