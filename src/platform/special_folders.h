#pragma once

#include <filesystem>

namespace brenvik::platform {

enum class SpecialFolder { desktop, programs };

// The current user's folder as the system reports it (Programs: the Start menu's programs folder).
// Throws std::runtime_error when the system has no such folder.
std::filesystem::path special_folder(SpecialFolder which);

// Windows PowerShell by its full path below the system folder the system reports
// (System32\WindowsPowerShell\v1.0\powershell.exe), so that no powershell.exe in the current or the
// program folder is started in its place. Elsewhere there is no system copy and the bare name is given.
// Throws std::runtime_error when the system folder cannot be found.
std::filesystem::path windows_powershell();

}  // namespace brenvik::platform
