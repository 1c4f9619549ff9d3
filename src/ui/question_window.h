#pragma once

#include <string>
#include <string_view>

class wxWindow;

namespace brenvik {

// Asks a yes-or-no question in a window of the program's own, titled with the program's title, its
// answers in `lang`. "No" is the default: Enter, Escape and the close box answer no, so that a bare
// Enter never does what cannot be undone. The program's other windows wait until it is answered.
bool ask_yes_no_window(wxWindow* owner, std::string_view text, const std::string& lang);

}  // namespace brenvik
