#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik::testutil {

// A fresh folder below the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "brenvik-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its parent folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> file_names(const std::filesystem::path& folder);

}  // namespace brenvik::testutil
