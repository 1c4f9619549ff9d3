#include <cstdlib>
#include <stdexcept>

#include "platform/special_folders.h"

namespace brenvik::platform {

std::filesystem::path special_folder(SpecialFolder which) {
    const char* home = std::getenv("HOME");
    if (which == SpecialFolder::desktop && home && *home) return std::filesystem::path(home) / "Desktop";
    throw std::runtime_error("This folder is not available on this system.");
}

}  // namespace brenvik::platform
