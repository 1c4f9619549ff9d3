#include "ui/print_preview.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/dialogs.h"
#include "foundation/failure_text.h"
#include "foundation/print_failure.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/merger.h"
#include "merge/sheet_render.h"
#include "platform/utf8_path.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik {

namespace {

namespace fs = std::filesystem;

// Distances at 100 % display scaling.
constexpr int PAD = 12;
constexpr int GAP = 6;
constexpr int MARGIN = 10;  // the desk around a sheet
constexpr int SCROLL_STEP = 24;
constexpr int BUTTON_CHARS = 10;

// Zoom as a share of the sheet's real size on the screen.
constexpr double ZOOM_STEP = 1.25;
constexpr double ZOOM_LEAST = 0.25;
constexpr double ZOOM_MOST = 4;
// What the screen shows an inch as at 100 % display scaling; points are 1/72 inch.
constexpr double SCREEN_DPI = 96;
constexpr double POINTS_PER_INCH = 72;

// The desk the sheet lies on: darker than any paper, so the sheet's edge shows.
const wxColour DESK("#6b7280");

// The library's failure to read the file, as a failure naming the file; lack of memory stays itself.
template <class Step>
auto reading(const fs::path& pdf, Step step) {
    try {
        return step();
    } catch (const PdfError&) {
        rethrow_as_print_failure(std::current_exception(), pdf);
    }
}

// Where the sheet is shown: on a desk, centred while it is smaller than the view, scrolled when larger.
class SheetView : public wxScrolledCanvas {
public:
    SheetView(wxWindow* parent, wxSize size)
        : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, size, wxHSCROLL | wxVSCROLL | wxBORDER_NONE) {
        // By this name the tests find the sheet on the screen.
        SetName("sheet");
        set_size(size);
        SetBackgroundColour(DESK);
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paint(); });
    }

    void show(const wxBitmap& sheet) {
        sheet_ = sheet;
        const int margin = FromDIP(MARGIN);
        SetScrollRate(FromDIP(SCROLL_STEP), FromDIP(SCROLL_STEP));
        SetVirtualSize(sheet.GetWidth() + 2 * margin, sheet.GetHeight() + 2 * margin);
        Scroll(0, 0);
        Refresh();
    }

    void set_size(wxSize size) {
        SetMinSize(size);
        SetMaxSize(size);
    }

    // Room for a whole sheet without scrolling.
    wxSize room() const { return GetMinSize() - 2 * FromDIP(wxSize(MARGIN, MARGIN)); }

private:
    void paint() {
        wxPaintDC dc(this);
        DoPrepareDC(dc);
        dc.SetBackground(wxBrush(DESK));
        dc.Clear();
        if (!sheet_.IsOk()) return;
        const wxSize view = GetVirtualSize();
        dc.DrawBitmap(sheet_, (view.x - sheet_.GetWidth()) / 2, (view.y - sheet_.GetHeight()) / 2);
    }

    wxBitmap sheet_;
};

class PrintPreview {
public:
    PrintPreview(const fs::path& pdf, int nup, const PrintFunction& print, Dialogs& dialogs)
        : pdf_(pdf),
          nup_(nup),
          print_(print),
          dialogs_(dialogs),
          lang_(current_language()),
          reader_(reading(pdf, [&pdf] { return std::make_unique<SheetReader>(pdf); })),
          count_(sheet_count()) {}

    void run(wxWindow* parent) {
        win_ = new_window(parent, wx_text(t("print_title", lang_, {{"name", pdf_.filename()}})));
        try {
            build();
            show_sheet(0, std::nullopt);
        } catch (...) {
            win_->Destroy();
            throw;
        }
        win_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { win_->Destroy(); });
        // As the printing it leads to: the result window's actions (another language, closing) would
        // change what the preview shows under it or end the program under it, so they wait.
        const OtherWindowsDisabled others(win_);
        make_default(print_button_);
        center_window(win_, [this] { measure_again(); });
        run_until_destroyed(win_);
    }

