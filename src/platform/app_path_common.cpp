/*
 * Derives the program's folders from the executable's path unless a test has set a folder of its
 * own. The other lookups go through app_dir, so that override moves resource_dir and shipped_file
 * too. Nothing is cached: without an override, each call asks for the executable again.
 */
#include "platform/app_path.h"

#include <mutex>
#include <system_error>

namespace brenvik::platform {
namespace {
std::mutex override_mutex;
std::filesystem::path& override_folder() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

void set_app_dir_for_testing(const std::filesystem::path& folder) {
    std::lock_guard lock(override_mutex);
    override_folder() = folder;
}

std::filesystem::path app_dir() {
    {
        // The folder is copied out while the lock is held, so a concurrent set_app_dir_for_testing
        // cannot change it midway.
        std::lock_guard lock(override_mutex);
        if (!override_folder().empty()) return override_folder();
    }
    std::error_code ec;
    std::filesystem::path exe = executable_path();
    std::filesystem::path resolved = std::filesystem::weakly_canonical(exe, ec);
    return (ec ? exe : resolved).parent_path();
}

std::filesystem::path resource_dir() {
    return app_dir() / "resources";
}

std::filesystem::path shipped_file(const std::filesystem::path& relative) {
    const std::filesystem::path first = app_dir() / relative;
    std::error_code ec;
    if (std::filesystem::exists(first, ec)) return first;
    const std::filesystem::path second = resource_dir() / relative;
    if (std::filesystem::exists(second, ec)) return second;
    return first;
}

}  // namespace brenvik::platform
