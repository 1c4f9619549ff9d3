/*
 * Checks the window that asks for a page layout by opening it for real and acting on it from a
 * callback. Each test registers the callback with when_shown before it calls simple_choice,
 * because that call returns only after the window has been answered or closed. What the callback
 * copies out of the window is compared afterwards with the program's own texts and placement rule.
 */
#include "ui/choice_window.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <optional>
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
using testutil::when_shown;

// Gives each test a parent frame, created after the base class is set up and destroyed before it
// is torn down.
class ChoiceWindow : public testutil::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        root = new wxFrame(nullptr, wxID_ANY, "root");
    }
    void TearDown() override {
        root->Destroy();
        WindowTest::TearDown();
    }
    wxFrame* root = nullptr;
};

struct ClickCase {
    std::string lang;
    int nup;
};

TEST_F(ChoiceWindow, OffersTheFourLayoutsInOrderAndGivesTheClickedOne) {
    for (const ClickCase& c :
         {ClickCase{"ru", 1}, ClickCase{"ru", 6}, ClickCase{"kk", 4}, ClickCase{"kk", 9}}) {
        SCOPED_TRACE(c.lang + " " + std::to_string(c.nup));
        use_language(c.lang);
        std::string title, question;
        std::vector<std::string> labels;
        std::vector<wxRect> places;
        wxSize size;
        wxPoint position;
        bool resizable = true;
        wxWindow* parent = nullptr;
        // Values are copied rather than pointers to controls kept, since the window may be gone
        // when the checks below run.
        when_shown([&](wxTopLevelWindow* win) {
            title = utf8(win->GetTitle());
            size = win->GetClientSize();
            position = win->GetPosition();
            // The size counts as fixed only when there is no resize border and the smallest and
            // largest sizes agree.
            resizable = win->HasFlag(wxRESIZE_BORDER) || win->GetMinSize() != win->GetMaxSize();
            parent = win->GetParent();
            for (auto* label : children_of<wxStaticText>(win)) question = utf8(label->GetLabel());
            wxButton* wanted = nullptr;
            for (auto* button : children_of<wxButton>(win)) {
                labels.push_back(utf8(button->GetLabel()));
                places.push_back(button->GetRect());
                // The button is found by its text, so a wrong order of buttons shows up in the
                // label check and not as a wrong click.
                if (labels.back() == mode_name(c.nup, c.lang)) wanted = button;
            }
            ASSERT_NE(wanted, nullptr);
            testutil::click(wanted);
        });

        EXPECT_EQ(simple_choice(root), c.nup);
        EXPECT_EQ(title, "Brenvik");
        EXPECT_EQ(question, t("choose_mode", c.lang));
        EXPECT_EQ(labels, (std::vector<std::string>{mode_name(1, c.lang), mode_name(4, c.lang),
                                                    mode_name(6, c.lang), mode_name(9, c.lang)}));
        EXPECT_EQ(size, wxSize(320, 220));
        const wxSize screen = testutil::screen_size();
        const Position centre = half_rule_position(screen.x, screen.y, 320, 220);
        EXPECT_EQ(position, wxPoint(centre.x, centre.y));
        EXPECT_FALSE(resizable);
        EXPECT_EQ(parent, root);
        // One above the other, all as wide, each inside the window.
        ASSERT_EQ(places.size(), 4u);
        for (std::size_t i = 1; i < places.size(); ++i) {
            // GetBottom is the last row inside a rectangle: a button at y 10 with height 30 ends
            // at 39, and the next may begin at 40.
            EXPECT_GT(places[i].y, places[i - 1].GetBottom());
            EXPECT_EQ(places[i].width, places[0].width);
        }
        EXPECT_LE(places.back().GetBottom(), 220);
        EXPECT_LE(places[0].GetRight(), 320);
    }
}

TEST_F(ChoiceWindow, ClosedByItsFrameGivesNothing) {
    use_language("ru");
    when_shown([](wxTopLevelWindow* win) { win->Close(); });
    EXPECT_EQ(simple_choice(root), std::nullopt);
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
