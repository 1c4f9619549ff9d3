#include "ui/error_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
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

// What follows the failure's own message: where the log lies and where to send it.
std::string log_lines(const std::filesystem::path& log, const std::string& lang) {
    return "\n\n" + t("error_log_saved", lang) + "\n" + path_to_utf8(log) + "\n\n" +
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

// The first `count` lines, the last one ending in an ellipsis that still fits the wrap width.
wxString shortened(const wxStaticText* message, const wxArrayString& lines, std::size_t count) {
    wxString text;
    for (std::size_t i = 0; i + 1 < count; ++i) text += lines[i] + "\n";
    wxString last = lines[count - 1];
    const wxString ellipsis = wxString::FromUTF8("…");
    while (!last.empty() && message->GetTextExtent(last + ellipsis).x > WRAP) last.RemoveLast();
    return text + last + ellipsis;
}

// A very long message would push the buttons out of the fixed window. Whole lines at the end of the
// failure's message give way, never the lines after it that say where the log lies and where to send it.
void fit_message(wxDialog* win, wxSizer* column, wxStaticText* message, const wxString& failure,
                 const wxString& rest) {
    const wxArrayString lines = wxSplit(wrap_text(message, failure, WRAP), '\n', '\0');
    const wxString tail = wrap_text(message, rest, WRAP);
    wxString shown = lines.empty() ? tail : wrap_text(message, failure, WRAP) + tail;
    for (std::size_t count = lines.size();; --count) {
        message->SetLabelText(shown);
        message->SetMinSize(wxDefaultSize);
        message->SetMinSize(message->GetBestSize());
        if (count <= 1 || column->GetMinSize().y <= win->GetClientSize().y) return;
        shown = shortened(message, lines, count - 1) + tail;
    }
}

}  // namespace

void show_error_window(std::string_view title, std::string_view text, const std::filesystem::path& log,
                       Dialogs& desktop) {
    auto* win = new wxDialog(nullptr, wxID_ANY, wx_text(APP_TITLE), wxDefaultPosition, wxDefaultSize,
                             fixed_window_style() | wxDIALOG_NO_PARENT);
    // From the start: placing the window handles events, a close request among them.
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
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
    fit_message(win, column, message, wx_text(text), wx_text(log_lines(log, lang)));

    const std::filesystem::path folder = log.parent_path();
    open_folder->Bind(wxEVT_BUTTON, [&desktop, folder](wxCommandEvent&) { desktop.open_path(folder); });
    ok->Bind(wxEVT_BUTTON, [win](wxCommandEvent&) { win->Destroy(); });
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
