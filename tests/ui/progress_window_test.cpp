#include "ui/progress_window.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/texts.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"
#include "ui/ui_fixture.h"

// After the others: it brings Xlib's macros (None, Status, ...), which would stand for names in them.
#include "ui/fresh_screen.h"

namespace brenvik {
namespace {

using testutil::children_of;
using testutil::fresh_screen_image;
using testutil::utf8;

wxRect inner_area(wxTopLevelWindow* win) {
    return wxRect(win->ClientToScreen(wxPoint(0, 0)), win->GetClientSize());
}

bool same_pixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

struct Controls {
    wxStaticText* title = nullptr;
    wxStaticText* hint = nullptr;
    wxStaticText* count = nullptr;
    wxGauge* bar = nullptr;
};

Controls controls_of(wxTopLevelWindow* win) {
    const auto labels = children_of<wxStaticText>(win);
    const auto bars = children_of<wxGauge>(win);
    if (labels.size() != 3 || bars.size() != 1)
        throw std::runtime_error("not the progress window's controls");
    return {labels[0], labels[1], labels[2], bars[0]};
}

// What the job sees of the window while it runs.
struct Seen {
    std::string title;
    wxSize size;
    wxSize outer;
    wxSize content;
    wxSize least;
    wxSize most;
    wxPoint position;
    bool resizable = true;
    std::vector<std::string> labels;
    std::vector<int> label_points;
    bool first_label_bold = false;
    int bars = 0;
    wxTopLevelWindow* win = nullptr;
    // Pixels on the screen: light ones of the drawn window, dark ones of the title and of the hint.
    int light = 0;
    int title_ink = 0;
    int hint_ink = 0;
};

// Dark pixels on the screen in the rows of a label.
int ink_of(const wxImage& shown, const wxWindow* label) {
    const wxRect rows = label->GetRect();
    return testutil::count_pixels(shown, rows.GetTop(), rows.GetBottom() + 1,
                                  [](int grey) { return grey < 110; });
}

Seen look_at_newest() {
    Seen seen;
    wxTopLevelWindow* win = testutil::newest_shown_window();
    if (!win) return seen;
    seen.win = win;
    seen.title = utf8(win->GetTitle());
    seen.size = win->GetClientSize();
    seen.outer = win->GetSize();
    seen.content = win->GetSizer()->ComputeFittingClientSize(win);
    seen.least = win->FromDIP(wxSize(420, 150));
    seen.most = win->FromDIP(wxSize(630, 0));
    seen.position = win->GetPosition();
    seen.resizable = win->HasFlag(wxRESIZE_BORDER) || win->GetMinSize() != win->GetMaxSize();
    const auto labels = children_of<wxStaticText>(win);
    for (auto* label : labels) {
        seen.labels.push_back(utf8(label->GetLabel()));
        seen.label_points.push_back(label->GetFont().GetPointSize());
    }
    if (!labels.empty()) seen.first_label_bold = labels.front()->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    seen.bars = static_cast<int>(children_of<wxGauge>(win).size());
    const wxImage shown = fresh_screen_image(inner_area(win));
    seen.light = testutil::count_pixels(shown, 0, shown.GetHeight(), [](int grey) { return grey > 200; });
    if (labels.size() >= 2) {
        seen.title_ink = ink_of(shown, labels[0]);
        seen.hint_ink = ink_of(shown, labels[1]);
    }
    return seen;
}

bool still_listed(wxTopLevelWindow* win) {
    for (wxWindow* w : wxTopLevelWindows) {
        if (w == win) return true;
    }
    return false;
}

using ProgressWindow = testutil::WindowTest;
using Clock = std::chrono::steady_clock;

// Looks at the window the first time it asks whether the job has finished, and answers yes.
std::function<bool()> look_once(Seen& seen) {
    return [&seen] {
        seen = look_at_newest();
        return true;
    };
}

// The window takes 420 x 150 at normal text size, more when its texts need it: never less than they need,
// never wider than half as wide again.
TEST_F(ProgressWindow, StandsCentredAndFitsItsContentInEitherLanguage) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        use_language(lang);
        Seen seen;
        show_progress_until(look_once(seen));

