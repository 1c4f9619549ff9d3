#pragma once

#include <exception>
#include <filesystem>
#include <string_view>

#include "foundation/dialogs.h"
#include "foundation/failure_text.h"

namespace brenvik {

// Writes the failure to the error log, then shows the error window and returns when it has been closed.
// `title` and `words` are already in the user's language.
void show_error_dialog(std::string_view title, const FailureWords& words, std::exception_ptr exc = nullptr,
                       std::string_view extra = {});

// The error window alone, for a log already written at `log`: what happened in a box that scrolls when it
// is long, the advice, where the log lies and where to send it. `desktop` opens the log's folder and the
// support chat.
void show_error_window(std::string_view title, const FailureWords& words, const std::filesystem::path& log,
                       Dialogs& desktop);

}  // namespace brenvik
