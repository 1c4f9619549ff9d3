#include "ui/error_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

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

// Sizes and distances at 100 % display scaling.
constexpr int WIDTH = 560;
constexpr int LEAST_HEIGHT = 260;
constexpr int WRAP = 520;
constexpr int SIDES = 18;
// Lines a box shows before it scrolls, and the fewest it keeps on a screen too small for the window.
constexpr int FAILURE_LINES = 8;
constexpr int PATH_LINES = 3;
constexpr int FEWEST_FAILURE_LINES = 2;
// Two at least for a box that scrolls: beside one line a scroll bar's arrows are squashed.
constexpr int FEWEST_PATH_LINES = 2;
const wxColour TITLE_COLOUR("#991b1b");

// The error window must open even when the settings cannot be read.
std::string language_or_russian() {
    try {
        return current_language();
    } catch (...) {
        return "ru";
    }
}

// Texts are set as they are: an "&" in a message or a path is no keyboard mnemonic.
wxStaticText* label(wxWindow* win, const wxString& text, int width) {
    auto* label = new wxStaticText(win, wxID_ANY, wxEmptyString);
    label->SetFont(ui_font(9));
    label->SetLabelText(wrap_text(label, text, width));
    return label;
}

// A text the seller can select and copy: wrapped at the box's width, as tall as its lines up to a bound,
// scrolling beyond it. The scroll bar is there only while the text does not fit: a bar that cannot move
// says there is more where there is none, and beside one line its arrows are squashed.
class TextBox {
public:
    TextBox(wxWindow* win, const wxString& text, int most_lines, int fewest_lines)
        : win_(win), text_(text), width_(win->FromDIP(WRAP)) {
        box_ = make(true);
        // Lines are counted at the width left beside a scroll bar, so a line is never counted short.
        const int text_width = width_ - box_->GetSizeFromTextSize(0, box_->GetCharHeight()).x;
        lines_ = static_cast<int>(wxSplit(wrap_text(box_, text, text_width), '\n', '\0').size());
        fewest_ = std::min(fewest_lines, lines_);
        if (lines_ <= most_lines) {
            box_->Destroy();
            box_ = make(false);
        }
        holder_->Add(box_);
        show_lines(std::min(lines_, most_lines));
    }

    // What the window stacks: the box, in a holder of its own where it can be replaced.
    wxSizer* holder() const { return holder_; }
    wxTextCtrl* control() const { return box_; }

    // Gives up to `pixels` of its height, keeping its fewest lines; returns what it gave.
    int give_way(int pixels) {
        const int before = box_->GetMinSize().y;
        const int lines = std::max(fewest_, shown_ - (pixels + line_height() - 1) / line_height());
        if (lines < lines_ && box_->HasFlag(wxTE_NO_VSCROLL)) scroll_from_now();
        show_lines(lines);
        return before - box_->GetMinSize().y;
    }

private:
    wxTextCtrl* make(bool scroll) {
        auto* box =
            new wxTextCtrl(win_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP | (scroll ? 0 : wxTE_NO_VSCROLL));
        box->SetFont(ui_font(9));
        box->ChangeValue(text_);
        mark_focus_when_tabbed(box);
        return box;
    }

    // The text no longer fits: the box is made again with a scroll bar, in its place and in the Tab key's
    // order.
    void scroll_from_now() {
        wxTextCtrl* old = box_;
        box_ = make(true);
        box_->MoveAfterInTabOrder(old);
        holder_->Replace(old, box_);
        old->Destroy();
    }

    int line_height() const { return box_->GetCharHeight(); }

    void show_lines(int lines) {
        shown_ = lines;
        // The toolkit's frame around one line of text, around every line.
        const int frame = box_->GetSizeFromTextSize(0, line_height()).y - line_height();
        box_->SetMinSize(wxSize(width_, lines * line_height() + frame));
    }

    wxWindow* win_;
    wxString text_;
    wxBoxSizer* holder_ = new wxBoxSizer(wxVERTICAL);
    wxTextCtrl* box_ = nullptr;
    int width_ = 0;
    int lines_ = 0;
    int shown_ = 0;
    int fewest_ = 0;
};