        ASSERT_NE(seen.win, nullptr) << "no window while the job ran";
        EXPECT_EQ(seen.title, t("merging_title", lang));
        wxSize expected = seen.least;
        expected.IncTo(seen.content);
        EXPECT_EQ(seen.size, expected);
        EXPECT_LE(seen.size.x, seen.most.x);
        const Position centre = half_rule_position(testutil::work_area(), seen.outer.x, seen.outer.y);
        EXPECT_EQ(seen.position, wxPoint(centre.x, centre.y));
        EXPECT_FALSE(seen.resizable);
        // Without a record the number of waybills is not known: the count stays blank.
        EXPECT_EQ(seen.labels,
                  (std::vector<std::string>{t("merging_title", lang), t("merging_hint", lang), ""}));
        EXPECT_EQ(seen.label_points, (std::vector<int>{13, 10, 10}));
        EXPECT_TRUE(seen.first_label_bold);
        EXPECT_EQ(seen.bars, 1);
        // Drawn with both texts before the job is first asked about, not left black or empty.
        EXPECT_GT(seen.light, seen.size.x * seen.size.y / 2);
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

// A job on a thread of its own that moves its record on one step at a time, when the test asks for it.
class SteppedJob {
public:
    using Step = std::function<void(JobProgress&)>;

