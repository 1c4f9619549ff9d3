// A child process for the runner tests: prints its arguments as Windows hands them over, one per line
// in brackets, in UTF-8; "--exit N" ends with status N, "--stderr TEXT" writes to the error output,
// "--sleep" waits a minute; "--hold FILE SHARE READY" opens FILE for reading and writing, sharing it as
// the number SHARE says (FILE_SHARE_* bits), creates READY and keeps the file open for a minute.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

void write(HANDLE target, const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(target, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args) return 100;
    std::wstring first = count > 1 ? args[1] : L"";
    if (first == L"--exit" && count > 2) return std::wcstol(args[2], nullptr, 10);
    if (first == L"--sleep") {
        ::Sleep(60000);
        return 0;
    }
    if (first == L"--hold" && count > 4) {
        const DWORD share = static_cast<DWORD>(std::wcstoul(args[3], nullptr, 10));
        HANDLE held =
            ::CreateFileW(args[2], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 3;
        HANDLE ready = ::CreateFileW(args[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(ready);
        ::Sleep(60000);
        return 0;
    }
    if (first == L"--stderr" && count > 2) {
        write(::GetStdHandle(STD_OUTPUT_HANDLE), L"out\n");
        write(::GetStdHandle(STD_ERROR_HANDLE), std::wstring(args[2]) + L"\n");
        return 0;
    }
    for (int i = 1; i < count; ++i)
        write(::GetStdHandle(STD_OUTPUT_HANDLE), L"[" + std::wstring(args[i]) + L"]\n");
    ::LocalFree(args);
    return 0;
}
