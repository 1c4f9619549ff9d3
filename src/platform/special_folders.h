#pragma once

#include <filesystem>

namespace brenvik::platform {

enum class SpecialFolder { desktop, programs, downloads };

// The current user's folder as the system reports it (Programs: the Start menu's programs folder;
// Downloads: where web browsers save files). Elsewhere than on Windows only the desktop and the
// downloads, as Desktop and Downloads in the home folder.
// Throws std::runtime_error when the system has no such folder.
std::filesystem::path special_folder(SpecialFolder which);

}  // namespace brenvik::platform
