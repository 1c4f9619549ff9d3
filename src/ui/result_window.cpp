#include "ui/result_window.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/hyperlink.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <numeric>
#include <string_view>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/failure_text.h"
#include "foundation/old_sheets.h"
#include "foundation/result_details.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "shell/context_menu.h"
#include "ui/controls.h"
#include "ui/icon.h"
#include "ui/language_window.h"
#include "ui/wx_dialogs.h"

namespace brenvik {

namespace {

constexpr int PAD = 28;
constexpr int HINT_WRAP = 700;
constexpr int DETAILS_WRAP = 760;
constexpr int LINK_WRAP = 740;
const wxColour LINK_COLOUR("#2563eb");
// Lines of the details a screen too small for all of them still shows; the rest scroll.
constexpr int FEWEST_DETAIL_LINES = 3;
// Between the buttons of the grid.
constexpr int BUTTON_GAP_X = 12;
constexpr int BUTTON_GAP_Y = 8;

// One button of the grid: which text it carries and how wide it is, in average characters.
struct ButtonPlace {
    const char* key;
    int chars;
};

// Row by row, four to a row where the screen has room: what to do with the files first, the window's
// own matters after. The buttons of a column are as wide as its widest; the order here is the order of
// the Tab key.
constexpr std::array<ButtonPlace, 8> BUTTONS = {{
    {"btn_open_all", 17},
    {"btn_open_new", 17},
    {"btn_print", 17},
    {"btn_open_folder", 17},
    {"clean_old_sheets", 22},
    {"open_help", 17},
    {"change_language", 17},
    {"btn_close", 17},
}};
constexpr int WIDE_COLUMNS = 4;
constexpr int NARROW_AIR = 16;
constexpr int NARROW_COLUMNS = 2;

// Marks a child window's event loop as running for as long as the object lives.
class ChildWindowOpen {
public:
    explicit ChildWindowOpen(bool& open) : open_(open) { open_ = true; }
    ~ChildWindowOpen() { open_ = false; }
    ChildWindowOpen(const ChildWindowOpen&) = delete;
    ChildWindowOpen& operator=(const ChildWindowOpen&) = delete;

private:
    bool& open_;
};

enum ButtonIndex { ALL, NEW, PRINT, FOLDER, TIDY, HELP, LANGUAGE, CLOSE };

class ResultWindow {
public:
    ResultWindow(const MergeResult& result, const ResultServices& services)
        : result_(result), services_(services) {}

    void run() {
        root_ = new wxFrame(nullptr, wxID_ANY, wxString());
        try {
            build();
        } catch (...) {
            if (win_) win_->Destroy();
            root_->Destroy();
            throw;
        }
        if (!closed_) {
            win_->Show();
        }
        run_until_destroyed(win_);
        try {
            root_->Destroy();
        } catch (...) {
        }
    }

private:
    void build() {
        win_ = new_window(root_, wx_text(APP_TITLE));
        // From the start: placing the window handles events, a close request among them.
        win_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close(); });
        const std::string lang = current_language();
        auto* column = new wxBoxSizer(wxVERTICAL);
        title_label_ = add_label(column, ui_font(16, true), 20, 8);
        hint_label_ = add_label(column, ui_font(12), 0, 14);
        details_label_ = add_details(column, 12);
        tg_label_ = add_label(column, ui_font(10), 0, 0);
        tg_label_->SetForegroundColour(LINK_COLOUR);
        tg_label_->SetCursor(wxCursor(wxCURSOR_HAND));
        tg_label_->Bind(wxEVT_LEFT_DOWN,
                        [this](wxMouseEvent&) { services_.dialogs.open_url(telegram_url()); });
        add_chat_link(column, 16);
        column->Add(build_buttons(), 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, win_->FromDIP(PAD));
        // After the buttons in the Tab key's order: the files come first.
        tg_link_->MoveAfterInTabOrder(buttons_.back());
        column->AddSpacer(win_->FromDIP(18));
        win_->SetSizer(column);
        text_room_ = text_room();
        arrange_buttons();
        reserve_room_for_every_language();
        // Enter opens the file the seller most likely prints next; marked before the window is first
        // shown, or the toolkit gives the focus to the first control it finds.
        make_default(buttons_[result_.out_pdf_new ? NEW : ALL]);
        apply_language(lang);
    }

