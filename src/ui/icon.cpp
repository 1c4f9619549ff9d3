#include "ui/icon.h"

#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/platinfo.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cmath>

#include "platform/app_path.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"

namespace brenvik {
namespace fs = std::filesystem;

namespace {

// What a desktop's frame adds to a window's width and height at least, at 100 % display scaling, while it
// is not known: before the window manager has framed the window.
constexpr int FRAME_ALLOWANCE = 16;
constexpr int TITLE_BAR_ALLOWANCE = 40;

ScreenRect rect_of(const wxRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// A start that keeps a length within a room beginning at `from`, where it fits; else the room's start.
int within(int start, int from, int room, int length) {
    return std::max(from, std::min(start, from + room - length));
}

// The window of the program that this one opens over, when that one is on the screen.
const wxTopLevelWindow* shown_owner(const wxTopLevelWindow* win) {
    const auto* owner = dynamic_cast<const wxTopLevelWindow*>(win->GetParent());
    return owner && owner->IsShown() ? owner : nullptr;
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

enum class Rule { half, third };

// Where the window goes at its present size, frame included.
Position placement(const wxTopLevelWindow* win, Rule rule) {
    const wxSize size = win->GetSize();
    const ScreenRect area = work_area(win);
    if (const wxTopLevelWindow* owner = shown_owner(win)) {
        const wxPoint at = owner->GetScreenPosition();
        const int title_bar = owner->ClientToScreen(wxPoint(0, 0)).y - at.y;
        const ScreenRect frame{at.x, at.y, owner->GetSize().x, owner->GetSize().y};
        return owner_centred_position(area, frame, title_bar, size.x, size.y);
    }
    return rule == Rule::half ? half_rule_position(area, size.x, size.y)
                              : third_rule_position(area, size.x, size.y);
}

void place_by_half_rule(wxTopLevelWindow* win, wxSize size) {
    hold_client_size(win, size);
    move_to(win, placement(win, Rule::half));
}

void ensure_icon_handlers() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
}

}  // namespace

Position half_rule_position(const ScreenRect& area, int width, int height) {
    return {area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2)};
}

Position third_rule_position(const ScreenRect& area, int width, int height) {
    const auto floor_div = [](int a, int b) { return static_cast<int>(std::floor(double(a) / b)); };
    return {within(area.x + floor_div(area.width - width, 2), area.x, area.width, width),
            within(area.y + floor_div(area.height - height, 3), area.y, area.height, height)};
}

Position owner_centred_position(const ScreenRect& area, const ScreenRect& owner, int title_bar, int width,
                                int height) {
    const int x = owner.x + (owner.width - width) / 2;
    const int y = std::max(owner.y + (owner.height - height) / 2, owner.y + title_bar);
    return {within(x, area.x, area.width, width), within(y, area.y, area.height, height)};
}

ScreenRect work_area(const wxTopLevelWindow* win) {
    const wxTopLevelWindow* owner = shown_owner(win);
    return rect_of(wxDisplay(owner ? owner : win).GetClientArea());
}

wxSize room_on_screen(const wxTopLevelWindow* win) {
    const ScreenRect area = work_area(win);
    wxSize frame = win->GetSize() - win->GetClientSize();
    frame.IncTo(win->FromDIP(wxSize(FRAME_ALLOWANCE, TITLE_BAR_ALLOWANCE)));
    return {area.width - frame.x, area.height - frame.y};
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
    move_to(win, placement(win, Rule::third));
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
