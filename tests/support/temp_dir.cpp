/*
 * Gives tests a throwaway folder and small helpers to write, read and list files. A TempDir owns
 * one newly created folder from construction to destruction, so paths below it are good only while
 * the object lives. The helpers keep no state and take any path; a file that cannot be opened ends
 * in an exception that names it.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik::testutil {

TempDir::TempDir(std::string_view prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / (std::string(prefix) + std::to_string(rd()));
        // The result is false when the folder already exists, so a taken name leads to another
        // random number instead of a folder shared with someone else.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // This comes before the iterator moves on, because moving on is what enters the folder
        // just reached.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(path_to_utf8(entry.path().filename()));
    // A directory iterator promises no order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace brenvik::testutil
