#include "platform/app_path.h"

#include <unistd.h>

#include <array>

namespace brenvik::platform {

std::filesystem::path executable_path() {
    // /proc/self/exe is already resolved; that is as close to "as started" as Linux offers.
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::filesystem::current_path();
    return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(n)));
}

}  // namespace brenvik::platform
