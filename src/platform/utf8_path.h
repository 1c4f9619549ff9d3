#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brenvik {

// Text inside the program is UTF-8; paths stay std::filesystem::path (UTF-16 on Windows) and are
// converted only where they meet text.
inline std::string path_to_utf8(const std::filesystem::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

inline std::filesystem::path utf8_to_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace brenvik
