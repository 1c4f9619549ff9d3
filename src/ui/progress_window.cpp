#include "ui/progress_window.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

constexpr int WIDTH = 420;
constexpr int HEIGHT = 150;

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
    // A close request while the job runs cannot be handled anyway; when events flow again the window goes.
    win->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
    // The size is fixed before the texts go in, so it never depends on them.
    center_window(win, WIDTH, HEIGHT);
    auto* column = new wxBoxSizer(wxVERTICAL);
    add_label(win, column, t("merging_title", lang), ui_font(13, true), 22, 8);
    add_label(win, column, t("merging_hint", lang), ui_font(10), 0, 18);
    win->SetSizer(column);
    return win;
}

// The job blocks this thread, so the window gets exactly one chance to appear before it starts: it is
// drawn with its texts before the job begins, also where a window manager maps it some time after it
// was shown.
void draw_once(wxDialog* win) {
    win->Layout();
    show_until_painted(win);
}

void destroy_quietly(wxFrame* root, wxDialog* win) {
    try {
        if (win) win->Destroy();
        if (root) root->Destroy();
        // Top-level windows go at the next idle time; no event loop runs here, so that time is now.
        wxTheApp->ProcessIdle();
    } catch (...) {
    }
}

}  // namespace

MergeResult process_zip_with_wait(const std::filesystem::path& zip_path, int nup, const ArchiveJob& job) {
    wxFrame* root = nullptr;
    wxDialog* win = nullptr;
    try {
        root = new wxFrame(nullptr, wxID_ANY, wxString());
        win = build_window(root);
        draw_once(win);
    } catch (...) {
        destroy_quietly(root, win);
        throw;
    }
    try {
        MergeResult result = job(zip_path, nup);
        destroy_quietly(root, win);
        return result;
    } catch (...) {
        destroy_quietly(root, win);
        throw;
    }
}

MergeResult process_zip_with_wait(const std::filesystem::path& zip_path, int nup) {
    return process_zip_with_wait(zip_path, nup, [](const std::filesystem::path& path, int layout) {
        return process_zip(path, layout);
    });
}

}  // namespace brenvik
