#pragma once

#include <exception>
#include <filesystem>
#include <string_view>

#include "foundation/dialogs.h"

namespace brenvik {

// Writes the failure to the error log, then shows the error window and returns when it has been closed.
// `title` and `text` are already in the user's language.
void show_error_dialog(std::string_view title, std::string_view text, std::exception_ptr exc = nullptr,
                       std::string_view extra = {});

// The error window alone, for a log already written at `log`; `desktop` opens the log's folder.
void show_error_window(std::string_view title, std::string_view text, const std::filesystem::path& log,
                       Dialogs& desktop);

}  // namespace brenvik
