#pragma once
// Placement and icon of every window of the program.

#include <filesystem>
#include <functional>
#include <optional>

class wxTopLevelWindow;
class wxSize;

namespace brenvik {

struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

// A rectangle of the screen in pixels: the work area of a monitor, or a window with its frame.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a window width x height large (frame included) goes in a work area: the part of a monitor that
// the taskbar and other docked bars leave to windows. A window larger than the area starts at its
// top-left corner, so that its title bar stays on the screen.
// One half of the free space on either axis, truncated toward zero.
Position half_rule_position(const ScreenRect& area, int width, int height);
// One half across and one third down, rounded down.
Position third_rule_position(const ScreenRect& area, int width, int height);
// Centred on the window that owns it, yet never over the owner's title bar (`title_bar` pixels high)
// where the area has room below it; kept within the area.
Position owner_centred_position(const ScreenRect& area, const ScreenRect& owner, int title_bar, int width,
                                int height);

// The work area of the monitor a window opens on: its owner's where it has a shown one, else its own.
ScreenRect work_area(const wxTopLevelWindow* win);

// The inner size a window may have for it and its frame to stay within that work area. Before a window is
// first shown under a window manager its frame is not known yet: the least a desktop's frame takes
// counts then.
wxSize room_on_screen(const wxTopLevelWindow* win);

// Gives the window the icon, shows it and places it (centred on its owner where it opens over another
// window of the program, else by the one-half rule in the work area) at the inner size its content
// asks for, at least width x height (both given; pixels at 100 % display scaling, scaled to the window's
// display), so that no text is cut however large the system draws it. A window without content takes
// the given size, or keeps its own.
// A size once fixed stays, unless a size is given again: later content does not change it.
void center_window(wxTopLevelWindow* win, std::optional<int> width = std::nullopt,
                   std::optional<int> height = std::nullopt);

// As above for a window sized by its content, with `measure` run on the screen just before the first
// size is taken from the content: there it may set the room its controls need, measured exactly.
void center_window(wxTopLevelWindow* win, const std::function<void()>& measure);

// Gives the window the icon and places a window whose content is complete (centred on its owner, else by
// the one-third rule in the work area), keeping the size its content gave it.
void _center(wxTopLevelWindow* win);

// The program's icon for the title bar and the taskbar; a missing or unusable icon file is ignored.
void set_icon(wxTopLevelWindow* win);
void apply(wxTopLevelWindow* win);

// assets/brenvik.ico in the program folder, else in its resource folder; the first when neither exists.
std::filesystem::path icon_file();

}  // namespace brenvik
