#pragma once

#include <string>
#include <vector>

namespace brenvik::platform {

// The program's arguments after its own name, as UTF-8. Windows hands a narrow main() its arguments in
// the ANSI code page, which loses the characters of Cyrillic or Kazakh folder names, so there the wide
// command line is read instead of argv.
std::vector<std::string> program_arguments(int argc, char** argv);

// Shows a failure that came before any window of the program could, where a program without a console
// has no other way to tell it: a message box of the system's own on Windows, nothing elsewhere.
void show_startup_failure(const std::string& title, const std::string& text);

}  // namespace brenvik::platform
