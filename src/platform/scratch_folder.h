#pragma once

#include <chrono>
#include <filesystem>

namespace brenvik::platform {

// A fresh folder brenvik_<digits> in the system's temporary folder, readable by its owner only and
// removed with its contents when the object goes. Before it is made, the brenvik_<digits> folders
// of this user that earlier runs left there (a run that was killed cannot remove its own) are
// removed once they are older than STALE_SCRATCH_AGE: no run lasts that long.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline constexpr std::chrono::hours STALE_SCRATCH_AGE{24};

// Removes the folders described above from `base`. Only folders named brenvik_<digits> that belong
// to the current user go; links are never followed, neither the folder itself nor anything in it.
void remove_stale_scratch_folders(const std::filesystem::path& base);

// A symbolic link, or on Windows any reparse point (junctions included).
bool is_link(const std::filesystem::path& path);

// A real folder (no link) of the current user. On Windows the temporary folder lies in the user's
// own profile, where nobody else writes.
bool is_own_folder(const std::filesystem::path& path);

}  // namespace brenvik::platform
