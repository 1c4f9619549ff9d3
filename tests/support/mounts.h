#pragma once

#include <filesystem>
#include <string>

namespace brenvik::testutil {

// A mount that lasts as long as the object: a small memory file system on a folder, or a file shown
// in the place of another. Mounting needs the right to mount (root in the test machine); where it
// is missing, mounted() is false and the test skips.
class Mount {
public:
    // A memory file system of `size` (such as "64k") on the existing folder `on`.
    static Mount memory(const std::filesystem::path& on, const std::string& size);
    // The file `from` shown at the existing file `on`, which then cannot be replaced or removed.
    static Mount bind(const std::filesystem::path& from, const std::filesystem::path& on);

    Mount(Mount&& other) noexcept;
    Mount& operator=(Mount&&) = delete;
    ~Mount();

    bool mounted() const { return mounted_; }
    // Turns a memory file system read-only; false when that is refused.
    bool make_read_only();

private:
    Mount(std::filesystem::path on, bool mounted) : on_(std::move(on)), mounted_(mounted) {}
    std::filesystem::path on_;
    bool mounted_;
};

// Writes the file `filler` until its file system has no room left.
void fill_up(const std::filesystem::path& filler);

}  // namespace brenvik::testutil
