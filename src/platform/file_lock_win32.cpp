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

FileLock::FileLock(const fs::path& path) {
    // Sharing everything lets other processes open the file and wait on the lock instead of failing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw_win32("cannot open the lock file", path, GetLastError());
    OVERLAPPED overlapped{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the range is free.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &overlapped)) {
        DWORD code = GetLastError();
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
