#include "ui/controls.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "platform/window_messages.h"

namespace brenvik {

namespace {

// The program drives its windows itself; wxWidgets' own start-up (command line parsing, a main loop
// that ends with the last window) has no part in it.
class BrenvikApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

const wxString& text_face() {
    static const wxString face =
        wxFontEnumerator::IsValidFacename("Segoe UI") ? wxString("Segoe UI") : wxString();
    return face;
}

// A change of size or place that the display never confirms must not hold the program up either.
constexpr std::chrono::milliseconds PLACE_LIMIT(1000);

// A window that never reaches the screen (one placed wholly off it) must not hold the program up.
constexpr std::chrono::seconds PAINT_LIMIT(3);

// Handles the pending events of drawing, sizing and placing windows, none of the user's input, which
// stays queued for the window's own loop.
void handle_drawing_events() {
    if (platform::handle_drawing_messages()) return;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_UI);
        return;
    }
    wxGUIEventLoop temporary;
    wxEventLoopActivator active(&temporary);
    temporary.YieldFor(wxEVT_CATEGORY_UI);
}

// Handles drawing events until `done` holds or `limit` has passed.
template <class Done>
void handle_drawing_events_until(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        handle_drawing_events();
        if (!done()) wxMilliSleep(5);
    }
}

}  // namespace

wxFont ui_font(int points, bool bold) {
    wxFontInfo info(points);
    if (text_face().empty()) {
        info.Family(wxFONTFAMILY_SWISS);
    } else {
        info.FaceName(text_face());
    }
    if (bold) info.Bold();
    return wxFont(info);
}

namespace {

// The height of the system's push button at 96 DPI: 14 dialog units of the dialog font, which Windows
// scales with the display (35 pixels at 144 DPI).
constexpr int SYSTEM_BUTTON_HEIGHT = 23;

// What a button adds around its label (padding and frame), and its height, measured on a fresh button of
// the same font and style whose label is wider than any least width the toolkit gives a button: a button
// that has been given a width reports that width as its best size, label and all.
wxSize button_frame(wxButton* button) {
    const wxString sample(wxUniChar('x'), 40);
    auto* probe = new wxButton(button->GetParent(), wxID_ANY, sample, wxDefaultPosition, wxDefaultSize,
                               button->GetWindowStyle());
    probe->Hide();
    probe->SetFont(button->GetFont());
    const wxSize best = probe->GetBestSize();
    const wxSize frame(best.x - probe->GetTextExtent(sample).x, best.y);
    probe->Destroy();
    return frame;
}

}  // namespace

void set_width_chars(wxButton* button, int chars, const std::vector<wxString>& labels) {
    int text = button->GetTextExtent(button->GetLabelText()).x;
    for (const wxString& label : labels) text = std::max(text, button->GetTextExtent(label).x);
    const wxSize frame = button_frame(button);
    const int width = std::max(chars * button->GetCharWidth(), text + frame.x);
    const wxSize size(width, std::max(frame.y, button->FromDIP(SYSTEM_BUTTON_HEIGHT)));
    button->SetMinSize(size);
    button->SetSize(size);
}

wxButton* new_button(wxWindow* parent, const wxString& label, int chars,
                     const std::vector<wxString>& labels) {
    auto* button = new wxButton(parent, wxID_ANY, label);
    set_width_chars(button, chars, labels);
    return button;
}

void mark_focus_when_tabbed(wxTextCtrl* box) {
    box->Bind(wxEVT_SET_FOCUS, [box](wxFocusEvent& event) {
        event.Skip();
        if (wxGetMouseState().LeftIsDown()) return;
        // After the toolkit's own handling, which puts the caret back where it was.
        box->CallAfter([box] { box->SelectAll(); });
    });
}

namespace {

// Where a line may end before `pos`: at a space (which goes), after "_", "-" or ")" and before "." or "("
// (so that a file name keeps its extension whole: "…_4up" and ".pdf").
bool break_before(const wxString& line, std::size_t pos) {
    const wxUniChar here = line[pos];
    const wxUniChar before = line[pos - 1];
    return here == ' ' || here == '.' || here == '(' || before == '_' || before == '-' || before == ')';
}

// Ends `line` at its last separator when it has one, else before its last character; returns the rest.
wxString break_line(wxString& line, wxString& out) {
    std::size_t cut = line.length() - 1;
    for (std::size_t pos = line.length() - 1; pos > 0; --pos) {
        if (break_before(line, pos)) {
            cut = pos;
            break;
        }
    }
    out += line.substr(0, cut) + "\n";
    return line.substr(line[cut] == ' ' ? cut + 1 : cut);
}

}  // namespace

wxString wrap_text(const wxWindow* win, const wxString& text, int width) {
    wxString out;
    wxString line;
    for (const wxUniChar c : text) {
        if (c == '\n') {
            out += line + "\n";
            line.clear();
            continue;
        }
        line += c;
        while (line.length() > 1 && win->GetTextExtent(line).x > width) line = break_line(line, out);
    }
    return out + line;
}

