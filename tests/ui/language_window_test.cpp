/*
 * Checks the window that asks for the language, and the first-run question that saves its answer
 * in the settings. The call that shows the window blocks, so a test first arms a when_shown()
 * step, which inspects, clicks or closes the window from inside its event loop. What the step sees
 * is copied into a Seen, because the window is gone by the time the expectations run. Two of the
 * first-run tests answer through a lambda in place of the window, which lets them count how often
 * the question is asked.
 */
#include "ui/language_window.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <optional>
#include <string>

#include "foundation/settings.h"
#include "support/temp_dir.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"

namespace brenvik {
namespace {

using testutil::children_of;
using testutil::click;
using testutil::utf8;
using testutil::when_shown;

class LanguageWindow : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty HOME and no
    // saved language, and the old HOME comes back afterwards.
    testutil::TempHome home;
};

struct Seen {
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> buttons;
    // Starts as the wrong answer, as buttons_side_by_side does, so a window that was never looked
    // at fails the test.
    bool resizable = true;
    wxPoint position;
    wxSize size;
    wxSize outer;
    int label_points = 0;
    bool buttons_side_by_side = false;
};

Seen look_at(wxTopLevelWindow* win) {
    Seen seen;
    seen.title = utf8(win->GetTitle());
    for (auto* label : children_of<wxStaticText>(win)) {
        seen.labels.push_back(utf8(label->GetLabel()));
        seen.label_points = label->GetFont().GetPointSize();
    }
    const auto buttons = children_of<wxButton>(win);
    for (auto* button : buttons) seen.buttons.push_back(utf8(button->GetLabel()));
    // Side by side means the same top edge, with the button made first on the left; any other
    // number of buttons leaves the flag false.
    if (buttons.size() == 2) {
        seen.buttons_side_by_side = buttons[0]->GetPosition().y == buttons[1]->GetPosition().y &&
                                    buttons[0]->GetPosition().x < buttons[1]->GetPosition().x;
    }
    // Without a resize border a window still counts as resizable unless its smallest and largest
    // sizes are the same.
    seen.resizable = win->HasFlag(wxRESIZE_BORDER) || win->GetMinSize() != win->GetMaxSize();
    seen.position = win->GetPosition();
    seen.size = win->GetClientSize();
    // The size with the frame, which is what the expected position is worked out from.
    seen.outer = win->GetSize();
    return seen;
}

void click_button(wxTopLevelWindow* win, const std::string& label) {
    for (auto* button : children_of<wxButton>(win)) {
        // Returns straight after the click, since the window may be closing and its buttons should
        // not be touched again.
        if (utf8(button->GetLabel()) == label) return click(button);
    }
    // This failure is not fatal, so when_shown() would leave the window up; destroying it here
    // keeps the blocked call from hanging the test.
    ADD_FAILURE() << "no button " << label;
    win->Destroy();
}

TEST_F(LanguageWindow, ReadsTheSameInEitherLanguageAndGivesTheClickedCode) {
    for (const std::string lang : {"ru", "kk"}) {
        write_language(data_dir(), lang);
        // Four runs in all. With "kk" saved and "Русский" clicked, for instance, the result must
        // be "ru" while the title, label and buttons read as they do with "ru" saved.
        for (const auto& [label, code] : {std::pair{"Русский", "ru"}, std::pair{"Қазақша", "kk"}}) {
            Seen seen;
            when_shown([&, label = std::string(label)](wxTopLevelWindow* win) {
                // Before the click, which closes the window.
                seen = look_at(win);
                click_button(win, label);
            });
            EXPECT_EQ(choose_language_window(), code) << "in " << lang;
            EXPECT_EQ(seen.title, "Brenvik");
            EXPECT_EQ(seen.labels, std::vector<std::string>{"Выберите язык"});
            EXPECT_EQ(seen.label_points, 12);
            EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Русский", "Қазақша"}));
            EXPECT_TRUE(seen.buttons_side_by_side);
            EXPECT_FALSE(seen.resizable);
            const Position third = third_rule_position(testutil::work_area(), seen.outer.x, seen.outer.y);
            EXPECT_EQ(seen.position, wxPoint(third.x, third.y));
        }
    }
}

TEST_F(LanguageWindow, ClosedByItsFrameGivesNothingAndLeavesNoWindow) {
    const std::size_t windows = wxTopLevelWindows.size();
    when_shown([](wxTopLevelWindow* win) { win->Close(); });
    EXPECT_EQ(choose_language_window(), std::nullopt);
    // Hiding the window is not enough: it has to be off the toolkit's list of top-level windows.
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
}

TEST_F(LanguageWindow, AsAChildItLeavesTheParentWorking) {
    auto* parent = new wxDialog(nullptr, wxID_ANY, "parent", wxPoint(0, 0), wxSize(200, 100),
                                fixed_window_style() | wxDIALOG_NO_PARENT);
    parent->Show();
    bool parent_handled_events = false;
    bool parent_enabled = false;
    wxWindow* child_parent = nullptr;
    // The parent is already shown, so it is passed as `besides`; without that the step could run
    // on the parent itself.
    when_shown(
        [&](wxTopLevelWindow* child) {
            child_parent = child->GetParent();
            parent_enabled = parent->IsEnabled();
            parent->CallAfter([&parent_handled_events] { parent_handled_events = true; });
            // The click waits for a second timer, which gives the event loop time to run the call
            // just queued on the parent while the child is still open.
            when_shown([](wxTopLevelWindow* win) { click_button(win, "Қазақша"); }, parent);
        },
        parent);
    EXPECT_EQ(choose_language_window(parent), "kk");
    EXPECT_EQ(child_parent, parent);
    EXPECT_TRUE(parent_enabled);
    EXPECT_TRUE(parent_handled_events);
    EXPECT_TRUE(parent->IsShown());
    parent->Destroy();
}

TEST_F(LanguageWindow, FirstRunSavesTheChoiceOrTheSystemLanguage) {
    struct Case {
        std::optional<std::string> chosen;
        std::string saved;
    };
    // An empty choice stands for a window closed without an answer, where the system language is
    // saved instead.
    for (const Case& c : {Case{"kk", "kk"}, Case{"ru", "ru"}, Case{std::nullopt, system_language()}}) {
        // Removes the language saved by the case before, as a valid one would keep the question
        // from being asked.
        std::filesystem::remove_all(data_dir());
        int asked = 0;
        ask_language_on_first_run([&] {
            ++asked;
            return c.chosen;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(read_language(data_dir()), c.saved);
    }
}

TEST_F(LanguageWindow, FirstRunAsksOnlyWithoutAValidSavedLanguage) {
    struct Case {
        std::string settings;
        bool asks;
    };
    // Only a saved language the program knows stops the question: "kk" is kept unasked, while "en"
    // and a file that is not JSON both lead to asking, and the answer "ru" replaces them.
    for (const Case& c :
         {Case{R"({"lang": "kk"})", false}, Case{R"({"lang": "en"})", true}, Case{"not json", true}}) {
        testutil::write_file(data_dir() / "data" / "settings.json", c.settings);
        int asked = 0;
        ask_language_on_first_run([&] {
            ++asked;
            return std::optional<std::string>("ru");
        });
        EXPECT_EQ(asked, c.asks ? 1 : 0) << c.settings;
        EXPECT_EQ(read_language(data_dir()), c.asks ? "ru" : "kk") << c.settings;
    }
}

TEST_F(LanguageWindow, FirstRunWindowClosedWithoutChoiceSavesTheSystemLanguage) {
    // No lambda is given below, so the real window comes up and this step closes it by its frame.
    when_shown([](wxTopLevelWindow* win) { win->Close(); });
    ask_language_on_first_run();
    EXPECT_EQ(read_language(data_dir()), system_language());
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
