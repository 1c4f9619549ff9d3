#include "ui/progress_window.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

constexpr int WIDTH = 420;
constexpr int HEIGHT = 150;
// Room left and right of the texts and the bar.
constexpr int SIDE = 20;
// However large the system draws text, the texts are wrapped so the window grows no wider than this.
constexpr int MOST_WIDTH = WIDTH * 3 / 2;
// How often the window asks whether the job has finished and looks at its progress.
constexpr int CHECK_EVERY_MS = 40;

// A label across the window, its text centred in it.
wxStaticText* add_label(wxDialog* win, wxSizer* column, const wxFont& font, long flags = 0) {
    auto* label = new wxStaticText(win, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | flags);
    label->SetFont(font);
    column->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT, win->FromDIP(SIDE));
    return label;
}

// The widest line of the text in the label's font.
int widest_line(const wxStaticText* label, const wxString& text) {
    int widest = 0;
    for (const wxString& line : wxSplit(text, '\n', '\0'))
        widest = std::max(widest, label->GetTextExtent(line).x);
    return widest;
}

// The room a label needs for the largest of its texts; the last one stays in it. A label that does not
// size itself to its text does not measure it anew either unless told.
wxSize room_for(wxStaticText* label, const std::vector<wxString>& texts) {
    wxSize room(0, 0);
    for (const wxString& text : texts) {
        label->SetLabelText(text);
        label->InvalidateBestSize();
        room.IncTo(label->GetBestSize());
    }
    return room;
}

// The window's controls that follow the job, and what they show.
class ProgressView {
public:
    // The window shows the job's progress from its first drawing on.
    ProgressView(wxFrame* root, const JobProgress& progress) : lang_(current_language()) {
        win_ = new wxDialog(root, wxID_ANY, wx_text(t("merging_title", lang_)), wxDefaultPosition,
                            wxDefaultSize, fixed_window_style());
        // The job cannot be stopped halfway without leaving half-written files: the window stays until it
        // ends.
        win_->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
        build();
        fit_texts();
        follow(progress);
        center_window(win_, WIDTH, HEIGHT);
        // GTK measures text exactly only once the window is on the screen: text that now needs more room
        // than it was given gets it.
        fit_texts();
        follow(progress);
        win_->Layout();
        if (needs_more_room()) center_window(win_, WIDTH, HEIGHT);
    }

    wxDialog* window() const { return win_; }

    // Brings the hint, the bar and the count to what the job reports; while the number of waybills is not
    // known yet the bar pulses.
    void follow(const JobProgress& progress) {
        const bool waiting = progress.stage() == JobStage::waiting_for_history;
        if (waiting != waiting_shown_) {
            waiting_shown_ = waiting;
            hint_->SetLabelText(waiting ? waiting_text_ : hint_text_);
        }
        const int total = progress.total();
        if (total <= 0) {
            bar_->Pulse();
            return;
        }
        const int done = std::clamp(progress.done(), 0, total);
        if (total == total_shown_ && done == done_shown_) return;
        total_shown_ = total;
        done_shown_ = done;
        bar_->SetRange(total);
        bar_->SetValue(done);
        count_->SetLabelText(wx_text(t("merging_count", lang_, {{"done", done}, {"total", total}})));
    }

private:
    void build() {
        auto* column = new wxBoxSizer(wxVERTICAL);
        // Room the window has beyond its content goes above and below it alike.
        column->Add(0, win_->FromDIP(14), 1);
        title_ = add_label(win_, column, ui_font(13, true));
        column->AddSpacer(win_->FromDIP(6));
        hint_ = add_label(win_, column, ui_font(10), wxST_NO_AUTORESIZE);
        column->AddSpacer(win_->FromDIP(12));
        bar_ =
            new wxGauge(win_, wxID_ANY, 1, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
        column->Add(bar_, 0, wxEXPAND | wxLEFT | wxRIGHT, win_->FromDIP(SIDE));
        column->AddSpacer(win_->FromDIP(6));
        count_ = add_label(win_, column, ui_font(10), wxST_NO_AUTORESIZE);
        column->Add(0, win_->FromDIP(14), 1);
        win_->SetSizer(column);
    }

    // Wraps the texts to one width: the window's least inner width, wider when a line of the title or the
    // hint needs it, up to the most. The hint's label gets the room of the longer of its two texts, the
    // count's the room of one line, so neither is cut when it changes.
    void fit_texts() {
        const wxString title = wx_text(t("merging_title", lang_));
        const wxString hint = wx_text(t("merging_hint", lang_));
        const int side = 2 * win_->FromDIP(SIDE);
        const int widest = std::max(widest_line(title_, title), widest_line(hint_, hint));
        const int width = std::clamp(widest, win_->FromDIP(WIDTH) - side, win_->FromDIP(MOST_WIDTH) - side);
        title_->SetLabelText(wrap_text(title_, title, width));
        hint_text_ = wrap_text(hint_, hint, width);
        waiting_text_ = wrap_text(hint_, wx_text(t("merging_waiting_history", lang_)), width);
        hint_->SetMinSize(room_for(hint_, {waiting_text_, hint_text_}));
        const wxString one_line = wx_text(t("merging_count", lang_, {{"done", 0}, {"total", 0}}));
        count_->SetMinSize(wxSize(-1, room_for(count_, {one_line, wxString()}).y));
        waiting_shown_ = false;
        total_shown_ = done_shown_ = -1;
    }

    bool needs_more_room() const {
        const wxSize needed = win_->GetSizer()->ComputeFittingClientSize(win_);
        const wxSize has = win_->GetClientSize();
        return needed.x > has.x || needed.y > has.y;
    }

    std::string lang_;
    wxDialog* win_ = nullptr;
    wxStaticText* title_ = nullptr;
    wxStaticText* hint_ = nullptr;
    wxGauge* bar_ = nullptr;
    wxStaticText* count_ = nullptr;
    wxString hint_text_;
    wxString waiting_text_;
    bool waiting_shown_ = false;
    int total_shown_ = -1;
    int done_shown_ = -1;
};

void destroy_quietly(wxFrame* root, wxDialog* win) {
    try {
        if (win) win->Destroy();
        if (root) root->Destroy();
        // Top-level windows go at the next idle time; no event loop runs any more, so that time is now.
        wxTheApp->ProcessIdle();
    } catch (...) {
    }
}

// Until the window goes, its events are handled: it is drawn again whenever it was covered and answers
// the system, which would otherwise take it for hung; on the same beat it follows the job's progress. A
// failure of `finished` ends the wait; it is returned once the window is gone.
std::exception_ptr stand_until(ProgressView& view, const std::function<bool()>& finished,
                               const JobProgress& progress) {
    std::exception_ptr failure;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        bool done = true;
        try {
            done = finished();
            if (!done) view.follow(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!done) return;
        check.Stop();
        view.window()->Destroy();
    });
    check.Start(CHECK_EVERY_MS);
    run_until_destroyed(view.window());
    return failure;
}

}  // namespace

void show_progress_until(const std::function<bool()>& finished, const JobProgress* progress) {
    const JobProgress unknown;
    const JobProgress& shown = progress ? *progress : unknown;
    wxFrame* root = nullptr;
    std::unique_ptr<ProgressView> view;
    try {
        root = new wxFrame(nullptr, wxID_ANY, wxString());
        view = std::make_unique<ProgressView>(root, shown);
    } catch (...) {
        destroy_quietly(root, view ? view->window() : nullptr);
        throw;
    }
    const std::exception_ptr failure = stand_until(*view, finished, shown);
    destroy_quietly(root, nullptr);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace brenvik