private:
    // A merged file has a sheet at least; one without any is no file the program wrote.
    int sheet_count() const {
        const int count = reading(pdf_, [this] { return reader_->count(); });
        if (count < 1) throw PrintFailure(PrintFailureKind::file_unreadable, pdf_, "no sheets");
        return count;
    }

    void build() {
        auto* column = new wxBoxSizer(wxVERTICAL);
        tools_ = build_tools();
        actions_ = build_actions();
        arrange_tools();
        column->Add(tools_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, win_->FromDIP(PAD));
        view_ = new SheetView(win_, view_size());
        column->Add(view_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, win_->FromDIP(PAD));
        column->Add(actions_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, win_->FromDIP(PAD));
        win_->SetSizer(column);
        win_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) { on_key(event); });
    }

    // Paging on the left, zoom on the right (arrange_tools).
    wxBoxSizer* build_tools() {
        auto* paging = new wxBoxSizer(wxHORIZONTAL);
        previous_ = add_button(paging, "print_previous", [this] { show_sheet(index_ - 1, zoom_); });
        sheet_label_ = add_label(paging, t("print_sheet_of", lang_, {{"number", count_}, {"total", count_}}));
        next_ = add_button(paging, "print_next", [this] { show_sheet(index_ + 1, zoom_); });
        auto* zoom = new wxBoxSizer(wxHORIZONTAL);
        zoom_out_ = add_button(zoom, "print_zoom_out", [this] { zoom_by(1 / ZOOM_STEP); });
        zoom_label_ = add_label(zoom, zoom_text(ZOOM_MOST));
        zoom_in_ = add_button(zoom, "print_zoom_in", [this] { zoom_by(ZOOM_STEP); });
        add_button(zoom, "print_zoom_fit", [this] { show_sheet(index_, std::nullopt); });
        auto* tools = new wxBoxSizer(wxHORIZONTAL);
        tools->Add(paging);
        tools->AddStretchSpacer();
        tools->AddSpacer(win_->FromDIP(4 * GAP));
        tools->Add(zoom);
        return tools;
    }

    // Paging and zoom side by side where the screen has room for both, else the zoom under the paging
    // (a small screen, large text): no button is ever pushed off the window.
    void arrange_tools() {
        constexpr std::size_t STRETCH = 1;  // the spacers between the two groups
        constexpr std::size_t GAP_ITEM = 2;
        const auto arrange = [this](bool one_row) {
            tools_->SetOrientation(one_row ? wxHORIZONTAL : wxVERTICAL);
            tools_->Show(STRETCH, one_row);
            const int gap = win_->FromDIP(one_row ? 4 * GAP : GAP);
            tools_->GetItem(GAP_ITEM)->AssignSpacer(gap, gap);
        };
        arrange(true);
        if (tools_->CalcMin().x > room_width()) arrange(false);
    }

    // How wide the window's content may be within the work area.
    int room_width() const {
        return std::max(win_->FromDIP(160), room_on_screen(win_).x - win_->FromDIP(2 * PAD));
    }

    wxSizer* build_actions() {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        print_button_ = add_button(row, "print_start", [this] { print(); });
        add_button(row, "btn_close", [this] { win_->Close(); });
        return row;
    }

    // A button whose action, when it fails, leaves the preview as it was and says why.
    template <class Action>
    wxButton* add_button(wxSizer* row, const char* key, Action action) {
        wxButton* button = new_button(win_, wx_text(t(key, lang_)), BUTTON_CHARS);
        buttons_.push_back(button);
        button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { act(action); });
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, win_->FromDIP(GAP / 2));
        return button;
    }

    // A label as wide as its widest text, so that nothing moves while paging or zooming.
    wxStaticText* add_label(wxSizer* row, const std::string& widest) {
        auto* label = new wxStaticText(win_, wxID_ANY, wx_text(widest), wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        label->SetMinSize(label->GetBestSize());
        labels_.emplace_back(label, widest);
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, win_->FromDIP(2 * GAP));
        return label;
    }

    template <class Action>
    void act(Action action, std::string_view log_title = PREVIEW_FAILED_TITLE) {
        try {
            action();
        } catch (const std::exception&) {
            report_failure(log_title, dialogs_);
        }
    }

    // GTK measures text exactly only once the window is on the screen: the buttons and labels take the
    // room their texts then need, the view makes room for the row above it, and the sheet is fitted anew.
    void measure_again() {
        for (wxButton* button : buttons_) set_width_chars(button, BUTTON_CHARS);
        for (const auto& [label, widest] : labels_) {
            label->SetLabelText(wx_text(widest));
            label->SetMinSize(wxDefaultSize);
            label->InvalidateBestSize();
            label->SetMinSize(label->GetBestSize());
        }
        arrange_tools();
        view_->set_size(view_size());
        show_sheet(index_, std::nullopt);
    }

    // As tall as the work area allows beside the rows of buttons, and as wide as the first sheet at that
    // height, or the row above it.
    wxSize view_size() const {
        const wxSize tools = tools_->CalcMin();
        const wxSize actions = actions_->CalcMin();
        const int besides = tools.y + actions.y + win_->FromDIP(4 * PAD);
        const int margins = 2 * win_->FromDIP(MARGIN);
        const int height = std::max(win_->FromDIP(160), room_on_screen(win_).y - besides);
        const SheetSize first = reading(pdf_, [this] { return reader_->size(0); });
        const int sheet_width = static_cast<int>((height - margins) * first.width / first.height) + margins;
        const int width = std::clamp(std::max(sheet_width, tools.x), win_->FromDIP(160), room_width());
        return {width, height};
    }

    // Pixels per inch at 100 % zoom: the sheet at its real size on this screen.
    double screen_dpi() const { return SCREEN_DPI * win_->GetDPIScaleFactor(); }

    // The zoom at which sheet `index` fills the view without scrolling.
    double fit_zoom(int index) const {
        const SheetSize size = reading(pdf_, [this, index] { return reader_->size(index); });
        const wxSize room = view_->room();
        const double inch = screen_dpi() / POINTS_PER_INCH;
        return std::min(room.x / (size.width * inch), room.y / (size.height * inch));
    }

    // Shows sheet `index` (kept within the file) at `zoom`, or whole when no zoom is given. Only this
    // sheet is drawn; a failure leaves the preview as it was.
    void show_sheet(int index, std::optional<double> zoom) {
        index = std::clamp(index, 0, count_ - 1);
        const double shown_zoom = zoom ? std::clamp(*zoom, ZOOM_LEAST, ZOOM_MOST) : fit_zoom(index);
        const double dpi = screen_dpi() * shown_zoom;
        const wxImage image = reading(pdf_, [&] { return sheet_image(*reader_, index, dpi, {0, INT_MAX}); });
        view_->show(wxBitmap(image));
        index_ = index;
        zoom_ = shown_zoom;
        update_controls();
    }

    void zoom_by(double factor) { show_sheet(index_, zoom_ * factor); }

    static std::string zoom_text(double zoom) { return std::to_string(std::lround(zoom * 100)) + " %"; }

    void update_controls() {
        sheet_label_->SetLabelText(
            wx_text(t("print_sheet_of", lang_, {{"number", index_ + 1}, {"total", count_}})));
        zoom_label_->SetLabelText(wx_text(zoom_text(zoom_)));
        previous_->Enable(index_ > 0);
        next_->Enable(index_ < count_ - 1);
        zoom_out_->Enable(zoom_ > ZOOM_LEAST);
        zoom_in_->Enable(zoom_ < ZOOM_MOST);
    }

    void on_key(wxKeyEvent& event) {
        if (event.HasAnyModifiers() && !event.ShiftDown()) {
            event.Skip();
            return;
        }
        switch (event.GetKeyCode()) {
            case WXK_PAGEDOWN:
            case WXK_NUMPAD_PAGEDOWN:
            case WXK_RIGHT:
            case WXK_DOWN:
                return act([this] { show_sheet(index_ + 1, zoom_); });
            case WXK_PAGEUP:
            case WXK_NUMPAD_PAGEUP:
            case WXK_LEFT:
            case WXK_UP:
                return act([this] { show_sheet(index_ - 1, zoom_); });
            case WXK_HOME:
            case WXK_NUMPAD_HOME:
                return act([this] { show_sheet(0, zoom_); });
            case WXK_END:
            case WXK_NUMPAD_END:
                return act([this] { show_sheet(count_ - 1, zoom_); });
            case '+':
            case '=':
            case WXK_ADD:
            case WXK_NUMPAD_ADD:
                return act([this] { zoom_by(ZOOM_STEP); });
            case '-':
            case WXK_SUBTRACT:
            case WXK_NUMPAD_SUBTRACT:
                return act([this] { zoom_by(1 / ZOOM_STEP); });
            default:
                event.Skip();
        }
    }

    // Printed, the preview has done its part; cancelled, it stays for another look.
    void print() {
        act(
            [this] {
                if (print_(win_, pdf_, nup_) == PrintOutcome::printed) win_->Close();
            },
            PRINT_FAILED_TITLE);
    }

    const fs::path pdf_;
    const int nup_;
    const PrintFunction& print_;
    Dialogs& dialogs_;
    const std::string lang_;
    const std::unique_ptr<SheetReader> reader_;
    const int count_;
    wxDialog* win_ = nullptr;
    SheetView* view_ = nullptr;
    wxStaticText* sheet_label_ = nullptr;
    wxStaticText* zoom_label_ = nullptr;
    wxButton* previous_ = nullptr;
    wxButton* next_ = nullptr;
    wxButton* zoom_out_ = nullptr;
    wxButton* zoom_in_ = nullptr;
    wxButton* print_button_ = nullptr;
    wxBoxSizer* tools_ = nullptr;
    wxSizer* actions_ = nullptr;
    std::vector<wxButton*> buttons_;
    // Each label with the widest text it shows, which its room is measured for.
    std::vector<std::pair<wxStaticText*, std::string>> labels_;
    int index_ = 0;
    double zoom_ = 1;
};

}  // namespace

void show_print_preview(wxWindow* parent, const fs::path& pdf, int nup, const PrintFunction& print,
                        Dialogs& dialogs) {
    PrintPreview preview(pdf, nup, print, dialogs);
    preview.run(parent);
}

}  // namespace brenvik
