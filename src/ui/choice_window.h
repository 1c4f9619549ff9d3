#pragma once

#include <optional>

class wxWindow;

namespace brenvik {

// Asks for the layout in a small window owned by `root`: one button per layout. Nothing when the window
// was closed without a choice.
std::optional<int> simple_choice(wxWindow* root);

}  // namespace brenvik
