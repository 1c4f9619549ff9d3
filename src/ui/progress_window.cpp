#include "ui/progress_window.h"

#include <exception>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

constexpr int WIDTH = 420;
constexpr int HEIGHT = 150;
// How often the window asks whether the job has finished.
constexpr int CHECK_EVERY_MS = 40;

wxStaticText* add_label(wxDialog* win, wxSizer* column, const std::string& text, const wxFont& font,
                        int above, int below) {
    auto* label = new wxStaticText(win, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
    label->SetFont(font);
    column->AddSpacer(above);
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL);
    column->AddSpacer(below);
    return label;
}

wxDialog* build_window(wxFrame* root) {
    const std::string lang = current_language();
    auto* win = new wxDialog(root, wxID_ANY, wxString::FromUTF8(t("merging_title", lang)), wxDefaultPosition,
                             wxDefaultSize, fixed_window_style());
    // The job cannot be stopped halfway without leaving half-written files: the window stays until it ends.
    win->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
    // The size is fixed before the texts go in, so it never depends on them.
    center_window(win, WIDTH, HEIGHT);
    auto* column = new wxBoxSizer(wxVERTICAL);
    add_label(win, column, t("merging_title", lang), ui_font(13, true), 22, 8);
    add_label(win, column, t("merging_hint", lang), ui_font(10), 0, 18);
    win->SetSizer(column);
    return win;
}

void destroy_quietly(wxFrame* root, wxDialog* win) {
    try {
        if (win) win->Destroy();
        if (root) root->Destroy();
        // Top-level windows go at the next idle time; no event loop runs any more, so that time is now.
        wxTheApp->ProcessIdle();
    } catch (...) {
    }
}

// Until the window goes, its events are handled: it is drawn again whenever it was covered and answers
// the system, which would otherwise take it for hung. A failure of `finished` ends the wait; it is
// returned once the window is gone.
std::exception_ptr stand_until(wxDialog* win, const std::function<bool()>& finished) {
    std::exception_ptr failure;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        bool done = true;
        try {
            done = finished();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!done) return;
        check.Stop();
        win->Destroy();
    });
    check.Start(CHECK_EVERY_MS);
    run_until_destroyed(win);
    return failure;
}

}  // namespace

void show_progress_until(const std::function<bool()>& finished) {
    wxFrame* root = nullptr;
    wxDialog* win = nullptr;
    try {
        root = new wxFrame(nullptr, wxID_ANY, wxString());
        win = build_window(root);
        win->Layout();
        show_until_painted(win);
    } catch (...) {
        destroy_quietly(root, win);
        throw;
    }
    const std::exception_ptr failure = stand_until(win, finished);
    destroy_quietly(root, nullptr);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace brenvik
