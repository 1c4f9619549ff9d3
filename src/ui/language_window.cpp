#include "ui/language_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>

#include "common/program_name.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

constexpr int FRAME_PADDING = 24;
constexpr int BUTTON_CHARS = 16;

// The prompt is the same whatever language is in force: the label in Russian, each button in its own
// language, so that a user who reads only one of them finds their way.
// Returns the button of the language in force (the system's before one is saved): Enter keeps it.
wxButton* fill(wxDialog* win, std::optional<std::string>& chosen) {
    std::string in_force = "ru";
    try {
        in_force = current_language();
    } catch (...) {
    }
    wxButton* current = nullptr;
    auto* grid = new wxGridBagSizer();
    auto* label = new wxStaticText(win, wxID_ANY, wx_text(t("choose_language", "ru")));
    label->SetFont(ui_font(12));
    grid->Add(label, wxGBPosition(0, 0), wxGBSpan(1, 2), wxALIGN_CENTER_HORIZONTAL | wxBOTTOM,
              win->FromDIP(16));
    for (std::size_t column = 0; column < LANGUAGES.size(); ++column) {
        const std::string code(LANGUAGES[column]);
        wxButton* button = new_button(win, wx_text(t("language_" + code, code)), BUTTON_CHARS);
        button->Bind(wxEVT_BUTTON, [win, code, &chosen](wxCommandEvent&) {
            chosen = code;
            win->Destroy();
        });
        grid->Add(button, wxGBPosition(1, static_cast<int>(column)), wxGBSpan(1, 1), wxLEFT | wxRIGHT,
                  win->FromDIP(6));
        if (code == in_force || !current) current = button;
    }
    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(grid, 0, wxALL, win->FromDIP(FRAME_PADDING));
    win->SetSizer(frame);
    fit_to_content(win);
    return current;
}

}  // namespace

std::optional<std::string> choose_language_window(wxWindow* parent) {
    std::optional<std::string> chosen;
    wxDialog* win = new_window(parent, wx_text(APP_TITLE));
    wxButton* current = fill(win, chosen);
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    // Placed before it is shown, where a window manager takes the place from; placed again only once it
    // is on the screen, since some toolkits know the exact size of their controls only then.
    make_default(current);
    _center(win);
    show_until_painted(win);
    if (fit_to_content(win)) {
        _center(win);
        wait_until_placed(win);
    }
    run_until_destroyed(win);
    return chosen;
}

void ask_language_on_first_run(const LanguageChooser& choose) {
    const auto folder = data_dir();
    if (read_language(folder)) return;
    const std::optional<std::string> chosen = choose();
    write_language(folder, chosen ? *chosen : system_language());
}

void ask_language_on_first_run() {
    ask_language_on_first_run([] { return choose_language_window(); });
}

}  // namespace brenvik
