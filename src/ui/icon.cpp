#include "ui/icon.h"

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/platinfo.h>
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

// The inner size a window is given: at least `least`, and all that its content asks for (within the
// screen); a window without content keeps its size unless one is given.
wxSize fitting_size(wxTopLevelWindow* win, std::optional<wxSize> least) {
    wxSize size = least.value_or(wxSize(0, 0));
    if (win->GetSizer()) {
        win->SetSizeHints(wxDefaultSize, wxDefaultSize);
        size.IncTo(win->GetSizer()->ComputeFittingClientSize(win));
    } else if (!least) {
        size = win->GetClientSize();
    }
    return size;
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

// Moved to a display of another scale, a window keeps its content whole: wxWidgets scales its fonts,
// distances and held size, and the size is fitted to the content once more.
void refit_on_scale_change(wxTopLevelWindow* win) {
    win->Bind(wxEVT_DPI_CHANGED, [win](wxDPIChangedEvent& event) {
        event.Skip();
        win->CallAfter([win] { hold_client_size(win, fitting_size(win, win->GetClientSize())); });
    });
}

// GTK measures text exactly only once the window is on the screen; Windows does before. A measure
// repeated on a shown window sets its texts to those it measures, which Windows draws at once: a Kazakh
// window would show its Russian texts for a moment, and a click then could find no button it saw.
bool measures_text_only_when_shown() {
    return wxPlatformInfo::Get().GetPortId() == wxPORT_GTK;
}

// `least` is at 100 % display scaling; the window's own display decides the pixels.
void place_window(wxTopLevelWindow* win, std::optional<wxSize> least, const std::function<void()>& measure) {
    set_icon(win);
    try {
        win->Layout();
        const bool first = !has_fixed_size(win);
        const bool resize = first || least;
        if (least) least = win->FromDIP(*least);
        const auto wanted = [&] { return resize ? fitting_size(win, least) : win->GetClientSize(); };
        place_by_half_rule(win, wanted());
        // Size and place are set before the window is first shown: a window manager places a window
        // when it maps it and may not follow a move that comes while it does so.
        show_until_painted(win);
        if (resize && measure && measures_text_only_when_shown()) measure();
        const wxSize size = wanted();
        // A window first shown larger than the screen, or with text measured anew, is sized again.
        const wxSize shown = win->GetClientSize();
        place_by_half_rule(win, size);
        if (size != shown) wait_until_placed(win);
        if (first) refit_on_scale_change(win);
    } catch (...) {
        // Placement is cosmetic; a window in the wrong place is better than no window.
    }
}

}  // namespace

void center_window(wxTopLevelWindow* win, std::optional<int> width, std::optional<int> height) {
    place_window(win, width && height ? std::optional<wxSize>(wxSize(*width, *height)) : std::nullopt, {});
}

void center_window(wxTopLevelWindow* win, const std::function<void()>& measure) {
    place_window(win, std::nullopt, measure);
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
