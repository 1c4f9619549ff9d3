/*
 * Holds Linux mounts in objects that undo them on destruction; a refused mount gives an object
 * whose destructor does nothing.
 */
#include "support/mounts.h"

#include <sys/mount.h>

#include <fstream>
#include <string>
#include <utility>

namespace brenvik::testutil {

Mount Mount::memory(const std::filesystem::path& on, const std::string& size) {
    const std::string options = "size=" + size;
    return Mount(on, ::mount("tmpfs", on.c_str(), "tmpfs", 0, options.c_str()) == 0);
}

Mount Mount::bind(const std::filesystem::path& from, const std::filesystem::path& on) {
    return Mount(on, ::mount(from.c_str(), on.c_str(), nullptr, MS_BIND, nullptr) == 0);
}

// The source gives up its claim, so the folder is unmounted once and not twice.
Mount::Mount(Mount&& other) noexcept
    : on_(std::move(other.on_)), mounted_(std::exchange(other.mounted_, false)) {}

Mount::~Mount() {
    // MNT_DETACH lets the unmount go through even while files on it are open.
    if (mounted_) ::umount2(on_.c_str(), MNT_DETACH);
}

bool Mount::make_read_only() {
    return mounted_ && ::mount(nullptr, on_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void fill_up(const std::filesystem::path& filler) {
    std::ofstream out(filler, std::ios::binary);
    // Unbuffered, so a full file system fails the write itself and ends the loop.
    out.rdbuf()->pubsetbuf(nullptr, 0);
    const std::string block(512, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
}

}  // namespace brenvik::testutil
