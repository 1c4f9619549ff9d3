#include "ui/error_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

#include "app/app_info.h"
#include "app/error_log.h"
#include "app/settings.h"
#include "app/texts.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"
#include "ui/icon.h"
#include "ui/wx_dialogs.h"

namespace brenvik {

namespace {

constexpr int WIDTH = 560;
constexpr int HEIGHT = 260;
constexpr int WRAP = 520;
const wxColour TITLE_COLOUR("#991b1b");

// The error window must open even when the settings cannot be read.
std::string language_or_russian() {
    try {
        return current_language();
    } catch (...) {
        return "ru";
    }
}

std::string message_text(std::string_view text, const std::filesystem::path& log, const std::string& lang) {
    return std::string(text) + "\n\n" + t("error_log_saved", lang) + "\n" + path_to_utf8(log) + "\n\n" +
           t("error_send_log", lang, {{"url", telegram_url()}});
}

wxButton* add_button(wxDialog* win, wxSizer* row, const wxString& label, int chars) {
    auto* button = new wxButton(win, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    set_width_chars(button, chars);
    row->Add(button, 0, wxLEFT | wxRIGHT, 6);
    return button;
}

// Stacks an element with its own space above and below, centred across the window.
void stack(wxSizer* column, wxWindow* element, int above, int below, int sides = 0) {
    column->AddSpacer(above);
    column->Add(element, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, sides);
    column->AddSpacer(below);
}

// A very long message would push the buttons out of the fixed window; the message gives way instead.
void keep_buttons_visible(wxDialog* win, wxSizer* column, wxStaticText* message) {
    const int overflow = column->GetMinSize().y - win->GetClientSize().y;
    if (overflow <= 0) return;
    const wxSize best = message->GetBestSize();
    message->SetMinSize(wxSize(best.x, std::max(0, best.y - overflow)));
}

}  // namespace

void show_error_window(std::string_view title, std::string_view text, const std::filesystem::path& log,
                       Dialogs& desktop) {
    auto* win = new wxDialog(nullptr, wxID_ANY, wx_text(APP_TITLE), wxDefaultPosition, wxDefaultSize,
                             fixed_window_style() | wxDIALOG_NO_PARENT);
    center_window(win, WIDTH, HEIGHT);
    const std::string lang = language_or_russian();

    // Texts are set as they are: an "&" in a message or a path is no keyboard mnemonic.
    auto* title_label = new wxStaticText(win, wxID_ANY, wxEmptyString);
    title_label->SetFont(ui_font(11, true));
    title_label->SetForegroundColour(TITLE_COLOUR);
    title_label->SetLabelText(wx_text(title));
    auto* message = new wxStaticText(win, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_LEFT | wxST_NO_AUTORESIZE);
    message->SetFont(ui_font(9));
    message->SetLabelText(wrap_text(message, wx_text(message_text(text, log, lang)), WRAP));
    message->SetMinSize(message->GetBestSize());

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* open_folder = add_button(win, row, wx_text(t("error_open_log_folder", lang)), 24);
    wxButton* ok = add_button(win, row, "OK", 14);

    auto* column = new wxBoxSizer(wxVERTICAL);
    stack(column, title_label, 18, 8);
    stack(column, message, 8, 8, 18);
    column->AddSpacer(10);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
    column->AddSpacer(10);
    win->SetSizer(column);
    keep_buttons_visible(win, column, message);

    const std::filesystem::path folder = log.parent_path();
    open_folder->Bind(wxEVT_BUTTON, [&desktop, folder](wxCommandEvent&) { desktop.open_path(folder); });
    ok->Bind(wxEVT_BUTTON, [win](wxCommandEvent&) { win->Destroy(); });
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    ok->SetFocus();
    win->Layout();
    win->Show();
    run_until_destroyed(win);
}

void show_error_dialog(std::string_view title, std::string_view text, std::exception_ptr exc,
                       std::string_view extra) {
    const std::filesystem::path log = write_error_log(title, exc, extra);
    WxDialogs desktop;
    show_error_window(title, text, log, desktop);
}

}  // namespace brenvik