    // Each label is given the room its text needs in whichever language needs more, as the buttons
    // are: after a change of language no text is squeezed, which would make a native label wrap it once
    // more by itself and lose its last lines, and nothing moves.
    // Measured before the window is first shown, where the system measures text exactly then (Windows),
    // and again once it is on the screen, where only then (GTK).
    void reserve_room_for_every_language() {
        const std::vector<wxStaticText*> labels = {title_label_, hint_label_, details_label_, tg_label_};
        std::vector<wxSize> room(labels.size(), wxSize(0, 0));
        for (wxStaticText* label : labels) label->SetMinSize(wxDefaultSize);
        for (const std::string_view code : LANGUAGES) {
            set_texts(std::string(code));
            for (std::size_t i = 0; i < labels.size(); ++i) room[i].IncTo(labels[i]->GetBestSize());
        }
        for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->SetMinSize(room[i]);
        fit_screen_height();
    }

    // The window never grows past the screen's height: where it would, the details give way and scroll,
    // down to their fewest lines. Everything else stays whole.
    void fit_screen_height() {
        const wxSize text = details_label_->GetMinSize();
        details_box_->SetMinSize(text);
        details_box_->FitInside();
        const int excess = win_->GetSizer()->CalcMin().y - room_on_screen(win_).y;
        if (excess <= 0) return;
        if (!details_scroll_) {
            // The details are wrapped again beside the scroll bar, and measured again.
            details_scroll_ = true;
            reserve_room_for_every_language();
            return;
        }
        // Whole lines, and a scroll bar in sight: a line cut in half or a bar shown only under the mouse
        // would hide that there is more.
        const int line = details_label_->GetCharHeight();
        const int lines = std::max(FEWEST_DETAIL_LINES, (text.y - excess) / line);
        details_box_->SetMinSize(wxSize(text.x + scroll_bar_width(), std::min(lines * line, text.y)));
        details_box_->SetScrollRate(0, line);
        details_box_->AlwaysShowScrollbars(false, true);
        details_box_->FitInside();
    }

