#pragma once

#include <string_view>
// Building blocks shared by the program's windows.

#include <wx/font.h>
#include <wx/string.h>

class wxButton;
class wxTopLevelWindow;
class wxWindow;

namespace brenvik {

// Text of the program (UTF-8) as the toolkit takes it.
wxString wx_text(std::string_view text);

// "Segoe UI" at the given size in points; where that family is not installed, the system's sans font.
wxFont ui_font(int points, bool bold = false);

// Makes a button exactly `chars` average characters of its font wide, plus its frame; a longer label is cut.
void set_width_chars(wxButton* button, int chars);

// Breaks text into lines no wider than `width` pixels in the window's font: at spaces where it can,
// inside a word that is wider than the line on its own.
wxString wrap_text(const wxWindow* win, const wxString& text, int width);

// Sizes a window to what its content asks for and keeps it at that size; true when the size changed.
bool fit_to_content(wxTopLevelWindow* win);

// Window style of every window: a title bar with a close box, no resizing.
long fixed_window_style();

// Handles the events of every window until `win` has been destroyed. Other windows stay usable.
void run_until_destroyed(wxTopLevelWindow* win);

// Starts wxWidgets for the process and stops it again; one at a time.
class GuiSession {
public:
    GuiSession(int& argc, char** argv);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;
};

}  // namespace brenvik
