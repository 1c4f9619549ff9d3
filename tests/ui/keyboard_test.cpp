// Escape and Enter in every window, pressed as keys on the display.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "support/fake_dialogs.h"
#include "ui/choice_window.h"
#include "ui/error_window.h"
#include "ui/gui_test_support.h"
#include "ui/language_window.h"
#include "ui/progress_window.h"
#include "ui/question_window.h"
#include "ui/result_window.h"
#include "ui/ui_fixture.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::press_key;
using testutil::when_shown;

// What a window did with a key: whether it went, and what it answered.
struct Outcome {
    bool closed = false;
    std::string answer;
    // Compares both fields, so a single EXPECT_EQ on an Outcome catches a wrong answer as well as
    // a window that stayed or went against expectation.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument lookup and prints a mismatch in words, such as "open answering
// 'a_Brenvik_MERGED.pdf'", instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.closed ? "closed" : "open") << " answering '" << o.answer << "'";
}

class Keyboard : public testutil::WindowTest {
protected:
    // The base fixture is set up first and torn down last, so root is made and destroyed while the
    // base's state still stands.
    void SetUp() override {
        WindowTest::SetUp();
        use_language("ru");
        // Never shown, so newest_shown_window() passes over it and when_shown() needs no `besides`
        // to find the window under test.
        root = new wxFrame(nullptr, wxID_ANY, "root");
        // Nothing is written at these paths here; the tests only look at which one is handed over
        // for opening.
        result.out_pdf_all = home / "a_Brenvik_MERGED.pdf";
        result.out_pdf_new = home / "a_Brenvik_NEW_MERGED.pdf";
    }
    void TearDown() override {
        root->Destroy();
        WindowTest::TearDown();
    }

    // Presses `key` in the window that `open` shows, and closes that window by its frame when the key
    // left it open. `open` returns the window's answer once it has gone.
    Outcome after_key(int key, const std::function<std::string()>& open) {
        bool still_open = false;
        // Armed before open(), which does not return until the window has gone; the step runs from
        // the event loop inside that call, so the reference to still_open stays valid.
        when_shown([key, &still_open](wxTopLevelWindow* win) {
            press_key(win, key);
            // A window the key left open is closed by the test.
            if (testutil::newest_shown_window() == win) {
                still_open = true;
                win->Close();
            }
        });
        Outcome outcome;
        outcome.answer = open();
        // Read after open() has returned, as only then has the step had its say.
        outcome.closed = !still_open;
        return outcome;
    }

    // The answer is the file name of the first path the window asked to open, or an empty string
    // if it opened nothing. The folder is dropped so that the expected values do not depend on
    // where home lies.
    std::string show_result() {
        testutil::FakeDialogs dialogs;
        const ResultServices services{
            dialogs, [](wxWindow*) { return std::optional<std::string>(); }, [] {}, {}};
        show_done(result, services);
        return dialogs.opened_paths.empty() ? "" : dialogs.opened_paths.front().filename().string();
    }

    wxFrame* root = nullptr;
    MergeResult result;
};

