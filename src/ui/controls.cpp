#include "ui/controls.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/fontenum.h>
#include <wx/toplevel.h>

#include <stdexcept>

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

void set_width_chars(wxButton* button, int chars) {
    const int label = button->GetTextExtent(button->GetLabel()).x;
    const int frame = button->GetBestSize().x - label;
    button->SetMinSize(wxSize(chars * button->GetCharWidth() + frame, -1));
    button->SetSize(button->GetMinSize().x, button->GetBestSize().y);
}

namespace {

// Ends `line` at its last space when it has one, else before its last character; returns the rest.
wxString break_line(wxString& line, wxString& out) {
    const std::size_t space = line.rfind(' ');
    const std::size_t cut = (space != wxString::npos && space > 0) ? space : line.length() - 1;
    out += line.substr(0, cut) + "\n";
    return line.substr(space == cut ? cut + 1 : cut);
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
    const wxSize before = win->GetSize();
    win->SetSizeHints(wxDefaultSize, wxDefaultSize);
    win->Fit();
    win->SetSizeHints(win->GetSize(), win->GetSize());
    return win->GetSize() != before;
}

wxString wx_text(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

long fixed_window_style() {
    return wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
}

void run_until_destroyed(wxTopLevelWindow* win) {
    wxGUIEventLoop loop;
    bool destroyed = false;
    win->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == win) {
            destroyed = true;
            if (loop.IsRunning()) loop.Exit();
        }
        event.Skip();
    });
    if (!destroyed) loop.Run();
}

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
