/*
 * Builds a small modal question from an icon, a wrapped text and two buttons, and blocks in its
 * own event loop until the window is destroyed. The answer travels through one local bool that the
 * buttons' handlers write by reference.
 */
#include "ui/question_window.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "common/program_name.h"
#include "foundation/texts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

// At 100 % display scaling; FromDIP turns it into pixels where it is used.
constexpr int WRAP = 440;
constexpr int PADDING = 18;
constexpr int BUTTON_CHARS = 10;

// `yes` is captured by reference, so it must outlive the window. Destroy only schedules a dialog's
// deletion, so the clicked button still exists while its handler runs.
wxButton* add_answer(wxDialog* win, wxSizer* row, const std::string& text, bool answer, bool& yes) {
    wxButton* button = new_button(win, wx_text(text), BUTTON_CHARS);
    button->Bind(wxEVT_BUTTON, [win, answer, &yes](wxCommandEvent&) {
        yes = answer;
        win->Destroy();
    });
    row->Add(button, 0, wxLEFT | wxRIGHT, win->FromDIP(6));
    return button;
}

wxSizer* message_row(wxDialog* win, std::string_view text) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap icon = wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX);
    // Without an icon from the art provider the row holds the text alone.
    if (icon.IsOk()) row->Add(new wxStaticBitmap(win, wxID_ANY, icon), 0, wxRIGHT, win->FromDIP(12));
    auto* label = new wxStaticText(win, wxID_ANY, wxString());
    // Names of files go in as they are: an "&" is no keyboard mnemonic.
    label->SetLabelText(wrap_text(label, wx_text(text), win->FromDIP(WRAP)));
    row->Add(label, 1);
    return row;
}

}  // namespace

bool ask_yes_no_window(wxWindow* owner, std::string_view text, const std::string& lang) {
    bool yes = false;
    wxDialog* win = new_window(owner, wx_text(APP_TITLE));
    // Leaves `yes` untouched, so closing counts as its initial false.
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    add_answer(win, buttons, t("answer_yes", lang), true, yes);
    wxButton* no = add_answer(win, buttons, t("answer_no", lang), false, yes);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(message_row(win, text), 0, wxALL, win->FromDIP(PADDING));
    // The buttons bring 6 of their own at each side: 12 + 6 = 18, in line with the message's
    // padding.
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, win->FromDIP(PADDING - 6));
    win->SetSizer(column);
    // As a message box: the program's other windows take no input until the question is answered.
    const OtherWindowsDisabled others(win);
    make_default(no);
    center_window(win);
    run_until_destroyed(win);
    return yes;
}

}  // namespace brenvik
