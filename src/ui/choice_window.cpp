#include "ui/choice_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/layouts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

// The least width; the height is what the question, the four layouts and the two option boxes under
// them take, with no empty band below.
constexpr int WIDTH = 320;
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

// The sheet options' check boxes and what the seller chose with a layout.
struct Choice {
    wxCheckBox* trim_margins = nullptr;
    wxCheckBox* cut_guides = nullptr;
    std::optional<int> nup;
    SheetOptions options;
};

// Returns the button of the preferred layout.
wxButton* add_buttons(wxDialog* win, wxSizer* column, const std::string& lang, Choice& choice) {
    const int preferred = preferred_layout();
    wxButton* preferred_button = nullptr;
    for (const int nup : SUPPORTED_NUP) {
        wxButton* button = new_button(win, wx_text(mode_name(nup, lang)), BUTTON_CHARS);
        button->Bind(wxEVT_BUTTON, [win, nup, &choice](wxCommandEvent&) {
            choice.nup = nup;
            choice.options = {choice.trim_margins->GetValue(), choice.cut_guides->GetValue()};
            win->Destroy();
        });
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, win->FromDIP(4));
        if (nup == preferred) preferred_button = button;
    }
    return preferred_button;
}

// Under the buttons, and after them in the Tab key's order: every run asks for a layout, the options
// seldom change. Layout 1 draws no guides, yet the box stays usable: the layout is not known before a
// button is pressed, and the choice holds for the runs in other layouts too.
void add_option_boxes(wxDialog* win, wxSizer* column, const std::string& lang, Choice& choice) {
    SheetOptions saved;
    try {
        saved = read_sheet_options(data_dir());
    } catch (...) {
    }
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    const auto add_box = [&](const char* key, bool checked) {
        auto* box = new wxCheckBox(win, wxID_ANY, wx_text(t(key, lang)));
        box->SetValue(checked);
        boxes->Add(box, 0, wxTOP | wxBOTTOM, win->FromDIP(3));
        return box;
    };
    choice.trim_margins = add_box("sheet_trim_margins", saved.trim_margins);
    choice.cut_guides = add_box("sheet_cut_guides", saved.cut_guides);
    column->AddSpacer(win->FromDIP(6));
    column->Add(boxes, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, win->FromDIP(12));
}

// Runs from the Explorer menu take the options from the settings. Not saved, they stay as they were
// there; the run goes on all the same, and its result window says whether margins were trimmed.
void save_options(const SheetOptions& options) {
    try {
        const std::filesystem::path folder = data_dir();
        write_flag(folder, TRIM_MARGINS_FLAG, options.trim_margins);
        write_flag(folder, CUT_GUIDES_FLAG, options.cut_guides);
    } catch (...) {
        write_error_log(SHEET_OPTIONS_NOT_SAVED_TITLE, std::current_exception());
    }
}

}  // namespace

std::optional<int> simple_choice(wxWindow* root) {
    Choice choice;
    wxDialog* win = new_window(root, wx_text(APP_TITLE));
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    const std::string lang = current_language();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(win, wxID_ANY, wx_text(t("choose_mode", lang)));
    label->SetFont(ui_font(11));
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, win->FromDIP(12));
    wxButton* preferred = add_buttons(win, column, lang, choice);
    add_option_boxes(win, column, lang, choice);
    column->AddSpacer(win->FromDIP(10));
    win->SetSizer(column);
    // At least the usual width; larger where the system draws text larger.
    make_default(preferred);
    center_window(win, WIDTH, 0);
    run_until_destroyed(win);
    if (choice.nup) save_options(choice.options);
    return choice.nup;
}

}  // namespace brenvik
