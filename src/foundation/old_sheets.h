#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dialogs.h"
#include "platform/file_access.h"

namespace brenvik {

using SheetTime = std::chrono::local_time<std::chrono::microseconds>;

// Output sheets of the program in `folder` (not its subfolders) last changed more than three days before
// `now` (default: the current local time), ordered by case-folded file name.
std::vector<std::filesystem::path> old_sheets(const std::filesystem::path& folder,
                                              std::optional<SheetTime> now = std::nullopt);

// The file names of the first `limit` paths, one per line, and an "and N more" line when there are more.
std::string describe_old_sheets(const std::vector<std::filesystem::path>& paths, std::string_view lang,
                                std::size_t limit = 5);

// An old sheet that stayed where it was, and why (platform::discard_file).
struct KeptSheet {
    std::filesystem::path path;
    platform::FileErrorKind why;
};

// What the seller is told after the deletion: how many files went to the Recycle Bin (or were deleted,
// where there is none), then the first `limit` files that stayed, one per line with the reason, and an
// "and N more" line when more stayed; when another program holds one, how to go on.
std::string describe_cleanup(int discarded, const std::vector<KeptSheet>& kept, std::string_view lang,
                             std::size_t limit = 5);

// Puts one file in the Recycle Bin; nothing when it went, else why it stayed.
using DiscardFile = std::function<std::optional<platform::FileErrorKind>(const std::filesystem::path&)>;

// Asks the user and, on a yes, discards the old sheets and tells what became of them; returns how many
// went.
int clean_old_sheets(const std::filesystem::path& folder, std::string_view lang, Dialogs& dialogs,
                     const DiscardFile& discard = platform::discard_file);

}  // namespace brenvik
