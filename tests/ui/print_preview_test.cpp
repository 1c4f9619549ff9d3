// The print preview as the seller reaches it: from the result window's print button, on files the
// program's own merge wrote, read back from the screen.

#include "ui/print_preview.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/error_log.h"
#include "foundation/failure_text.h"
#include "foundation/print_failure.h"
#include "foundation/texts.h"
#include "merge/archive_job.h"
#include "merge/job_failure.h"
#include "merge/sheet_render.h"
#include "platform/utf8_path.h"
#include "support/fake_dialogs.h"
#include "support/pdf_fixtures.h"
#include "support/zip_fixtures.h"
#include "ui/gui_test_support.h"
#include "ui/result_window.h"
#include "ui/ui_fixture.h"

// Last: it brings Xlib's macros.
#include "ui/fresh_screen.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::children_of;
using testutil::press_key;
using testutil::utf8;
using testutil::when_shown;

// The desk around the sheet in the preview.
const wxColour DESK("#6b7280");

// Waybill `number`: a black bar across it whose height on the page is the waybill's own, so that any two
// sheets of a 1-up file differ in a large part of their pixels, not only in a few letters.
testutil::PageSpec waybill(int number) {
    testutil::PageSpec page;
    const double top = 780 - 110 * number;
    page.marks = {{60, top - 80, 540, top}};
    page.label = "W-" + std::to_string(number);
    return page;
}

// Where the sheet is on the screen: the preview's sheet view as shown, and the sheet's part of it.
struct Shown {
    wxImage view;
    wxRect sheet;
};

bool is_desk(const wxImage& image, int x, int y) {
    return std::abs(image.GetRed(x, y) - DESK.Red()) < 4 &&
           std::abs(image.GetGreen(x, y) - DESK.Green()) < 4 &&
           std::abs(image.GetBlue(x, y) - DESK.Blue()) < 4;
}

// What the view shows once the screen has it: the desk at its left edge (a view not yet drawn shows
// what was there before), and the same pixels twice in a row. Read on a display connection of its own:
// screen_image answers every later read with its first.
wxImage view_on_screen(wxWindow* view) {
    wxImage previous;
    for (int look = 0; look < 100; ++look) {
        view->Refresh();
        view->Update();
        wxYield();
        wxMilliSleep(20);
        const wxImage now =
            testutil::fresh_screen_image(wxRect(view->GetScreenPosition(), view->GetClientSize()));
        const bool same =
            previous.IsOk() && std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3,
                                          previous.GetData());
        if (same && is_desk(now, 0, now.GetHeight() / 2)) return now;
        previous = now;
    }
    ADD_FAILURE() << "the preview never showed its sheet";
    return previous;
}

// The sheet is what is not desk, along the view's middle row and the sheet's middle column.
Shown look_at_sheet(wxTopLevelWindow* preview) {
    wxWindow* view = preview->FindWindow("sheet");
    EXPECT_NE(view, nullptr) << "no sheet view in the preview";
    if (!view) return {};
    Shown shown{view_on_screen(view), {}};
    const wxImage& image = shown.view;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    int left = 0, right = w - 1, top = 0, bottom = h - 1;
    while (left < w && is_desk(image, left, h / 2)) ++left;
    while (right > left && is_desk(image, right, h / 2)) --right;
    const int middle = (left + right) / 2;
    while (top < h && is_desk(image, middle, top)) ++top;
    while (bottom > top && is_desk(image, middle, bottom)) --bottom;
    shown.sheet = wxRect(wxPoint(left, top), wxPoint(right, bottom));
    return shown;
}

// The share of the shown sheet's pixels that differ clearly from SheetReader's drawing of sheet `index`
// at the scale the sheet is shown at (taken from its width); 1 when the sizes do not agree.
double mismatch(const Shown& shown, const fs::path& pdf, int index) {
    const SheetReader reader(pdf);
    const double dpi = shown.sheet.width * 72.0 / reader.size(index).width;
    const SheetPixels expected = reader.render(index, dpi);
    if (std::abs(expected.width - shown.sheet.width) > 1 ||
        std::abs(expected.height - shown.sheet.height) > 1)
        return 1;
    const int width = std::min(expected.width, shown.sheet.width);
    const int height = std::min(expected.height, shown.sheet.height);
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* want = &expected.rgb[(static_cast<std::size_t>(y) * expected.width + x) * 3];
            const int sx = shown.sheet.x + x;
            const int sy = shown.sheet.y + y;
            const int got[] = {shown.view.GetRed(sx, sy), shown.view.GetGreen(sx, sy),
                               shown.view.GetBlue(sx, sy)};
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - want[c]) > 64) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(width) * height);
}

