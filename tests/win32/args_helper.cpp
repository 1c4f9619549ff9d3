// A child process for the runner tests: prints its arguments as Windows hands them over, one per line
// in brackets, in UTF-8; "--exit N" ends with status N, "--stderr TEXT" writes to the error output,
// "--sleep" waits a minute; "--run LINE" starts the command line LINE as it stands and returns its status;
// "--hold FILE SHARE READY" opens FILE for reading and writing, sharing it as the number SHARE says
// (FILE_SHARE_* bits), creates READY and keeps the file open for a minute. Copied as browser.exe, it stands
// for the web browser and the program that opens .html files: it appends its arguments, one per line, to
// opened.txt beside itself and ends.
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

// Records the arguments when this program stands in for the browser; false under its own name.
bool record_as_browser(wchar_t** args, int count) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self = path;
    size_t slash = self.find_last_of(L'\\');
    if (::lstrcmpiW(self.c_str() + slash + 1, L"browser.exe") != 0) return false;
    std::wstring text;
    for (int i = 1; i < count; ++i) text += std::wstring(args[i]) + L"\n";
    HANDLE file = ::CreateFileW((self.substr(0, slash) + L"\\opened.txt").c_str(), FILE_APPEND_DATA, 0,
                                nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    write(file, text);
    ::CloseHandle(file);
    return true;
}

}  // namespace

int wmain() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args) return 100;
    if (record_as_browser(args, count)) return 0;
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
    if (first == L"--run" && count > 2) {
        // As Explorer runs a menu item: the command line as it is written, waited for.
        std::wstring line = args[2];
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process))
            return 4;
        ::WaitForSingleObject(process.hProcess, 60000);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(status);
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
