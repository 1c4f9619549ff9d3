#include "ui/progress_window.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/texts.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"
#include "ui/ui_fixture.h"

namespace brenvik {
namespace {

using testutil::children_of;
using testutil::utf8;

// What the job sees of the window while it runs.
struct Seen {
    std::string title;
    wxSize size;
    wxPoint position;
    bool resizable = true;
    std::vector<std::string> labels;
    std::vector<int> label_points;
    bool first_label_bold = false;
    wxTopLevelWindow* win = nullptr;
    // Pixels on the screen: light ones of the drawn window, dark ones of the title and of the hint.
    int light = 0;
    int title_ink = 0;
    int hint_ink = 0;
};

Seen look_at_newest() {
    Seen seen;
    wxTopLevelWindow* win = testutil::newest_shown_window();
    if (!win) return seen;
    seen.win = win;
    seen.title = utf8(win->GetTitle());
    seen.size = win->GetClientSize();
    seen.position = win->GetPosition();
    seen.resizable = win->HasFlag(wxRESIZE_BORDER) || win->GetMinSize() != win->GetMaxSize();
    for (auto* label : children_of<wxStaticText>(win)) {
        seen.labels.push_back(utf8(label->GetLabel()));
        seen.label_points.push_back(label->GetFont().GetPointSize());
    }
    const auto labels = children_of<wxStaticText>(win);
    if (!labels.empty()) seen.first_label_bold = labels.front()->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    const wxImage shown = testutil::screen_image(win);
    const auto light = [](int grey) { return grey > 200; };
    const auto dark = [](int grey) { return grey < 110; };
    seen.light = testutil::count_pixels(shown, 0, shown.GetHeight(), light);
    seen.title_ink = testutil::count_pixels(shown, 15, 50, dark);
    seen.hint_ink = testutil::count_pixels(shown, 50, shown.GetHeight(), dark);
    return seen;
}

bool still_listed(wxTopLevelWindow* win) {
    for (wxWindow* w : wxTopLevelWindows) {
        if (w == win) return true;
    }
    return false;
}

using ProgressWindow = testutil::WindowTest;

// Looks at the window the first time it asks whether the job has finished, and answers yes.
std::function<bool()> look_once(Seen& seen) {
    return [&seen] {
        seen = look_at_newest();
        return true;
    };
}

TEST_F(ProgressWindow, StandsFixedAndCentredWhileTheJobRunsInEitherLanguage) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        use_language(lang);
        Seen seen;
        show_progress_until(look_once(seen));

        ASSERT_NE(seen.win, nullptr) << "no window while the job ran";
        EXPECT_EQ(seen.title, t("merging_title", lang));
        EXPECT_EQ(seen.size, wxSize(420, 150));
        const wxSize screen = testutil::screen_size();
        const Position centre = half_rule_position(screen.x, screen.y, 420, 150);
        EXPECT_EQ(seen.position, wxPoint(centre.x, centre.y));
        EXPECT_FALSE(seen.resizable);
        EXPECT_EQ(seen.labels, (std::vector<std::string>{t("merging_title", lang), t("merging_hint", lang)}));
        EXPECT_EQ(seen.label_points, (std::vector<int>{13, 10}));
        EXPECT_TRUE(seen.first_label_bold);
        // Drawn with both texts before the job is first asked about, not left black or empty.
        EXPECT_GT(seen.light, 420 * 150 / 2);
        EXPECT_GT(seen.title_ink, 100);
        EXPECT_GT(seen.hint_ink, 200);
        EXPECT_FALSE(still_listed(seen.win)) << "the window outlived the job";
        EXPECT_EQ(testutil::newest_shown_window(), nullptr);
    }
}

// While the job runs the window handles its events: a request to close it is refused, and it is asked
// again and again until the job is done.
TEST_F(ProgressWindow, AnswersUntilTheJobIsDoneAndRefusesToClose) {
    use_language("ru");
    int asked = 0;
    bool closed_while_running = false;
    wxTopLevelWindow* win = nullptr;
    show_progress_until([&] {
        win = testutil::newest_shown_window();
        if (++asked == 1 && win) win->Close();
        if (asked == 3) closed_while_running = !still_listed(win) || win->IsBeingDeleted() || !win->IsShown();
        return asked == 5;
    });
    EXPECT_EQ(asked, 5);
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(closed_while_running) << "the close request ended the window while the job ran";
    EXPECT_FALSE(still_listed(win));
}

TEST_F(ProgressWindow, AFailureWhileWaitingReachesTheCallerUnchangedAfterTheWindowIsGone) {
    use_language("ru");
    wxTopLevelWindow* during = nullptr;
    try {
        show_progress_until([&]() -> bool {
            during = testutil::newest_shown_window();
            throw std::invalid_argument("job state unreadable");
        });
        FAIL() << "no failure reached the caller";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "job state unreadable");
    }
    ASSERT_NE(during, nullptr);
    EXPECT_FALSE(still_listed(during));
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

// The texts do not make the window grow, nor are they wrapped to fit it.
TEST_F(ProgressWindow, KeepsItsSizeAndTheHintsOwnLineBreaks) {
    use_language("kk");
    std::vector<std::string> lines;
    wxSize size;
    show_progress_until([&] {
        wxTopLevelWindow* win = testutil::newest_shown_window();
        size = win->GetClientSize();
        const auto labels = children_of<wxStaticText>(win);
        const wxString hint = labels.back()->GetLabel();
        lines.push_back(utf8(hint.BeforeFirst('\n')));
        lines.push_back(utf8(hint.AfterFirst('\n')));
        return true;
    });
    EXPECT_EQ(size, wxSize(420, 150));
    const std::string hint = t("merging_hint", "kk");
    EXPECT_EQ(lines,
              (std::vector<std::string>{hint.substr(0, hint.find('\n')), hint.substr(hint.find('\n') + 1)}));
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
