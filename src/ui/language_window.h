#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace brenvik {

// Asks for the interface language. Without a parent the window stands alone; with one it is that
// window's child, and the parent stays usable while the call waits. Nothing when closed without a choice.
std::optional<std::string> choose_language_window(wxWindow* parent = nullptr);

using LanguageChooser = std::function<std::optional<std::string>()>;

// First start: when no language is saved, asks for one (closing the window means the system's language)
// and saves it. Failures to save reach the caller.
void ask_language_on_first_run(const LanguageChooser& choose);
void ask_language_on_first_run();

}  // namespace brenvik