// Below this share of clearly different pixels the sheet shown is that sheet: drawn at a scale a little
// off, the bar's and letters' edges differ; another sheet differs in a whole bar or more.
constexpr double SAME_SHEET = 0.01;

struct PrintCall {
    wxWindow* parent = nullptr;
    fs::path pdf;
    int nup = 0;
};

class PrintPreviewTest : public testutil::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        use_language("ru");
    }

    // The program's own run on an archive of waybills 1..count in layout `nup`, beside the others.
    MergeResult run(const std::string& name, int count, int nup) {
        std::vector<testutil::ZipMember> members;
        for (int number = 1; number <= count; ++number) {
            const fs::path one = folder / ("w" + std::to_string(number) + ".pdf");
            testutil::make_pdf(one, {waybill(number)});
            members.push_back({"накладная " + std::to_string(number) + ".pdf", testutil::read_file(one)});
            fs::remove(one);
        }
        const fs::path zip = folder / (name + ".zip");
        testutil::make_zip(zip, members);
        return process_zip(zip, nup);
    }

    ResultServices services() {
        return ResultServices{dialogs, [](wxWindow*) { return std::optional<std::string>(); }, [] {},
                              [this](wxWindow* parent, const fs::path& pdf, int nup) {
                                  calls.push_back({parent, pdf, nup});
                                  return answer();
                              }};
    }

    // Presses the result window's print button in `lang` and runs `step` on the preview it opens.
    void in_preview(const std::string& lang,
                    std::function<void(wxTopLevelWindow* result_win, wxTopLevelWindow* preview)> step) {
        when_shown([lang, step](wxTopLevelWindow* result_win) {
            when_shown([result_win, step](wxTopLevelWindow* preview) { step(result_win, preview); },
                       result_win);
            press_button(result_win, t("btn_print", lang));
            result_win->Close();
        });
    }

    static wxButton* button(wxTopLevelWindow* win, const std::string& text) {
        for (auto* b : children_of<wxButton>(win)) {
            if (utf8(b->GetLabel()) == text) return b;
        }
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }

    static void press_button(wxTopLevelWindow* win, const std::string& text) {
        if (wxButton* b = button(win, text)) testutil::click(b);
    }

    static std::vector<std::string> labels(wxTopLevelWindow* win) {
        std::vector<std::string> texts;
        for (auto* label : children_of<wxStaticText>(win)) texts.push_back(utf8(label->GetLabelText()));
        return texts;
    }

    // A window closed may already be deleted once events were handled: it is asked through a weak
    // reference.
    static bool still_open(const wxWeakRef<wxTopLevelWindow>& win) {
        return win && win->IsShown() && !wxPendingDelete.Member(win.get());
    }

    std::string log() const { return fs::exists(log_path()) ? testutil::read_file(log_path()) : ""; }

    testutil::TempDir folder;
    testutil::FakeDialogs dialogs;
    std::vector<PrintCall> calls;
    std::function<PrintOutcome()> answer = [] { return PrintOutcome::cancelled; };
};

class PreviewLanguage : public PrintPreviewTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PreviewLanguage, TheButtonOpensThePreviewOfTheFirstSheet) {
    const std::string lang = GetParam();
    use_language(lang);
    const MergeResult result = run("orders", 3, 1);
    const fs::path pdf = result.out_pdf_all;
    std::string title;
    std::vector<std::string> texts;
    bool result_enabled = true;
    wxWindow* parent = nullptr;
    double first = 1, second = 0;
    in_preview(lang, [&](wxTopLevelWindow* result_win, wxTopLevelWindow* preview) {
        title = utf8(preview->GetTitle());
        texts = labels(preview);
        parent = preview->GetParent();
        result_enabled = result_win->IsEnabled();
        const Shown sheet = look_at_sheet(preview);
        first = mismatch(sheet, pdf, 0);
        second = mismatch(sheet, pdf, 1);
        press_button(preview, t("btn_close", lang));
    });
    show_done(result, services());

    EXPECT_EQ(title, t("print_title", lang, {{"name", pdf.filename()}}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), t("print_sheet_of", lang, {{"number", 1}, {"total", 3}}));
    EXPECT_NE(parent, nullptr);
    // The result window waits while the preview is open.
    EXPECT_FALSE(result_enabled);
    // SheetReader's first sheet, clearly not its second.
    EXPECT_LT(first, SAME_SHEET);
    EXPECT_GT(second, 5 * SAME_SHEET);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PreviewLanguage, ::testing::Values("ru", "kk"));

