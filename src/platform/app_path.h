#pragma once

#include <filesystem>

namespace brenvik::platform {

// The running executable as it was started (not resolved through links): what a shortcut points at.
std::filesystem::path executable_path();

// The program folder: the folder of the running executable with links resolved.
// It holds the waybill history, the logs folder and the shipped help and assets.
std::filesystem::path app_dir();

// The build's resource folder, "resources" inside the program folder: the shipped help and assets may
// sit there instead of directly in the program folder.
std::filesystem::path resource_dir();

// A file shipped with the program, given relative to the program folder (assets/brenvik.ico): in the
// program folder, else in the resource folder; the program folder's one when it is in neither.
// Only folders below the program folder are looked at, never where the program was built.
std::filesystem::path shipped_file(const std::filesystem::path& relative);

// Lets tests run the program's logic against a folder of their own. An empty path restores the real one.
void set_app_dir_for_testing(const std::filesystem::path& folder);

}  // namespace brenvik::platform
