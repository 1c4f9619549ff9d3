#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dialogs.h"

namespace brenvik {

using SheetTime = std::chrono::local_time<std::chrono::microseconds>;

// Output sheets of the program in `folder` (not its subfolders) last changed more than three days before
// `now` (default: the current local time), ordered by case-folded file name.
std::vector<std::filesystem::path> old_sheets(const std::filesystem::path& folder,
                                              std::optional<SheetTime> now = std::nullopt);

// The file names of the first `limit` paths, one per line, and an "and N more" line when there are more.
std::string describe_old_sheets(const std::vector<std::filesystem::path>& paths, std::string_view lang,
                                std::size_t limit = 5);

// Asks the user and deletes the old sheets on a yes; returns how many were deleted.
int clean_old_sheets(const std::filesystem::path& folder, std::string_view lang, Dialogs& dialogs);

}  // namespace brenvik