// Keys pressed on the display, one after another, and the sheet each leaves on the screen.
TEST_F(PrintPreviewTest, PagingAndZoomKeysChangeTheSheetShown) {
    const MergeResult result = run("orders", 3, 1);
    const fs::path pdf = result.out_pdf_all;
    struct Step {
        const char* name;
        int key;
        int sheet;
        double zoom;  // the sheet's width against its whole width in the view
    };
    const std::vector<Step> steps = {
        {"PgDn", WXK_PAGEDOWN, 1, 1},
        {"End", WXK_END, 2, 1},
        {"PgDn at the end", WXK_PAGEDOWN, 2, 1},
        {"Home", WXK_HOME, 0, 1},
        {"Right", WXK_RIGHT, 1, 1},
        {"Left", WXK_LEFT, 0, 1},
        {"PgUp at the start", WXK_PAGEUP, 0, 1},
        {"+", '+', 0, 1.25},
        {"+", '+', 0, 1.5625},
        {"-", '-', 0, 1.25},
    };
    std::vector<std::string> failures;
    std::vector<std::string> sheet_labels;
    bool closed_by_escape = false;
    in_preview("ru", [&](wxTopLevelWindow*, wxTopLevelWindow* preview) {
        const int whole = look_at_sheet(preview).sheet.width;
        for (const Step& step : steps) {
            press_key(preview, step.key);
            sheet_labels.push_back(labels(preview).front());
            const Shown shown = look_at_sheet(preview);
            const double zoom = static_cast<double>(shown.sheet.width) / whole;
            if (std::abs(zoom - step.zoom) > 0.02)
                failures.push_back(std::string(step.name) + ": zoom " + std::to_string(zoom));
            if (step.zoom == 1 && mismatch(shown, pdf, step.sheet) > SAME_SHEET)
                failures.push_back(std::string(step.name) + ": not sheet " + std::to_string(step.sheet + 1));
        }
        const wxWeakRef<wxTopLevelWindow> alive(preview);
        press_key(preview, WXK_ESCAPE);
        closed_by_escape = !still_open(alive);
        if (!closed_by_escape) preview->Close();
    });
    show_done(result, services());
    EXPECT_EQ(failures, std::vector<std::string>{});
    ASSERT_EQ(sheet_labels.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(sheet_labels[i], t("print_sheet_of", "ru", {{"number", steps[i].sheet + 1}, {"total", 3}}))
            << steps[i].name;
    }
    EXPECT_TRUE(closed_by_escape);
}

// The file printed is the one the seller is about to print: the new waybills when some are new, else all.
// With a taskbar across the bottom of the screen, as on every Windows desktop: the preview, sized for the
// work area, lies within it, under the title bar of the result window it opens over where there is room,
// and its buttons are whole above the taskbar.
TEST_F(PrintPreviewTest, LiesWithinTheWorkAreaAboveATaskbar) {
    if (!testutil::window_manager_running())
        GTEST_SKIP() << "only a window manager reserves room for a taskbar";
    const testutil::Taskbar taskbar(72);
    const ScreenRect area = testutil::work_area();
    ASSERT_EQ(area.height, testutil::screen_size().y - 72);
    const MergeResult result = run("orders", 3, 4);
    wxRect frame;
    std::vector<wxRect> buttons;
    in_preview("ru", [&](wxTopLevelWindow*, wxTopLevelWindow* preview) {
        frame = preview->GetScreenRect();
        for (auto* b : children_of<wxButton>(preview)) buttons.push_back(b->GetScreenRect());
        preview->Close();
    });
    show_done(result, services());
    const wxRect work(area.x, area.y, area.width, area.height);
    EXPECT_TRUE(work.Contains(frame))
        << "the preview at " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
    ASSERT_FALSE(buttons.empty());
    for (const wxRect& b : buttons) EXPECT_TRUE(frame.Contains(b) && work.Contains(b)) << b.y;
}

