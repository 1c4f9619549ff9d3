/*
 * Builds the names of merged files and recognises them again, both from the same markers, so a
 * changed marker also changes which existing files are recognised.
 */
#include "merge/output_names.h"

#include <string>
#include <string_view>

#include "common/program_name.h"
#include "common/unicode_text.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {
namespace {

constexpr std::string_view NEW_MARKER = "_NEW";
constexpr std::string_view MERGED_MARKER = "_MERGED";
constexpr std::string_view EXTENSION = ".pdf";

std::string program_marker() {
    return "_" + std::string(APP_TITLE);
}

}  // namespace

fs::path output_file_name(const fs::path& archive_stem, int nup, bool new_only) {
    std::string name = program_marker();
    if (new_only) name += NEW_MARKER;
    name += MERGED_MARKER;
    if (nup > 1) name += "_" + std::to_string(nup) + "up";
    name += EXTENSION;
    // Appending with += adds no separator and replaces nothing, so a stem with a dot, such as
    // "day.1", stays whole.
    fs::path file_name = archive_stem;
    file_name += utf8_to_path(name);
    return file_name;
}

bool is_output_file_name(const fs::path& name) {
    if (ascii_lower(path_to_utf8(name.extension())) != EXTENSION) return false;
    const std::string stem = path_to_utf8(name.stem());
    // Each marker is sought anywhere in the stem, so "_NEW" between them or a number after them
    // does not matter.
    return stem.find(program_marker()) != std::string::npos && stem.find(MERGED_MARKER) != std::string::npos;
}

}  // namespace brenvik
