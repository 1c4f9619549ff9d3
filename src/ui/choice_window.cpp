#include "ui/choice_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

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

void add_buttons(wxDialog* win, wxSizer* column, const std::string& lang, std::optional<int>& chosen) {
    for (const int nup : SUPPORTED_NUP) {
        auto* button = new wxButton(win, wxID_ANY, wxString::FromUTF8(mode_name(nup, lang)),
                                    wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        set_width_chars(button, BUTTON_CHARS);
        button->Bind(wxEVT_BUTTON, [win, nup, &chosen](wxCommandEvent&) {
            chosen = nup;
            win->Destroy();
        });
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 4);
    }
}

}  // namespace

std::optional<int> simple_choice(wxWindow* root) {
    std::optional<int> chosen;
    auto* win = new wxDialog(root, wxID_ANY, wxString::FromUTF8(APP_TITLE.data(), APP_TITLE.size()),
                             wxDefaultPosition, wxDefaultSize, fixed_window_style());
    // From the start: placing the window handles events, a close request among them.
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    center_window(win, WIDTH, HEIGHT);
    const std::string lang = current_language();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(win, wxID_ANY, wxString::FromUTF8(t("choose_mode", lang)));
    label->SetFont(ui_font(11));
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 12);
    add_buttons(win, column, lang, chosen);
    win->SetSizer(column);
    win->Layout();

    win->Show();
    run_until_destroyed(win);
    return chosen;
}

}  // namespace brenvik