TEST_F(PrintPreviewTest, PrintGivesTheSeamTheFileToPrintAndItsLayout) {
    const MergeResult all_new = run("monday", 3, 4);
    const MergeResult some_new = run("tuesday", 5, 4);
    const MergeResult none_new = run("wednesday", 3, 4);
    ASSERT_TRUE(some_new.out_pdf_new);
    ASSERT_NE(*some_new.out_pdf_new, some_new.out_pdf_all);
    ASSERT_FALSE(none_new.out_pdf_new);
    struct Case {
        const char* name;
        MergeResult result;
        fs::path printed;
    };
    const std::vector<Case> cases = {
        {"some new", some_new, *some_new.out_pdf_new},
        {"all new", all_new, *all_new.out_pdf_new},
        {"nothing new", none_new, none_new.out_pdf_all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        bool open_after_cancel = false;
        bool open_after_print = true;
        wxTopLevelWindow* preview_win = nullptr;
        in_preview("ru", [&](wxTopLevelWindow*, wxTopLevelWindow* preview) {
            preview_win = preview;
            const wxWeakRef<wxTopLevelWindow> alive(preview);
            // Enter takes the print button; a cancel in the system's dialog leaves the preview open.
            answer = [] { return PrintOutcome::cancelled; };
            press_key(preview, WXK_RETURN);
            open_after_cancel = still_open(alive);
            answer = [] { return PrintOutcome::printed; };
            press_button(preview, t("print_start", "ru"));
            open_after_print = still_open(alive);
            if (open_after_print) preview->Close();
        });
        show_done(c.result, services());
        ASSERT_EQ(calls.size(), 2u);
        for (const PrintCall& call : calls) {
            EXPECT_EQ(call.pdf, c.printed);
            EXPECT_EQ(call.nup, 4);
            EXPECT_EQ(call.parent, preview_win);
        }
        EXPECT_TRUE(open_after_cancel);
        EXPECT_FALSE(open_after_print);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(log(), "");
}

TEST_F(PrintPreviewTest, AFailingPrintIsShownAndLoggedAndThePreviewStays) {
    const MergeResult result = run("orders", 3, 4);
    answer = []() -> PrintOutcome { throw std::runtime_error("the printer is out of paper"); };
    bool open_after = false;
    in_preview("kk", [&](wxTopLevelWindow*, wxTopLevelWindow* preview) {
        const wxWeakRef<wxTopLevelWindow> alive(preview);
        press_button(preview, t("print_start", "kk"));
        open_after = still_open(alive);
        preview->Close();
    });
    use_language("kk");
    show_done(result, services());
    EXPECT_TRUE(open_after);
    EXPECT_EQ(calls.size(), 1u);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "error");
    EXPECT_EQ(dialogs.boxes[0].text,
              failure_text(std::make_exception_ptr(std::runtime_error("the printer is out of paper")), "kk"));
    const std::string text = log();
    EXPECT_NE(text.find("Title: " + std::string(PRINT_FAILED_TITLE)), std::string::npos) << text;
    EXPECT_NE(text.find("the printer is out of paper"), std::string::npos) << text;
}

// A file gone or spoilt since the run: no preview, the failure worded naming the file, and logged.
TEST_F(PrintPreviewTest, AFileThatCannotBeReadIsWordedAndLoggedWithoutAPreview) {
    MergeResult result = run("orders", 3, 4);
    result.out_pdf_new.reset();
    const std::vector<std::pair<const char*, std::function<void()>>> spoil = {
        {"gone", [&] { fs::remove(result.out_pdf_all); }},
        {"damaged", [&] { testutil::write_file(result.out_pdf_all, "%PDF-1.7\nnot a PDF after all"); }},
    };
    for (const auto& [name, step] : spoil) {
        SCOPED_TRACE(name);
        step();
        dialogs.boxes.clear();
        fs::remove(log_path());
        // A preview (a window owned by the shown result window) would hold the click of the button; this
        // watch, which ends with the case, closes it.
        bool preview_opened = false;
        wxTimer watch;
        watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            wxTopLevelWindow* win = testutil::newest_shown_window();
            if (win && win->GetParent() && win->GetParent()->IsShown() && !testutil::placing_windows()) {
                preview_opened = true;
                win->Close();
            }
        });
        watch.Start(50);
        when_shown([&](wxTopLevelWindow* result_win) {
            press_button(result_win, t("btn_print", "ru"));
            result_win->Close();
        });
        show_done(result, services());
        watch.Stop();
        EXPECT_FALSE(preview_opened);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        const PrintFailure expected(PrintFailureKind::file_unreadable, result.out_pdf_all, "");
        EXPECT_EQ(dialogs.boxes[0].text, failure_text(std::make_exception_ptr(expected), "ru"));
        const std::string text = log();
        EXPECT_NE(text.find("Title: " + std::string(RESULT_ACTION_FAILED_TITLE)), std::string::npos) << text;
        EXPECT_NE(text.find(path_to_utf8(result.out_pdf_all)), std::string::npos) << text;
    }
}

// The result window closed by the system while the preview's loop runs inside it: both go, and
// show_done returns.
TEST_F(PrintPreviewTest, ClosingTheResultWindowWhileThePreviewIsOpenClosesBoth) {
    const MergeResult result = run("orders", 3, 4);
    when_shown([&](wxTopLevelWindow* result_win) {
        when_shown([result_win](wxTopLevelWindow*) { result_win->Close(); }, result_win);
        press_button(result_win, t("btn_print", "ru"));
    });
    show_done(result, services());
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace brenvik

// A screen on which the paging and the zoom stand in one row with the system's padding in their buttons,
// and a sheet zoomed in still fits across the view: the zoom is read from the sheet's width.
int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv, "1024x768");
}