bool fit_to_content(wxTopLevelWindow* win) {
    const wxSize before = win->GetClientSize();
    win->SetSizeHints(wxDefaultSize, wxDefaultSize);
    const wxSize wanted = win->GetSizer() ? win->GetSizer()->ComputeFittingClientSize(win) : before;
    hold_client_size(win, wanted);
    return win->GetClientSize() != before;
}

// The inner size is what is held: a window manager adds its frame around it once the window is shown,
// and a size held as a whole would lose the frame's width and height from the content.
void hold_client_size(wxTopLevelWindow* win, wxSize size) {
    win->SetSizeHints(wxDefaultSize, wxDefaultSize);
    win->SetClientSize(size);
    win->SetSizeHints(win->GetSize(), win->GetSize());
}

void show_until_painted(wxTopLevelWindow* win) {
    bool painted = false;
    const auto note_paint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    win->Bind(wxEVT_PAINT, note_paint);
    const bool first = !win->IsShown();
    if (first) {
        win->Show();
    } else {
        win->Refresh();
    }
    // The paint is awaited from the event loop, never forced at once: GTK gives controls added to a shown
    // window their place only in its next drawing cycle, and a paint forced before that leaves them out.
    handle_drawing_events_until([&painted] { return painted; }, PAINT_LIMIT);
    win->Unbind(wxEVT_PAINT, note_paint);
    // Newly shown, the window asks for the keyboard, which a window manager may otherwise keep where the
    // seller last worked; its marked button takes it.
    if (auto* marked = dynamic_cast<wxButton*>(win->GetDefaultItem()); first && marked) marked->SetFocus();
    handle_drawing_events();
}

void wait_until_placed(wxTopLevelWindow* win) {
    const wxSize size = win->GetClientSize();
    const wxPoint place = win->GetPosition();
    bool reported = false;
    const auto note_size = [&reported](wxSizeEvent& event) {
        reported = true;
        event.Skip();
    };
    const auto note_move = [&reported](wxMoveEvent& event) {
        reported = true;
        event.Skip();
    };
    win->Bind(wxEVT_SIZE, note_size);
    win->Bind(wxEVT_MOVE, note_move);
    handle_drawing_events_until(
        [&] { return reported && win->GetClientSize() == size && win->GetPosition() == place; }, PLACE_LIMIT);
    win->Unbind(wxEVT_SIZE, note_size);
    win->Unbind(wxEVT_MOVE, note_move);
}

wxString wx_text(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

long fixed_window_style() {
    return wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
}

wxDialog* new_window(wxWindow* parent, const wxString& title) {
    const long style = fixed_window_style() | (parent ? 0 : wxDIALOG_NO_PARENT);
    auto* win = new wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style);
    // wxWidgets' own Escape presses a Cancel or OK button, which most windows here do not have.
    win->Bind(wxEVT_CHAR_HOOK, [win](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
            win->Close();
            return;
        }
        event.Skip();
    });
    return win;
}

void make_default(wxButton* button) {
    button->SetDefault();
    button->SetFocus();
}

namespace {

// One wait of run_until_destroyed. The waits nest (a window opened from a window that is itself
// waited for), and only the innermost loop can be ended at once.
struct Wait {
    wxGUIEventLoop loop;
    bool destroyed = false;
};

std::vector<Wait*>& waits() {
    static std::vector<Wait*> running;
    return running;
}

}  // namespace

void run_until_destroyed(wxTopLevelWindow* win) {
    Wait wait;
    win->Bind(wxEVT_DESTROY, [&wait, win](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == win) {
            wait.destroyed = true;
            // A loop that runs further in ends first; this one ends when control is back in it.
            if (wait.loop.IsRunning()) wait.loop.Exit();
        }
        event.Skip();
    });
    if (wait.destroyed) return;
    // A window closed while it was being placed waits in wxWidgets' list of windows to delete at the next
    // idle time; make sure there is one.
    wxWakeUpIdle();
    waits().push_back(&wait);
    wait.loop.Run();
    waits().pop_back();
    if (!waits().empty() && waits().back()->destroyed && waits().back()->loop.IsRunning()) {
        waits().back()->loop.Exit();
    }
}

OtherWindowsDisabled::OtherWindowsDisabled(wxTopLevelWindow* win)
    : disabler_(std::make_shared<std::optional<wxWindowDisabler>>(std::in_place, win)) {
    win->Bind(wxEVT_SHOW, [win, disabler = std::weak_ptr(disabler_)](wxShowEvent& event) {
        if (event.GetEventObject() == win && !event.IsShown()) {
            if (const auto shared = disabler.lock()) shared->reset();
        }
        event.Skip();
    });
}

OtherWindowsDisabled::~OtherWindowsDisabled() = default;

GuiSession::GuiSession(int& argc, char** argv) {
    wxApp::SetInstance(new BrenvikApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        throw std::runtime_error("the desktop's windowing system could not be started");
    }
    wxTheApp->SetExitOnFrameDelete(false);
}

GuiSession::~GuiSession() {
    wxEntryCleanup();
}

}  // namespace brenvik
