/*
 * Builds the desktop and downloads paths from HOME alone, without checking that they exist; the
 * programs folder, or an unset or empty HOME, ends in the throw.
 */
#include <cstdlib>
#include <stdexcept>

#include "platform/special_folders.h"

namespace brenvik::platform {

std::filesystem::path special_folder(SpecialFolder which) {
    const char* home = std::getenv("HOME");
    if (home && *home) {
        if (which == SpecialFolder::desktop) return std::filesystem::path(home) / "Desktop";
        if (which == SpecialFolder::downloads) return std::filesystem::path(home) / "Downloads";
    }
    throw std::runtime_error("This folder is not available on this system.");
}

}  // namespace brenvik::platform
