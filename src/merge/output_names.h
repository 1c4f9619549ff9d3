#pragma once

#include <filesystem>

namespace brenvik {

// The name of a merged file: <stem>_Brenvik[_NEW]_MERGED[_<nup>up].pdf, with the archive's stem, "_NEW"
// for the file of the new waybills only and the layout when it is more than 1.
std::filesystem::path output_file_name(const std::filesystem::path& archive_stem, int nup, bool new_only);

// Whether a file name is one the program gives its merged files: a .pdf file (in any letter case)
// whose stem holds "_Brenvik" and "_MERGED" with exactly that letter case, numbered or not.
bool is_output_file_name(const std::filesystem::path& name);

}  // namespace brenvik