    int scroll_bar_width() const { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, win_); }

    // How wide a text may be for the window and its padding to stay within the work area: on an 800-pixel
    // screen less than the details' wrap width. A label squeezed below its text's width would wrap the
    // text once more by itself and lose the lines at its bottom.
    int text_room() const { return room_on_screen(win_).x - 2 * win_->FromDIP(PAD); }

    // A label whose lines are centred, centred in the window.
    wxStaticText* add_label(wxSizer* column, const wxFont& font, int above, int below) {
        auto* label = new wxStaticText(win_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_CENTRE_HORIZONTAL);
        label->SetFont(font);
        column->AddSpacer(win_->FromDIP(above));
        column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, win_->FromDIP(PAD));
        column->AddSpacer(win_->FromDIP(below));
        return label;
    }

    // The chat's address under the words that invite to it: a link that Tab reaches and Enter opens.
    void add_chat_link(wxSizer* column, int below) {
        const std::string url = telegram_url();
        tg_link_ = new wxHyperlinkCtrl(win_, wxID_ANY, wx_text(url), wx_text(url), wxDefaultPosition,
                                       wxDefaultSize, wxHL_ALIGN_CENTRE | wxNO_BORDER);
        tg_link_->SetFont(ui_font(10));
        tg_link_->SetNormalColour(LINK_COLOUR);
        tg_link_->SetVisitedColour(LINK_COLOUR);
        tg_link_->Bind(wxEVT_HYPERLINK, [this, url](wxHyperlinkEvent&) { services_.dialogs.open_url(url); });
        column->Add(tg_link_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, win_->FromDIP(PAD));
        column->AddSpacer(win_->FromDIP(below));
    }

    // The details: a label in a box of their own, which scrolls on a screen too small for all of them.
    wxStaticText* add_details(wxSizer* column, int below) {
        details_box_ = new wxScrolledWindow(win_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
        auto* label = new wxStaticText(details_box_, wxID_ANY, wxString());
        label->SetFont(ui_font(10));
        auto* inside = new wxBoxSizer(wxVERTICAL);
        inside->Add(label);
        details_box_->SetSizer(inside);
        column->Add(details_box_, 0, wxLEFT | wxRIGHT, win_->FromDIP(PAD));
        column->AddSpacer(win_->FromDIP(below));
        return label;
    }

    wxSizer* build_buttons() {
        grid_ = new wxGridBagSizer(win_->FromDIP(BUTTON_GAP_Y), win_->FromDIP(BUTTON_GAP_X));
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            buttons_[i] = new wxButton(win_, wxID_ANY, wxString());
        }
        on_click(ALL, [this] { open_all_pdf(); });
        on_click(NEW, [this] { open_new_pdf(); });
        on_click(PRINT, [this] { print(); });
        on_click(FOLDER, [this] { open_folder(); });
        on_click(TIDY, [this] { tidy_up(); });
        on_click(HELP, [this] { open_help(services_.dialogs, current_language()); });
        on_click(LANGUAGE, [this] { change_language(); });
        on_click(CLOSE, [this] { close(); });
        // With nothing new there is nothing to open, whatever language the window shows later.
        if (!result_.out_pdf_new) buttons_[NEW]->Disable();
        return grid_;
    }

    // Each button wide enough for its text in every language, so that a change of language moves
    // nothing; with `usual`, as wide as its share of characters, else with a little air beside the text.
    void size_buttons(bool usual) {
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            std::vector<wxString> texts;
            for (const std::string_view code : LANGUAGES)
                texts.push_back(wx_text(t(BUTTONS[i].key, std::string(code))));
            set_width_chars(buttons_[i], usual ? BUTTONS[i].chars : 0, texts);
            if (!usual)
                buttons_[i]->SetMinSize(buttons_[i]->GetMinSize() + wxSize(win_->FromDIP(NARROW_AIR), 0));
        }
    }

    // The width of the grid in `columns`, each as wide as its widest button.
    int grid_width(int columns) const {
        std::vector<int> widest(static_cast<std::size_t>(columns), 0);
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            int& column = widest[i % static_cast<std::size_t>(columns)];
            column = std::max(column, buttons_[i]->GetMinSize().x);
        }
        return std::accumulate(widest.begin(), widest.end(), 0) + (columns - 1) * win_->FromDIP(BUTTON_GAP_X);
    }

    // Four columns of buttons of their usual width where the screen has room for them; else four as
    // narrow as their texts allow; else two of their usual width. The order stays, row by row.
    void arrange_buttons() {
        size_buttons(true);
        int columns = WIDE_COLUMNS;
        if (grid_width(WIDE_COLUMNS) > text_room_) {
            size_buttons(false);
            if (grid_width(WIDE_COLUMNS) > text_room_) {
                size_buttons(true);
                columns = NARROW_COLUMNS;
            }
        }
        for (wxButton* button : buttons_) grid_->Detach(button);
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            const auto n = static_cast<int>(i);
            grid_->Add(buttons_[i], wxGBPosition(n / columns, n % columns), wxGBSpan(1, 1), wxEXPAND);
        }
    }

    // An action that fails on its own leaves the window open as it was and says why.
    template <class Action>
    void on_click(ButtonIndex index, Action action) {
        buttons_[index]->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) {
            try {
                action();
            } catch (const std::exception&) {
                report_failure(RESULT_ACTION_FAILED_TITLE, services_.dialogs);
            }
        });
    }

    void open_all_pdf() { services_.dialogs.open_path(result_.out_pdf_all); }

    void open_new_pdf() {
        if (result_.out_pdf_new) services_.dialogs.open_path(*result_.out_pdf_new);
    }

    // The file the seller prints next: the one with the new waybills, else the one with all.
    void print() {
        {
            const ChildWindowOpen open(child_window_open_);
            show_print_preview(win_, result_.out_pdf_new.value_or(result_.out_pdf_all), result_.nup,
                               services_.print, services_.dialogs);
        }
        finish_closing();
    }

    void open_folder() { services_.dialogs.open_path(result_.out_pdf_all.parent_path()); }

    void tidy_up() {
        clean_old_sheets(result_.out_pdf_all.parent_path(), current_language(), services_.dialogs);
    }

    // One language window at a time: pressed while one is open, the button brings that one forward.
    // Each language window runs its own event loop inside the action that opened it, so of two at once
    // the older could only come back after the newer, and a choice made in it first would come into
    // force last, over the choice the seller made after it.
    void change_language() {
        if (language_window_open_) {
            bring_language_window_forward();
            return;
        }
        std::optional<std::string> chosen;
        {
            const ChildWindowOpen language(language_window_open_);
            const ChildWindowOpen open(child_window_open_);
            chosen = services_.choose_language(win_);
        }
        if (finish_closing() || !chosen) return;
        write_language(data_dir(), *chosen);
        try {
            services_.install_menu();
        } catch (...) {
            write_error_log(MENU_LANGUAGE_FAILED_TITLE, std::current_exception());
        }
        apply_language(*chosen);
        services_.dialogs.show_info(t("language_saved", *chosen));
    }

    void bring_language_window_forward() {
        for (wxWindow* child : win_->GetChildren()) {
            if (child->IsTopLevel() && child->IsShown() && !wxPendingDelete.Member(child)) {
                child->Raise();
                return;
            }
        }
    }

    void set_texts(const std::string& lang) {
        // With nothing new the heading says so: the file holds only waybills processed before.
        const bool nothing_new = !result_.out_pdf_new;
        set_text(title_label_, t(nothing_new ? "done_title_nothing_new" : "done_title", lang), 0);
        set_text(hint_label_, t(nothing_new ? "done_hint_nothing_new" : "done_hint", lang), wrap(HINT_WRAP));
        set_text(details_label_, build_details(result_, lang), details_wrap());
        set_text(tg_label_, chat_words(lang), wrap(LINK_WRAP));
        for (std::size_t i = 0; i < BUTTONS.size(); ++i) {
            buttons_[i]->SetLabel(wx_text(t(BUTTONS[i].key, lang)));
        }
    }

    // The words of the link line without the address, which the link under them shows.
    static std::string chat_words(const std::string& lang) {
        const std::string url = telegram_url();
        std::string words = t("telegram_line", lang, {{"url", url}});
        if (const std::size_t at = words.find(url); at != std::string::npos) words.erase(at, url.size());
        while (!words.empty() && words.back() == ' ') words.pop_back();
        return words;
    }

    // A wrap width at 100 % scaling as pixels on the window's display, within the room the screen has.
    int wrap(int width) const { return std::min(win_->FromDIP(width), text_room_); }

    // Where the details scroll, room is left beside them for the scroll bar.
    int details_wrap() const {
        return std::min(wrap(DETAILS_WRAP), details_scroll_ ? text_room_ - scroll_bar_width() : INT_MAX);
    }

    void apply_language(const std::string& lang) {
        set_texts(lang);
        // The first call fixes the size the content asks for, with room measured again on the screen;
        // later calls keep it and only centre again.
        win_->Layout();
        center_window(win_, [this, lang] {
            reserve_room_for_every_language();
            set_texts(lang);
        });
        win_->Layout();
    }

    // Texts go in as they are, an "&" in a path or an address being no keyboard mnemonic, and a path
    // without blanks still breaks at the wrap width.
    static void set_text(wxStaticText* label, const std::string& text, int wrap) {
        const wxString plain = wx_text(text);
        label->SetLabelText(wrap > 0 ? wrap_text(label, plain, wrap) : plain);
    }

    // While a child window (the language window, the print preview) runs its own event loop inside an
    // action of this one, only the child goes here: the language window then counts as closed without a
    // choice, and the action closes this window after it (finish_closing). Destroying this window first
    // would destroy the child a second time and end this window's event loop from inside the child's.
    void close() {
        if (closed_) return;
        closed_ = true;
        if (!child_window_open_) {
            win_->Destroy();
            return;
        }
        for (wxWindow* child : win_->GetChildren()) {
            if (child->IsTopLevel()) child->Destroy();
        }
    }

    // After a child window's loop is over: closes this window when it was closed meanwhile.
    bool finish_closing() {
        if (closed_) win_->Destroy();
        return closed_;
    }

    const MergeResult& result_;
    const ResultServices& services_;
    wxFrame* root_ = nullptr;
    wxDialog* win_ = nullptr;
    wxStaticText* title_label_ = nullptr;
    wxStaticText* hint_label_ = nullptr;
    wxScrolledWindow* details_box_ = nullptr;
    wxStaticText* details_label_ = nullptr;
    wxStaticText* tg_label_ = nullptr;
    wxHyperlinkCtrl* tg_link_ = nullptr;
    wxGridBagSizer* grid_ = nullptr;
    std::array<wxButton*, BUTTONS.size()> buttons_{};
    int text_room_ = DETAILS_WRAP;
    bool details_scroll_ = false;
    bool closed_ = false;
    bool language_window_open_ = false;
    bool child_window_open_ = false;
};

}  // namespace

void show_done(const MergeResult& result, const ResultServices& services) {
    ResultWindow window(result, services);
    window.run();
}

void show_done(const MergeResult& result) {
    WxDialogs dialogs;
    const ResultServices services{
        dialogs,
        [](wxWindow* parent) { return choose_language_window(parent); },
        [] { install_context_menu_silent(); },
        print_sheets,
    };
    show_done(result, services);
}

}  // namespace brenvik
