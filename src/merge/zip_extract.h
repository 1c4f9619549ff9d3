#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// Which file names the target file system refuses and which characters it cannot store.
enum class NameRules { posix, windows };

// The rules of the system the program runs on.
NameRules native_name_rules();

// The folder parts (UTF-8) that a member name becomes below the extraction folder. "/" and "\" both
// separate; a drive or root prefix and every empty, "." or ".." part are dropped, so the result can
// never leave the folder. Under Windows rules the control characters 0x00-0x1F and :<>|"?* become
// "_", trailing dots and blanks go, and a part that names a device (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, CONIN$, CONOUT$, in any case, alone or before an extension) gets "_" after the device
// name, so "nul.pdf" is kept as the file "nul_.pdf". Empty when nothing of the name is left.
std::vector<std::string> confined_member_parts(std::string_view member_name,
                                               NameRules rules = native_name_rules());

// What one archive may unpack to. A seller's largest archives (20,000 waybills of about 200 KB, some
// 4 GB) stay far below; a ZIP bomb does not.
struct UnpackLimits {
    std::uint64_t max_members = 100'000;
    std::uint64_t max_total_bytes = std::uint64_t{16} << 30;
    // Unpacked bytes per compressed byte, for each member and for the archive file as a whole,
    // beyond a first allowance that small, very compressible members may use up.
    std::uint64_t max_ratio = 100;
    std::uint64_t ratio_allowance = std::uint64_t{16} << 20;
};

// Extracts every member of the archive below dest, which must exist. Member names are read as the
// ZIP format says (UTF-8 when flagged, code page 437 otherwise). Folder members only create folders.
// A later file replaces an earlier file of the same name; where a later member meets an earlier one
// of the other kind (a file where a folder stands, or the reverse), the later one takes the first
// free name "<stem> (i)<ext>" beside it, so nothing extracted before is lost.
//
// The limits are checked before anything is unpacked, on the sizes the archive declares, and again
// on the bytes actually inflated; a member that inflates to more than it declares is cut off at
// once. Failures are JobFailure:
// - archive_unreadable: the archive cannot be opened or read (files: the archive);
// - archive_damaged: not a ZIP archive, a damaged directory (files: the archive), or a member with
//   a wrong checksum, bad compressed data or more data than it declares (files: the member);
// - archive_too_large: the limits are exceeded, or members share each other's data (files: the
//   archive);
// - member_encrypted, member_unsupported (files: the member);
// - out_of_memory: the reader ran out of memory.
// Members are named as the user sees them (UTF-8), the archive by its path. original() is the ZIP
// reader's own message, or a short English one for the checks made here. Failures of the file
// system while writing stay std::filesystem::filesystem_error.
void extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& dest,
                 const UnpackLimits& limits = {});

}  // namespace brenvik