    explicit SteppedJob(std::vector<Step> steps)
        : steps_(std::move(steps)), thread_([this] {
              while (taken_ < static_cast<int>(steps_.size()) && !stop_) {
                  if (asked_ > taken_) {
                      steps_[taken_](progress);
                      ++taken_;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~SteppedJob() {
        stop_ = true;
        thread_.join();
    }

    // The steps taken so far; a step asked for is taken soon after.
    int taken() const { return taken_; }
    void ask_next() { ++asked_; }

    JobProgress progress;

private:
    std::vector<Step> steps_;
    std::atomic<int> asked_{0};
    std::atomic<int> taken_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct BarLook {
    std::string count;
    int value = -1;
    int range = -1;
    wxImage pixels;
};

BarLook look_at_bar(const Controls& shown) {
    return {utf8(shown.count->GetLabel()), shown.bar->GetValue(), shown.bar->GetRange(),
            fresh_screen_image(shown.bar->GetScreenRect())};
}

// The bar and the count follow the record as the job's thread moves it on; until the number of waybills
// is known the bar pulses and the count is blank.
TEST_F(ProgressWindow, TheBarAndTheCountFollowTheJob) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        use_language(lang);
        SteppedJob job({[](JobProgress& p) { p.set_total(4); }, [](JobProgress& p) { p.set_done(1); },
                        [](JobProgress& p) { p.set_done(4); }});
        const auto count = [&](int done) { return t("merging_count", lang, {{"done", done}, {"total", 4}}); };
        const std::vector<std::string> expected = {"", count(0), count(1), count(4)};
        // Two looks at each step, some ticks of the window apart.
        std::vector<std::pair<BarLook, BarLook>> looks;
        std::optional<BarLook> first;
        std::optional<Clock::time_point> matched_at;
        Clock::time_point first_at;
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        show_progress_until(
            [&] {
                const Controls shown = controls_of(testutil::newest_shown_window());
                const std::size_t step = looks.size();
                if (utf8(shown.count->GetLabel()) != expected[step]) return Clock::now() > give_up;
                // The label changes at once; the bar reaches the screen with the next drawing, which a
                // loaded machine may give a moment later.
                if (!matched_at) matched_at = Clock::now();
                if (Clock::now() - *matched_at < std::chrono::milliseconds(300)) return false;
                if (!first) {
                    first = look_at_bar(shown);
                    first_at = Clock::now();
                    return false;
                }
                if (Clock::now() - first_at < std::chrono::milliseconds(300)) return false;
                looks.emplace_back(*first, look_at_bar(shown));
                first.reset();
                matched_at.reset();
                if (looks.size() == expected.size()) return true;
                job.ask_next();
                return false;
            },
            &job.progress);

        ASSERT_EQ(looks.size(), expected.size()) << "the window did not follow the job";
        EXPECT_FALSE(same_pixels(looks[0].first.pixels, looks[0].second.pixels)) << "the bar did not pulse";
        for (std::size_t step = 1; step < looks.size(); ++step) {
            SCOPED_TRACE(step);
            EXPECT_EQ(looks[step].second.count, expected[step]);
            EXPECT_EQ(looks[step].second.range, 4);
            EXPECT_TRUE(same_pixels(looks[step].first.pixels, looks[step].second.pixels))
                << "the bar moved while the job stood";
        }
        EXPECT_EQ(looks[1].second.value, 0);
        EXPECT_EQ(looks[2].second.value, 1);
        EXPECT_EQ(looks[3].second.value, 4);
        EXPECT_FALSE(same_pixels(looks[1].second.pixels, looks[3].second.pixels)) << "the bar was not filled";
    }
}

// Each label holds its whole text, and the bar and the labels lie inside the window; the hint keeps its
// own line breaks and no others, the waiting text is wrapped at spaces only.
void expect_nothing_cut(wxTopLevelWindow* win, const std::string& lang) {
    const Controls shown = controls_of(win);
    const wxRect inside(wxPoint(0, 0), win->GetClientSize());
    for (wxStaticText* label : {shown.title, shown.hint, shown.count}) {
        wxClientDC dc(label);
        dc.SetFont(label->GetFont());
        const wxSize text = dc.GetMultiLineTextExtent(label->GetLabel());
        EXPECT_GE(label->GetSize().x, text.x) << utf8(label->GetLabel());
        EXPECT_GE(label->GetSize().y, text.y) << utf8(label->GetLabel());
        EXPECT_TRUE(inside.Contains(label->GetRect())) << utf8(label->GetLabel());
    }
    EXPECT_TRUE(inside.Contains(shown.bar->GetRect()));
    const std::string hint = utf8(shown.hint->GetLabel());
    if (hint != t("merging_hint", lang)) {
        wxString joined = shown.hint->GetLabel();
        joined.Replace("\n", " ");
        EXPECT_EQ(utf8(joined), t("merging_waiting_history", lang));
    }
}

// The hint's text with its line breaks read as spaces.
std::string words_of(const wxString& text) {
    wxString words = text;
    words.Replace("\n", " ");
    return utf8(words);
}

// While another run holds the history the hint says so, and goes back once the job goes on. However large
// the system draws text, nothing is cut.
TEST_F(ProgressWindow, SaysWhileTheJobWaitsForTheHistoryAndCutsNoText) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        use_language(lang);
        SteppedJob job({[](JobProgress& p) { p.set_stage(JobStage::waiting_for_history); },
                        [](JobProgress& p) { p.set_stage(JobStage::saving); }});
        job.progress.set_total(2000);
        job.progress.set_done(2000);
        const std::vector<std::string> hints = {t("merging_hint", lang), t("merging_waiting_history", lang),
                                                t("merging_hint", lang)};
        std::size_t seen = 0;
        const auto give_up = Clock::now() + std::chrono::seconds(30);
        show_progress_until(
            [&] {
                wxTopLevelWindow* win = testutil::newest_shown_window();
                if (words_of(controls_of(win).hint->GetLabel()) != words_of(wx_text(hints[seen])))
                    return Clock::now() > give_up;
                expect_nothing_cut(win, lang);
                if (++seen == hints.size()) return true;
                job.ask_next();
                return false;
            },
            &job.progress);
        EXPECT_EQ(seen, hints.size()) << "the hint did not follow the job";
    }
}

// The job waits for the history on its thread while the window stands on this one: covered by another
// window and uncovered again, it is drawn again as it was.
TEST_F(ProgressWindow, IsDrawnAgainAfterBeingCoveredWhileTheJobWaits) {
    use_language("ru");
    JobProgress progress;
    progress.set_total(3);
    progress.set_done(1);
    progress.set_stage(JobStage::waiting_for_history);
    const std::string waiting = words_of(wx_text(t("merging_waiting_history", "ru")));
    enum class Phase { drawing, covering, uncovering, redrawn } phase = Phase::drawing;
    wxImage before;
    wxPopupWindow* cover = nullptr;
    Clock::time_point since = Clock::now();
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    const auto reddish = [](const wxImage& image) {
        int n = 0;
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
            n += image.GetData()[3 * i] > 150 && image.GetData()[3 * i + 1] < 80;
        return n;
    };
    show_progress_until(
        [&] {
            wxTopLevelWindow* win = testutil::newest_shown_window();
            const wxRect area = inner_area(win);
            const wxImage now = fresh_screen_image(area);
            if (phase == Phase::drawing && words_of(controls_of(win).hint->GetLabel()) == waiting &&
                Clock::now() - since > std::chrono::milliseconds(300)) {
                before = now;
                cover = new wxPopupWindow(win);
                cover->SetBackgroundColour(wxColour(220, 30, 30));
                cover->SetSize(area);
                cover->Show();
                phase = Phase::covering;
            } else if (phase == Phase::covering && reddish(now) > area.width * area.height * 9 / 10) {
                cover->Destroy();
                phase = Phase::uncovering;
            } else if (phase == Phase::uncovering && same_pixels(now, before)) {
                phase = Phase::redrawn;
                return true;
            }
            return Clock::now() > give_up;
        },
        &progress);
    EXPECT_NE(phase, Phase::drawing) << "the window never showed the wait";
    EXPECT_NE(phase, Phase::covering) << "the other window never covered it";
    EXPECT_EQ(phase, Phase::redrawn) << "uncovered, the window was not drawn again";
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
