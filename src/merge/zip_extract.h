#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// A failure of the ZIP reader; what() is the reader's own message.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which file names the target file system refuses and which characters it cannot store.
enum class NameRules { posix, windows };

#ifdef _WIN32
inline constexpr NameRules NATIVE_NAME_RULES = NameRules::windows;
#else
inline constexpr NameRules NATIVE_NAME_RULES = NameRules::posix;
#endif

// The folder parts (UTF-8) that a member name becomes below the extraction folder. "/" and "\" both
// separate; a drive or root prefix and every empty, "." or ".." part are dropped, so the result can
// never leave the folder. Under Windows rules the characters :<>|"?* become "_" and trailing dots and
// blanks go. Empty when nothing of the name is left.
std::vector<std::string> confined_member_parts(std::string_view member_name,
                                               NameRules rules = NATIVE_NAME_RULES);

// Extracts every member of the archive below dest, which must exist. Member names are read as the
// ZIP format says (UTF-8 when flagged, code page 437 otherwise). Folder members only create folders;
// a later member replaces whatever an earlier one left at its path. Throws ZipError when the archive
// cannot be read.
void extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& dest);

}  // namespace brenvik
