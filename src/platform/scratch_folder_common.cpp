#include "platform/scratch_folder.h"

#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

constexpr std::string_view PREFIX = "brenvik_";

bool is_scratch_name(std::string_view name) {
    if (name.size() <= PREFIX.size() || name.substr(0, PREFIX.size()) != PREFIX) return false;
    for (char c : name.substr(PREFIX.size())) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Removes a file or folder with its contents; a link inside is removed itself, never followed. The
// walk keeps its own list of what is left to visit, so no depth of folders can exhaust the stack.
void remove_tree(const fs::path& root) {
    std::vector<fs::path> pending = {root};
    std::vector<fs::path> folders;  // parents before their children
    while (!pending.empty()) {
        fs::path path = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        if (is_link(path) || !fs::is_directory(fs::symlink_status(path, error))) {
            fs::remove(path, error);
            continue;
        }
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            pending.push_back(it->path());
        }
        folders.push_back(std::move(path));
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code ignored;
        fs::remove(*folder, ignored);
    }
}

fs::path create_scratch_folder(const fs::path& base) {
    std::random_device device;
    auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 random(seed ^ (static_cast<std::uint64_t>(device()) << 32 | device()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / (std::string(PREFIX) + std::to_string(random()));
        // create_directory reports false when the name is taken, so two jobs never share a folder.
        if (fs::create_directory(candidate)) {
            // The waybills carry customers' addresses: keep them from other users of the machine.
            std::error_code ignored;
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ignored);
            return candidate;
        }
    }
    throw fs::filesystem_error("cannot create a temporary folder", base,
                               std::make_error_code(std::errc::file_exists));
}

}  // namespace

void remove_stale_scratch_folders(const fs::path& base) {
    const auto oldest_kept = fs::file_time_type::clock::now() - STALE_SCRATCH_AGE;
    std::error_code error;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!is_scratch_name(path_to_utf8(path.filename())) || !is_own_folder(path)) continue;
        std::error_code ignored;
        const auto written = fs::last_write_time(path, ignored);
        if (!ignored && written < oldest_kept) stale.push_back(path);
    }
    for (const auto& path : stale) remove_tree(path);
}

ScratchFolder::ScratchFolder() {
    const fs::path base = fs::temp_directory_path();
    remove_stale_scratch_folders(base);
    path_ = create_scratch_folder(base);
}

ScratchFolder::~ScratchFolder() {
    remove_tree(path_);
}

}  // namespace brenvik::platform
