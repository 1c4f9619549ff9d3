#include "ui/question_window.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/gui_test_support.h"
#include "ui/ui_fixture.h"

namespace brenvik {
namespace {

using testutil::children_of;
using testutil::utf8;
using testutil::when_shown;

class QuestionWindow : public testutil::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        // As in the program, the question comes to a window that has been up a while: a window manager
        // has activated it by then, and does not later take the keyboard from the question for it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!owner->IsActive() && std::chrono::steady_clock::now() < limit) {
            wxMilliSleep(10);
            wxYield();
        }
    }
    void TearDown() override {
        owner->Destroy();
        WindowTest::TearDown();
    }
    wxFrame* owner = nullptr;
};

struct AnswerCase {
    std::string lang;
    std::string press;  // a button's text, or "" for the close box
    bool answer;
};

TEST_F(QuestionWindow, AnswersInTheProgramsLanguageWithNoAsTheDefault) {
    const std::vector<AnswerCase> cases = {{"ru", "Да", true},
                                           {"ru", "Нет", false},
                                           {"kk", "Иә", true},
                                           {"kk", "Жоқ", false},
                                           {"kk", "", false}};
    const std::string text = "Удалить готовые листы?\n\na & b_Brenvik_MERGED.pdf";
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.lang + " " + c.press);
        std::vector<std::string> buttons;
        std::string label, title, default_button;
        bool owner_enabled = true;
        when_shown([&](wxTopLevelWindow* win) {
            title = utf8(win->GetTitle());
            owner_enabled = owner->IsEnabled();
            for (auto* l : children_of<wxStaticText>(win)) label = utf8(l->GetLabelText());
            wxButton* pressed = nullptr;
            for (auto* b : children_of<wxButton>(win)) {
                buttons.push_back(utf8(b->GetLabel()));
                if (buttons.back() == c.press) pressed = b;
            }
            // The button Enter presses; that the keyboard reaches it is the keyboard test's part, which
            // waits for the window manager to activate the window.
            if (auto* marked = dynamic_cast<wxButton*>(win->GetDefaultItem()))
                default_button = utf8(marked->GetLabel());
            if (pressed) {
                testutil::click(pressed);
            } else {
                win->Close();
            }
        });
        EXPECT_EQ(ask_yes_no_window(owner, text, c.lang), c.answer);
        EXPECT_EQ(title, "Brenvik");
        EXPECT_EQ(label, text) << "the names as they are, an ampersand too";
        EXPECT_EQ(buttons, c.lang == "ru" ? (std::vector<std::string>{"Да", "Нет"})
                                          : (std::vector<std::string>{"Иә", "Жоқ"}));
        EXPECT_EQ(default_button, buttons.empty() ? "" : buttons.back()) << "a bare Enter answers no";
        EXPECT_FALSE(owner_enabled) << "the other windows wait for the answer";
        EXPECT_TRUE(owner->IsEnabled());
    }
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
