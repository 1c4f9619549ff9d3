#pragma once

#include <filesystem>

namespace brenvik::platform {

// The running executable as it was started (not resolved through links): what a shortcut points at.
std::filesystem::path executable_path();

// The program folder: the folder of the running executable with links resolved.
// It holds the waybill history, the logs folder and the shipped help and assets.
std::filesystem::path app_dir();

// Lets tests run the program's logic against a folder of their own. An empty path restores the real one.
void set_app_dir_for_testing(const std::filesystem::path& folder);

}  // namespace brenvik::platform