// "Send the log to": the catalogue's words around the chat's address, the address a link the desktop
// opens. On one line when they fit the width, else one under the other.
wxSizer* send_log_line(wxWindow* win, const std::string& lang, Dialogs& desktop) {
    const std::string words = t("error_send_log", lang);
    const std::size_t at = words.find("{url}");
    const std::string url = telegram_url();
    auto* link = new wxHyperlinkCtrl(win, wxID_ANY, wx_text(url), wx_text(url));
    link->SetFont(ui_font(9));
    link->Bind(wxEVT_HYPERLINK, [&desktop, url](wxHyperlinkEvent&) { desktop.open_url(url); });
    const int width = win->FromDIP(WRAP);
    wxStaticText* before = label(win, wx_text(words.substr(0, at)), width);
    const bool one_line = before->GetBestSize().x + link->GetBestSize().x <= width;
    auto* line = new wxBoxSizer(one_line ? wxHORIZONTAL : wxVERTICAL);
    const int flags = one_line ? wxALIGN_CENTER_VERTICAL : 0;
    line->Add(before, 0, flags);
    line->Add(link, 0, flags);
    if (at != std::string::npos && at + 5 < words.size()) {
        line->Add(label(win, wx_text(words.substr(at + 5)), width), 0, flags);
    }
    return line;
}

wxButton* add_button(wxDialog* win, wxSizer* row, const wxString& label, int chars) {
    wxButton* button = new_button(win, label, chars);
    row->Add(button, 0, wxLEFT | wxRIGHT, win->FromDIP(6));
    return button;
}

// Stacks a control or a line of them with its own space above, at the sides of the window's text.
template <class Element>
void stack(wxDialog* win, wxSizer* column, Element* element, int above) {
    column->AddSpacer(win->FromDIP(above));
    column->Add(element, 0, wxLEFT | wxRIGHT, win->FromDIP(SIDES));
}

// The window never grows past the work area it is on: where it would, the boxes give way, the failure's
// first, down to their fewest lines. True when one did.
bool fit_screen(wxDialog* win, const std::vector<TextBox*>& boxes) {
    const int excess = win->GetSizer()->GetMinSize().y - room_on_screen(win).y;
    int given = 0;
    for (TextBox* box : boxes) {
        if (given < excess) given += box->give_way(excess - given);
    }
    return given > 0;
}

}  // namespace

void show_error_window(std::string_view title, const FailureWords& words, const std::filesystem::path& log,
                       Dialogs& desktop) {
    wxDialog* win = new_window(nullptr, wx_text(APP_TITLE));
    // From the start: placing the window handles events, a close request among them.
    win->Bind(wxEVT_CLOSE_WINDOW, [win](wxCloseEvent&) { win->Destroy(); });
    const std::string lang = language_or_russian();
    const int width = win->FromDIP(WRAP);

    auto* title_label = new wxStaticText(win, wxID_ANY, wxEmptyString);
    title_label->SetFont(ui_font(11, true));
    title_label->SetForegroundColour(TITLE_COLOUR);
    title_label->SetLabelText(wrap_text(title_label, wx_text(title), width));
    TextBox failure(win, wx_text(words.what), FAILURE_LINES, FEWEST_FAILURE_LINES);
    wxStaticText* advice = words.advice.empty() ? nullptr : label(win, wx_text(words.advice), width);
    wxStaticText* log_saved = label(win, wx_text(t("error_log_saved", lang)), width);
    TextBox log_path(win, wx_text(path_to_utf8(log)), PATH_LINES, FEWEST_PATH_LINES);
    wxSizer* send_log = send_log_line(win, lang, desktop);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxButton* open_folder = add_button(win, row, wx_text(t("error_open_log_folder", lang)), 24);
    wxButton* ok = add_button(win, row, "OK", 14);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(win->FromDIP(18));
    column->Add(title_label, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, win->FromDIP(SIDES));
    column->AddSpacer(win->FromDIP(8));
    stack(win, column, failure.holder(), 8);
    if (advice) stack(win, column, advice, 8);
    stack(win, column, log_saved, 10);
    stack(win, column, log_path.holder(), 6);
    stack(win, column, send_log, 8);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, win->FromDIP(10));
    win->SetSizer(column);
    fit_screen(win, {&failure, &log_path});

    const std::filesystem::path folder = log.parent_path();
    open_folder->Bind(wxEVT_BUTTON, [&desktop, folder](wxCommandEvent&) { desktop.open_path(folder); });
    ok->Bind(wxEVT_BUTTON, [win](wxCommandEvent&) { win->Destroy(); });
    make_default(ok);
    center_window(win, WIDTH, LEAST_HEIGHT);
    // A window manager's frame is known only once the window is on the screen.
    if (fit_screen(win, {&failure, &log_path})) center_window(win, WIDTH, LEAST_HEIGHT);
    run_until_destroyed(win);
}

void show_error_dialog(std::string_view title, const FailureWords& words, std::exception_ptr exc,
                       std::string_view extra) {
    const std::filesystem::path log = write_error_log(title, exc, extra);
    WxDialogs desktop;
    show_error_window(title, words, log, desktop);
}

}  // namespace brenvik
