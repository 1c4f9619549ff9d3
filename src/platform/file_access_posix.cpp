#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "platform/file_access.h"

namespace fs = std::filesystem;

namespace brenvik::platform {

namespace {

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

std::string read_whole_file(const fs::path& path) {
    // A folder opens as a stream here, and reading it then fails without a useful error.
    if (fs::is_directory(path)) {
        throw fs::filesystem_error("cannot read the file", path,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fs::filesystem_error("cannot open the file", path, last_error());
    std::string data;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw fs::filesystem_error("cannot read the file", path, last_error());
    return data;
}

std::FILE* create_file(const fs::path& path) {
    return std::fopen(path.c_str(), "wb");
}

bool create_new_file(const fs::path& path, std::error_code& error) {
    error.clear();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno != EEXIST) error.assign(errno, std::generic_category());
        return false;
    }
    ::close(fd);
    return true;
}

std::FILE* open_for_append(const fs::path& path) {
    return std::fopen(path.c_str(), "ab");
}

// The system reports its own limits (ENAMETOOLONG) as they are met.
bool beyond_path_limit(const fs::path&) {
    return false;
}

void replace_file(const fs::path& from, const fs::path& to, std::chrono::milliseconds patience) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    for (;;) {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (!ec) return;
        if (file_error_kind(ec) != FileErrorKind::in_use || std::chrono::steady_clock::now() >= give_up) {
            throw FileNotReplaced("cannot replace the file", from, to, ec);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string_view text_line_end() {
    return "\n";
}

bool windows_file_names() {
    return false;
}

// Off Windows the system's own error codes are errno values.
FileErrorKind system_error_kind(int code) {
    return file_error_kind(std::error_code(code, std::generic_category()));
}

// Desktops' trash folders differ and no one here needs a file back: the file is deleted.
std::optional<FileErrorKind> discard_file(const fs::path& path) {
    std::error_code ec;
    if (fs::remove(path, ec)) return std::nullopt;
    return ec ? file_error_kind(ec) : FileErrorKind::not_found;
}

bool discards_to_recycle_bin() {
    return false;
}

}  // namespace brenvik::platform