TEST_F(Keyboard, EscapeActsAsTheCloseBoxAndEnterTakesTheMarkedChoice) {
    // Each of these lambdas turns its window's own result into text, so that one table can hold
    // them all; "none" stands for a window left without a choice.
    const auto language = [] { return choose_language_window().value_or("none"); };
    const auto layout = [this] {
        const std::optional<int> nup = simple_choice(root);
        return nup ? std::to_string(*nup) : "none";
    };
    const auto question = [this] { return ask_yes_no_window(root, "Удалить?", "ru") ? "yes" : "no"; };
    // There is no answer to report, so for this window the cases check only that it closed.
    const auto error = [] {
        testutil::FakeDialogs dialogs;
        show_error_window("Ошибка", FailureWords{"Архив повреждён", "Скачайте его ещё раз."},
                          fs::path("/tmp/logs/error.log"), dialogs);
        return std::string();
    };
    struct Case {
        const char* window;
        int key;
        // Runs after the loop has put back its defaults, so it can override the language or the
        // result for its own case; empty when the defaults will do.
        std::function<void()> before;
        std::function<std::string()> open;
        Outcome expected;
    };
    // Rows share one fixture, and the loop resets only the language and out_pdf_new. The layout 6
    // saved by "layout last used" therefore stays for later rows, and that row has to come after
    // "layout first", which expects 1. Enter on the question gives "no", so a stray Enter deletes
    // nothing. Enter on the result opens the new PDF, or the full one when there is no new one,
    // and leaves the window open.
    const std::vector<Case> cases = {
        {"language", WXK_ESCAPE, {}, language, {true, "none"}},
        {"language ru", WXK_RETURN, {}, language, {true, "ru"}},
        {"language kk", WXK_RETURN, [this] { use_language("kk"); }, language, {true, "kk"}},
        {"layout", WXK_ESCAPE, {}, layout, {true, "none"}},
        {"layout first", WXK_RETURN, {}, layout, {true, "1"}},
        {"layout last used", WXK_RETURN, [] { write_last_layout(data_dir(), 6); }, layout, {true, "6"}},
        {"question", WXK_ESCAPE, {}, question, {true, "no"}},
        {"question", WXK_RETURN, {}, question, {true, "no"}},
        {"result", WXK_ESCAPE, {}, [this] { return show_result(); }, {true, ""}},
        {"result new", WXK_RETURN, {}, [this] { return show_result(); }, {false, "a_Brenvik_NEW_MERGED.pdf"}},
        {"result nothing new",
         WXK_RETURN,
         [this] { result.out_pdf_new.reset(); },
         [this] { return show_result(); },
         {false, "a_Brenvik_MERGED.pdf"}},
        {"error", WXK_ESCAPE, {}, error, {true, ""}},
        {"error", WXK_RETURN, {}, error, {true, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.key == WXK_ESCAPE ? " Escape" : " Enter"));
        use_language("ru");
        // Put back for every row, because "result nothing new" empties it.
        result.out_pdf_new = home / "a_Brenvik_NEW_MERGED.pdf";
        if (c.before) c.before();
        EXPECT_EQ(after_key(c.key, c.open), c.expected);
    }
}

// Tab from the marked layout reaches the option boxes, one after the other, and Space ticks each. Enter
// then still takes the marked layout, with the boxes as they show; Escape goes without saving them.
TEST_F(Keyboard, TabReachesTheOptionBoxesAndSpaceTicksThem) {
    struct Case {
        std::string lang;
        int last_key;
        std::optional<int> nup;
        // What the settings must hold once the window has gone, which differs from the ticks on
        // screen in the Escape case.
        SheetOptions after;
    };
    const std::vector<Case> cases = {
        {"ru", WXK_RETURN, 1, {true, true}},
        {"kk", WXK_RETURN, 1, {true, true}},
        {"ru", WXK_ESCAPE, std::nullopt, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang + (c.last_key == WXK_ESCAPE ? " Escape" : " Enter"));
        // Drops what the case before saved. Otherwise the boxes could start ticked, Space would
        // untick them, and the Escape case would read the options saved by Enter.
        fs::remove_all(data_dir() / FOLDER_NAME);
        use_language(c.lang);
        std::vector<bool> ticked;
        bool still_open = false;
        when_shown([&](wxTopLevelWindow* win) {
            for (wxCheckBox* box : testutil::children_of<wxCheckBox>(win)) {
                // Tab is pressed only until the box has the focus, not at all if it has it
                // already, and at most 8 times, so a box out of reach ends in a failure and not an
                // endless loop.
                for (int tab = 0; tab < 8 && wxWindow::FindFocus() != box; ++tab) press_key(win, WXK_TAB);
                // A fatal failure leaves only this lambda; when_shown() then destroys the window,
                // which lets simple_choice() return.
                ASSERT_EQ(wxWindow::FindFocus(), box)
                    << "Tab never reached " << testutil::utf8(box->GetLabel());
                press_key(win, WXK_SPACE);
                // press_key() has waited for the key to act, so this is the state after the tick.
                ticked.push_back(box->GetValue());
            }
            press_key(win, c.last_key);
            if (testutil::newest_shown_window() == win) {
                still_open = true;
                win->Close();
            }
        });
        EXPECT_EQ(simple_choice(root), c.nup);
        // Checks the number of boxes too: a third box, or a missing one, would change the length
        // of the list.
        EXPECT_EQ(ticked, (std::vector<bool>{true, true}));
        EXPECT_FALSE(still_open);
        EXPECT_EQ(read_sheet_options(data_dir()), c.after);
    }
}

TEST_F(Keyboard, EscapeLeavesTheProgressWindowStandingUntilTheJobIsDone) {
    bool still_open = false;
    bool done = false;
    when_shown([&](wxTopLevelWindow* win) {
        press_key(win, WXK_ESCAPE);
        // Looked at before done is set, since from then on the window is free to close by itself
        // and its absence would prove nothing.
        still_open = testutil::newest_shown_window() == win;
        done = true;
    });
    // Returns only when the step has set done, so the step must be armed first.
    show_progress_until([&done] { return done; });
    EXPECT_TRUE(still_open);
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
