// A child process for the runner tests: prints its arguments as Windows hands them over, one per line
// in brackets, in UTF-8; "--exit N" ends with status N, "--stderr TEXT" writes to the error output,
// "--sleep" waits a minute.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

void write(DWORD stream, const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
    if (first == L"--stderr" && count > 2) {
        write(STD_OUTPUT_HANDLE, L"out\n");
        write(STD_ERROR_HANDLE, std::wstring(args[2]) + L"\n");
        return 0;
    }
    for (int i = 1; i < count; ++i) write(STD_OUTPUT_HANDLE, L"[" + std::wstring(args[i]) + L"]\n");
    ::LocalFree(args);
    return 0;
}
