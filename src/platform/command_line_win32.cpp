/*
 * Takes the arguments from the process's wide command line, and shows start-up errors in a message
 * box.
 */
#include "platform/command_line.h"

#include "platform/win32_text.h"

// shellapi.h needs the declarations of windows.h before it.
#include <shellapi.h>

namespace brenvik::platform {

std::vector<std::string> program_arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // A failed split gives the same empty list as a start without arguments.
    if (!wide) return args;
    // Entry 0 is the program's name. The strings are converted before the block holding them is
    // freed.
    for (int i = 1; i < count; ++i) args.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

void show_startup_failure(const std::string& title, const std::string& text) {
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace brenvik::platform
