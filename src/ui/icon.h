#pragma once
// Placement and icon of every window of the program.

#include <filesystem>
#include <functional>
#include <optional>

class wxTopLevelWindow;

namespace brenvik {

struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

// One half of the free space on either axis, truncated toward zero, never left of or above the screen.
Position half_rule_position(int screen_width, int screen_height, int width, int height);
// One half across and one third down, rounded down; a window larger than the screen starts off its edge.
Position third_rule_position(int screen_width, int screen_height, int width, int height);

// Gives the window the icon, shows it and centres it by the one-half rule at the inner size its content
// asks for, at least width x height (both given; pixels at 100 % display scaling, scaled to the window's
// display), so that no text is cut however large the system draws it. A window without content takes
// the given size, or keeps its own.
// A size once fixed stays, unless a size is given again: later content does not change it.
void center_window(wxTopLevelWindow* win, std::optional<int> width = std::nullopt,
                   std::optional<int> height = std::nullopt);

// As above for a window sized by its content, with `measure` run on the screen just before the first
// size is taken from the content: there it may set the room its controls need, measured exactly.
void center_window(wxTopLevelWindow* win, const std::function<void()>& measure);

// Gives the window the icon and places a window whose content is complete by the one-third rule,
// keeping the size its content gave it.
void _center(wxTopLevelWindow* win);

// The program's icon for the title bar and the taskbar; a missing or unusable icon file is ignored.
void set_icon(wxTopLevelWindow* win);
void apply(wxTopLevelWindow* win);

// assets/brenvik.ico in the program folder, else in its resource folder; the first when neither exists.
std::filesystem::path icon_file();

}  // namespace brenvik
