#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "merge/pdf_member.h"

namespace brenvik {

// Which file names the target file system refuses and which characters it cannot store.
enum class NameRules { posix, windows };

// The rules of the system the program runs on.
NameRules native_name_rules();

// The parts (UTF-8) of the name a member is known by: what would stay inside a folder the archive
// were unpacked into, as a file system there could hold it. "/" and "\" both separate; a drive or
// root prefix and every empty, "." or ".." part are dropped. Under Windows rules the control
// characters 0x00-0x1F and :<>|"?* become "_", trailing dots and blanks go, and a part that names a
// device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in any case, alone or before an
// extension) gets "_" after the device name, so "nul.pdf" is known as "nul_.pdf". Empty when
// nothing of the name is left.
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

// The most parts (folders and the file name) a member's name may have; no archive a seller meets
// comes near.
inline constexpr std::size_t MAX_NAME_PARTS = 256;

// Whether a member's file name (the last part of its name) is taken for a waybill: it ends in
// ".pdf", in any case, after at least one other character.
bool is_pdf_name(std::string_view file_name);

// What an archive holds for the job, both in archive order: its PDF members, and the names of its
// other file members (folders aside), which are not taken: files of other kinds, symbolic links, what
// macOS adds beside each file (everything under "__MACOSX/", and AppleDouble files "._<name>"), and
// archives inside the archives inside.
struct ArchiveContents {
    std::vector<PdfMember> pdfs;
    std::vector<std::string> not_taken;

    bool operator==(const ArchiveContents&) const = default;
};

// Writes every PDF member of the archive into dest, which must exist, each to a file of its own
// named by its place among them (000001.pdf, 000002.pdf, ...), so that no member can ever take the
// place of another, whatever the file system makes of names. Nothing else is written. A member's
// name is read as UTF-8 when the archive says so (its flag, or a Unicode Path field); without that,
// as UTF-8 when it is valid UTF-8, and otherwise as code page 866. Its name in the result is
// confined_member_parts (under the native rules) joined with "/"; a name with more than
// MAX_NAME_PARTS parts is a damaged archive.
//
// A ZIP archive inside the archive (a member named "*.zip") is unpacked too, one level deep, and its
// members join the contents where it stands, as if they stood in a folder of its name: "day.zip/1.pdf".
// Its members and bytes count against the same limits, added to the outer archive's, and its failures
// name it, or its member, by that name ("day.zip", "day.zip/1.pdf").
//
// The limits are checked before anything is unpacked, on the sizes the archive declares, and again
// on the bytes actually inflated; a member that inflates to more than it declares is cut off at
// once. Failures are JobFailure:
// - archive_unreadable: the archive cannot be opened or read (files: the archive);
// - archive_damaged: not a ZIP archive, a damaged directory or a name of too many parts (files: the
//   archive), or a PDF member with a wrong checksum, bad compressed data or more data than it
//   declares (files: the member);
// - archive_too_large: the limits are exceeded, or members share each other's data (files: the
//   archive);
// - member_encrypted, member_unsupported: of a PDF member (files: the member);
// - out_of_memory: the reader ran out of memory.
// Members are named as the user sees them (UTF-8), the archive by its path. original() is the ZIP
// reader's own message, or a short English one for the checks made here. Failures of the file
// system while writing stay std::filesystem::filesystem_error.
ArchiveContents extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& dest,
                            const UnpackLimits& limits = {});

}  // namespace brenvik
