#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>
// Building blocks shared by the program's windows.

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxButton;
class wxTextCtrl;
class wxDialog;
class wxTopLevelWindow;
class wxWindow;
class wxWindowDisabler;

namespace brenvik {

// Text of the program (UTF-8) as the toolkit takes it.
wxString wx_text(std::string_view text);

// "Segoe UI" at the given size in points; where that family is not installed, the system's sans font.
wxFont ui_font(int points, bool bold = false);

// Makes a button `chars` average characters of its font wide, and never narrower than its label or any of
// `labels` (texts it is going to carry) with the system's padding and frame around it: a label is never cut,
// nor touched by the focus mark. It is at least as high as the system draws a button (23 pixels at 96 DPI, 35
// at 144).
void set_width_chars(wxButton* button, int chars, const std::vector<wxString>& labels = {});

// A push button of every window: the system's padding around `label`, sized as set_width_chars does.
wxButton* new_button(wxWindow* parent, const wxString& label, int chars,
                     const std::vector<wxString>& labels = {});

// A read-only text box that shows it has the keyboard: reached with Tab, its text is selected, as in a
// system dialog; a click puts the caret where it was made.
void mark_focus_when_tabbed(wxTextCtrl* box);

// Breaks text into lines no wider than `width` pixels in the window's font: at the last separator that
// fits (a space, which goes, or the place after "_", "-", ")" and before ".", "(", which keeps a file
// name's extension whole), inside a word only where it has no separator.
wxString wrap_text(const wxWindow* win, const wxString& text, int width);

// Sizes a window to what its content asks for and keeps it at that size; true when the size changed.
bool fit_to_content(wxTopLevelWindow* win);

// Gives a window this inner size and keeps it there.
void hold_client_size(wxTopLevelWindow* win, wxSize size);

// Shows a window (or draws a shown one again) and handles the events of drawing until it has been painted
// on the screen, or a few seconds have passed. Under a window manager a window reaches the screen only
// once the manager has framed and mapped it, some time after it was shown; the user's input waits.
void show_until_painted(wxTopLevelWindow* win);

// After a shown window was given a new size or place: handles the events of drawing and placing until
// the display reports it there, or a moment has passed. A window manager applies such a change some time
// after it was asked, and may report the old size and place once more first.
void wait_until_placed(wxTopLevelWindow* win);

// Window style of every window: a title bar with a close box, no resizing.
long fixed_window_style();

// A window of the program in that style, owned by `parent` (none: a window of its own). Escape acts as
// its close box: whatever the close box does, or refuses, Escape does too.
wxDialog* new_window(wxWindow* parent, const wxString& title);

// Makes `button` the one Enter presses, marked so, and gives it the keyboard focus. Called before the
// window is first shown: a window shown without a focused control gives the focus to its first one (a
// text box shows its caret there) until the call.
void make_default(wxButton* button);

// Handles the events of every window until `win` has been destroyed. Other windows stay usable.
void run_until_destroyed(wxTopLevelWindow* win);

// While it lives, the program's windows other than `win` take no input, as under a message box; made before
// `win` is first shown. They take input again as `win` is hidden on its way out, before the system passes
// the activation on: Windows gives it to the window `win` belongs to only when that one takes input, and
// else to no window of the program, whose windows are then left without the keyboard.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(wxTopLevelWindow* win);
    ~OtherWindowsDisabled();
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    // Shared with the window's handler, which may outlive this object.
    std::shared_ptr<std::optional<wxWindowDisabler>> disabler_;
};

// Starts wxWidgets for the process and stops it again; one at a time.
class GuiSession {
public:
    GuiSession(int& argc, char** argv);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;
};

}  // namespace brenvik
