#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// A PDF member of an archive: the file it was unpacked to, under a name of the program's own, and the
// name the archive gives it (the parts that stay inside the folder, joined with "/"). That name, never
// the file's, is the one the waybill is sorted, recognised and shown by.
struct PdfMember {
    std::filesystem::path file;
    std::string name;

    bool operator==(const PdfMember&) const = default;
};

// The last part of a member's name: its file name.
inline std::string_view member_file_name(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

inline std::vector<std::filesystem::path> files_of(const std::vector<PdfMember>& members) {
    std::vector<std::filesystem::path> files;
    files.reserve(members.size());
    for (const PdfMember& member : members) files.push_back(member.file);
    return files;
}

inline std::vector<std::string> names_of(const std::vector<PdfMember>& members) {
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const PdfMember& member : members) names.push_back(member.name);
    return names;
}

}  // namespace brenvik
