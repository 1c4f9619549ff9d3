#include "ui/choice_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "foundation/app_info.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/layouts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 220;
constexpr int BUTTON_CHARS = 24;

// The layout of the last run when the seller has one, else the first: Enter takes it.
int preferred_layout() {
    std::optional<int> last;
    try {
        last = read_last_layout(data_dir());
    } catch (...) {
    }
    const bool supported = last && std::ranges::find(SUPPORTED_NUP, *last) != SUPPORTED_NUP.end();
    return supported ? *last : SUPPORTED_NUP.front();
}

// Returns the button of the preferred layout.
wxButton* add_buttons(wxDialog* win, wxSizer* column, const std::string& lang, std::optional<int>& chosen) {
    const int preferred = preferred_layout();
    wxButton* preferred_button = nullptr;
    for (const int nup : SUPPORTED_NUP) {
        auto* button = new wxButton(win, wxID_ANY, wx_text(mode_name(nup, lang)), wxDefaultPosition,
                                    wxDefaultSize, wxBU_EXACTFIT);
        set_width_chars(button, BUTTON_CHARS);
        button->Bind(wxEVT_BUTTON, [win, nup, &chosen](wxCommandEvent&) {
            chosen = nup;
            win->Destroy();
        });
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, win->FromDIP(4));
        if (nup == preferred) preferred_button = button;
    }
    return preferred_button;
}

}  // namespace

std::optional<int> simple_choice(wxWindow* root) {
    std::optional<int> chosen;
    wxDialog* win = new_window(root, wx_text(APP_TITLE));
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    const std::string lang = current_language();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(win, wxID_ANY, wx_text(t("choose_mode", lang)));
    label->SetFont(ui_font(11));
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, win->FromDIP(12));
    wxButton* preferred = add_buttons(win, column, lang, chosen);
    column->AddSpacer(win->FromDIP(8));
    win->SetSizer(column);
    // At least the usual size; larger where the system draws text larger.
    make_default(preferred);
    center_window(win, WIDTH, HEIGHT);
    run_until_destroyed(win);
    return chosen;
}

}  // namespace brenvik
