#include "ui/icon.h"

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <cmath>

#include "platform/app_path.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"

namespace brenvik {
namespace fs = std::filesystem;

namespace {

wxSize screen_size(const wxTopLevelWindow* win) {
    return wxDisplay(win).GetGeometry().GetSize();
}

bool has_fixed_size(const wxTopLevelWindow* win) {
    const wxSize min = win->GetMinSize();
    return min.IsFullySpecified() && min == win->GetMaxSize();
}

// The inner size a window has, or asks for while center_window has not fixed one.
wxSize present_size(wxTopLevelWindow* win) {
    if (!has_fixed_size(win) && win->GetSizer()) {
        return win->GetSizer()->ComputeFittingClientSize(win);
    }
    return win->GetClientSize();
}

// wxWidgets reads -1 as "keep the old coordinate" unless told otherwise.
void move_to(wxTopLevelWindow* win, Position p) {
    win->SetSize(p.x, p.y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING | wxSIZE_ALLOW_MINUS_ONE);
}

void place_by_half_rule(wxTopLevelWindow* win, wxSize size) {
    const wxSize screen = screen_size(win);
    hold_client_size(win, size);
    move_to(win, half_rule_position(screen.x, screen.y, size.x, size.y));
}

void ensure_icon_handlers() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
}

}  // namespace

Position half_rule_position(int screen_width, int screen_height, int width, int height) {
    return {std::max(0, (screen_width - width) / 2), std::max(0, (screen_height - height) / 2)};
}

Position third_rule_position(int screen_width, int screen_height, int width, int height) {
    const auto floor_div = [](int a, int b) { return static_cast<int>(std::floor(double(a) / b)); };
    return {floor_div(screen_width - width, 2), floor_div(screen_height - height, 3)};
}

namespace {

void place_window(wxTopLevelWindow* win, std::optional<int> width, std::optional<int> height,
                  const std::function<void()>& measure) {
    set_icon(win);
    try {
        win->Layout();
        const bool given = width && height;
        const bool first = !has_fixed_size(win);
        place_by_half_rule(win, given ? wxSize(*width, *height) : present_size(win));
        // Size and place are set before the window is first shown: a window manager places a window
        // when it maps it and may not follow a move that comes while it does so.
        show_until_painted(win);
        wxSize wanted = given ? wxSize(*width, *height) : win->GetClientSize();
        if (!given && first && win->GetSizer()) {
            // GTK measures text exactly only once the window is on the screen.
            if (measure) measure();
            win->SetSizeHints(wxDefaultSize, wxDefaultSize);
            wanted = win->GetSizer()->ComputeFittingClientSize(win);
        }
        // A window first shown larger than the screen, or with text measured anew, is sized again.
        const wxSize shown = win->GetClientSize();
        place_by_half_rule(win, wanted);
        if (wanted != shown) wait_until_placed(win);
    } catch (...) {
        // Placement is cosmetic; a window in the wrong place is better than no window.
    }
}

}  // namespace

void center_window(wxTopLevelWindow* win, std::optional<int> width, std::optional<int> height) {
    place_window(win, width, height, {});
}

void center_window(wxTopLevelWindow* win, const std::function<void()>& measure) {
    place_window(win, std::nullopt, std::nullopt, measure);
}

void _center(wxTopLevelWindow* win) {
    apply(win);
    win->Layout();
    const wxSize size = win->GetClientSize();
    const wxSize screen = screen_size(win);
    move_to(win, third_rule_position(screen.x, screen.y, size.x, size.y));
}

void set_icon(wxTopLevelWindow* win) {
    apply(win);
}

void apply(wxTopLevelWindow* win) {
    try {
        wxLogNull quiet;  // an unreadable icon must not pop up a message
        ensure_icon_handlers();
        const fs::path file = icon_file();
        if (!fs::is_regular_file(file)) return;
        const wxIconBundle icons(wxString::FromUTF8(path_to_utf8(file)), wxBITMAP_TYPE_ICO);
        if (!icons.IsEmpty()) win->SetIcons(icons);
    } catch (...) {
    }
}

fs::path icon_file() {
    try {
        return platform::shipped_file(fs::path("assets") / "brenvik.ico");
    } catch (...) {
        return {};
    }
}

}  // namespace brenvik
