#include "platform/file_access.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include "platform/win32_text.h"

#include <cerrno>
#include <thread>

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { CloseHandle(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Windows 10 1607 and later answer whether long paths are switched on; older systems never allow them.
bool long_paths_enabled() {
    using Query = BOOLEAN(WINAPI*)();
    static const bool enabled = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        const auto query = ntdll ? reinterpret_cast<Query>(reinterpret_cast<void*>(
                                       GetProcAddress(ntdll, "RtlAreLongPathsEnabled")))
                                 : nullptr;
        return query && query() != FALSE;
    }();
    return enabled;
}

// Refused before the system is asked when the path is too long: it would report such a path as a
// missing folder, and some systems (Wine among them) would create a file the seller's own Windows
// could not open.
std::FILE* open_for_writing(const fs::path& path, const wchar_t* mode) {
    if (beyond_path_limit(path)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return _wfopen(path.c_str(), mode);
}

// Windows system error codes (winerror.h) that file operations report.
FileErrorKind windows_error_kind(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FileErrorKind::not_found;
        case ERROR_ACCESS_DENIED:
            return FileErrorKind::access_denied;
        case ERROR_WRITE_PROTECT:
            return FileErrorKind::read_only;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
            return FileErrorKind::in_use;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return FileErrorKind::disk_full;
        case ERROR_FILENAME_EXCED_RANGE:
            return FileErrorKind::name_too_long;
        default:
            return FileErrorKind::other;
    }
}

}  // namespace

bool beyond_path_limit(const fs::path& path) {
    if (long_paths_enabled()) return false;
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    return (ec ? path : full).native().size() >= MAX_PATH;
}

std::string read_whole_file(const fs::path& path) {
    HANDLE opened =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) throw_win32("cannot open the file", path, GetLastError());
    Handle file(opened);
    std::string data;
    char buffer[1 << 16];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
            throw_win32("cannot read the file", path, GetLastError());
        }
        if (read == 0) return data;
        data.append(buffer, read);
    }
}

std::FILE* create_file(const fs::path& path) {
    return open_for_writing(path, L"wb");
}

bool create_new_file(const fs::path& path, std::error_code& error) {
    error.clear();
    if (beyond_path_limit(path)) {
        error.assign(ENAMETOOLONG, std::generic_category());
        return false;
    }
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            error.assign(static_cast<int>(code), std::system_category());
        return false;
    }
    CloseHandle(file);
    return true;
}

std::FILE* open_for_append(const fs::path& path) {
    return open_for_writing(path, L"ab");
}

void replace_file(const fs::path& from, const fs::path& to, std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
        const DWORD code = GetLastError();
        // A target that another program holds open without sharing it for deletion is refused
        // as "access denied" rather than as a sharing violation.
        const FileErrorKind kind =
            file_error_kind(std::error_code(static_cast<int>(code), std::system_category()));
        const bool held = kind == FileErrorKind::in_use || kind == FileErrorKind::access_denied;
        if (!held || std::chrono::steady_clock::now() >= give_up) {
            throw FileNotReplaced("cannot replace the file", from, to,
                                  std::error_code(static_cast<int>(code), std::system_category()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string_view text_line_end() {
    return "\r\n";
}

bool windows_file_names() {
    return true;
}

FileErrorKind system_error_kind(int code) {
    return windows_error_kind(static_cast<DWORD>(code));
}

namespace {

// The shell's file operation gives no reliable reason: the file is asked as a deletion would ask it.
FileErrorKind why_it_stayed(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) return FileErrorKind::not_found;
    HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return windows_error_kind(::GetLastError());
    ::CloseHandle(file);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return FileErrorKind::access_denied;
    return FileErrorKind::other;
}

}  // namespace

bool discards_to_recycle_bin() {
    return true;
}

std::optional<FileErrorKind> discard_file(const fs::path& path) {
    std::error_code ec;
    // The shell's file operation takes a list ended by an empty name, and no \\?\ paths.
    std::wstring names = fs::absolute(path, ec).wstring();
    if (names.size() < MAX_PATH) {
        names.push_back(L'\0');
        names.push_back(L'\0');
        SHFILEOPSTRUCTW operation{};
        operation.wFunc = FO_DELETE;
        operation.pFrom = names.c_str();
        operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        // A file that cannot go (open in a viewer) stays; it is not deleted another way either.
        if (::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted && !fs::exists(path, ec))
            return std::nullopt;
        return why_it_stayed(path);
    }
    if (fs::remove(path, ec)) return std::nullopt;
    return ec ? file_error_kind(ec) : FileErrorKind::not_found;
}

}  // namespace brenvik::platform
