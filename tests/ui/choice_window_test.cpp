/*
 * Drives the window that simple_choice opens and checks what it shows, what it returns and what it
 * leaves in the settings. Each test first hands when_shown a callback that inspects the window and
 * then clicks or closes it, and only then calls simple_choice. The callback copies what it sees
 * into local variables, which are compared after the call has returned. Settings and error log are
 * read back from disk through data_dir() and log_path().
 */
#include "ui/choice_window.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "support/temp_dir.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"
#include "ui/ui_fixture.h"

namespace brenvik {
namespace {

using testutil::children_of;
using testutil::utf8;
using testutil::when_shown;

// Gives each test a parent frame. The frame is made after the base class has set up and destroyed
// before the base class tears down; wx frames are released with Destroy, not delete.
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

// The language of one run and the layout whose button is clicked in it.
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
        wxSize outer;
        wxPoint position;
        // Starts at the value that fails the check below, so a callback that never ran cannot pass
        // for a fixed-size window.
        bool resizable = true;
        wxWindow* parent = nullptr;
        // Registered before simple_choice is called, because that call returns only once the
        // window has been answered. The window may be gone by then, so the callback keeps copies
        // and no pointers to its controls.
        when_shown([&](wxTopLevelWindow* win) {
            title = utf8(win->GetTitle());
            size = win->GetClientSize();
            outer = win->GetSize();
            position = win->GetPosition();
            // A window without a resize border still counts as resizable unless its smallest and
            // largest sizes are equal.
            resizable = win->HasFlag(wxRESIZE_BORDER) || win->GetMinSize() != win->GetMaxSize();
            parent = win->GetParent();
            for (auto* label : children_of<wxStaticText>(win)) question = utf8(label->GetLabel());
            wxButton* wanted = nullptr;
            for (auto* button : children_of<wxButton>(win)) {
                labels.push_back(utf8(button->GetLabel()));
                places.push_back(button->GetRect());
                // The button is found by its label in the case's language, not by its place, so
                // the order of the buttons is checked separately below.
                if (labels.back() == mode_name(c.nup, c.lang)) wanted = button;
            }
            // Inside the callback this leaves only the callback, not the test.
            ASSERT_NE(wanted, nullptr);
            testutil::click(wanted);
        });

        // Has to come before the other checks: it opens the window, and the captured values are
        // filled in while it runs.
        EXPECT_EQ(simple_choice(root), c.nup);
        EXPECT_EQ(title, "Brenvik");
        EXPECT_EQ(question, t("choose_mode", c.lang));
        EXPECT_EQ(labels, (std::vector<std::string>{mode_name(1, c.lang), mode_name(4, c.lang),
                                                    mode_name(6, c.lang), mode_name(9, c.lang)}));
        EXPECT_EQ(size.x, 320);
        // Placed by the outer size, since the window's position is that of its frame and not of
        // its client area.
        const Position centre = half_rule_position(testutil::work_area(), outer.x, outer.y);
        EXPECT_EQ(position, wxPoint(centre.x, centre.y));
        EXPECT_FALSE(resizable);
        EXPECT_EQ(parent, root);
        // One above the other, all as wide, each inside the window.
        ASSERT_EQ(places.size(), 4u);
        for (std::size_t i = 1; i < places.size(); ++i) {
            // GetBottom is the last row inside a rectangle: a button at y 10, 30 high, ends at 39,
            // so one starting at 40 passes and one starting at 39 overlaps.
            EXPECT_GT(places[i].y, places[i - 1].GetBottom());
            EXPECT_EQ(places[i].width, places[0].width);
        }
        EXPECT_LE(places.back().GetBottom(), 250);
        EXPECT_LE(places[0].GetRight(), 320);
    }
}

// Closing without a choice must give an empty optional, which callers can tell from every layout
// number, and must leave no window showing.
TEST_F(ChoiceWindow, ClosedByItsFrameGivesNothing) {
    use_language("ru");
    when_shown([](wxTopLevelWindow* win) { win->Close(); });
    EXPECT_EQ(simple_choice(root), std::nullopt);
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

// The raw text, not the parsed options, so that a comparison also notices a rewrite that leaves
// the options equal.
std::string settings_text() {
    return testutil::read_file(data_dir() / FOLDER_NAME / FILE_NAME);
}

// The two boxes under the buttons show the options the settings hold. Choosing a layout saves what they
// show then; closing the window leaves the settings as they were, whatever was clicked.
TEST_F(ChoiceWindow, OptionBoxesShowTheSettingsAndAChoiceSavesThem) {
    // One run from stored options to stored options. After a choice, `after` is `saved` with the
    // boxes in `flip` inverted: {true, true} with {true, false} clicked gives {false, true}. After
    // closing, it equals `saved`.
    struct Case {
        std::string lang;
        SheetOptions saved;  // written to the settings first, unless plain
        SheetOptions flip;   // the boxes the seller clicks
        bool choose;         // a layout button, else the close box
        SheetOptions after;
    };
    const std::vector<Case> cases = {
        {"ru", {false, false}, {true, false}, true, {true, false}},
        {"kk", {true, true}, {true, false}, true, {false, true}},
        {"ru", {true, false}, {false, false}, true, {true, false}},
        {"kk", {false, false}, {false, true}, true, {false, true}},
        {"ru", {false, false}, {true, true}, false, {false, false}},
        {"kk", {true, false}, {true, true}, false, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang + (c.choose ? " chosen" : " closed") + " saved " +
                     std::to_string(c.saved.trim_margins) + std::to_string(c.saved.cut_guides));
        // Cleared for each case, so that options saved by the previous one cannot be taken for
        // this one's.
        std::filesystem::remove_all(data_dir());
        use_language(c.lang);
        // Default options are not written, so those cases also check what the boxes show when the
        // test has stored no flags.
        if (c.saved != SheetOptions{}) {
            write_flag(data_dir(), TRIM_MARGINS_FLAG, c.saved.trim_margins);
            write_flag(data_dir(), CUT_GUIDES_FLAG, c.saved.cut_guides);
        }
        // Taken before the window opens, to show after a close that nothing was written.
        const std::string before = settings_text();
        std::vector<std::string> labels;
        std::vector<bool> shown_checked;
        int lowest_button = 0;
        std::vector<wxRect> places;
        wxSize size;
        when_shown([&](wxTopLevelWindow* win) {
            size = win->GetClientSize();
            // Keeps the bottom of the last button visited, which is the lowest because the buttons
            // are listed from top to bottom, as the layout test checks.
            for (auto* button : children_of<wxButton>(win)) lowest_button = button->GetRect().GetBottom();
            const std::vector<wxCheckBox*> boxes = children_of<wxCheckBox>(win);
            for (auto* box : boxes) {
                labels.push_back(utf8(box->GetLabel()));
                shown_checked.push_back(box->GetValue());
                places.push_back(box->GetRect());
            }
            // Guards the indexing below, which relies on the margins box coming first and the
            // guides box second.
            ASSERT_EQ(boxes.size(), 2u);
            // SetValue sends no checkbox event, so the choice has to be saved from the state of
            // the boxes at that moment.
            if (c.flip.trim_margins) boxes[0]->SetValue(!boxes[0]->GetValue());
            if (c.flip.cut_guides) boxes[1]->SetValue(!boxes[1]->GetValue());
            if (c.choose) {
                // The second button, layout 4 in the order 1, 4, 6, 9, which is the result
                // expected below.
                testutil::click(children_of<wxButton>(win)[1]);
            } else {
                win->Close();
            }
        });

        EXPECT_EQ(simple_choice(root), c.choose ? std::optional<int>(4) : std::nullopt);
        EXPECT_EQ(labels,
                  (std::vector<std::string>{t("sheet_trim_margins", c.lang), t("sheet_cut_guides", c.lang)}));
        // The values were copied before any box was flipped, so they are what the window opened
        // with.
        EXPECT_EQ(shown_checked, (std::vector<bool>{c.saved.trim_margins, c.saved.cut_guides}));
        // Read back from the settings, so this checks what was saved and not what the window held.
        EXPECT_EQ(read_sheet_options(data_dir()), c.after);
        if (!c.choose) {
            // Stricter than comparing options: closing must not even rewrite the file with the
            // same values.
            EXPECT_EQ(settings_text(), before);
        }
        // Under the buttons, one above the other, inside the window.
        ASSERT_EQ(places.size(), 2u);
        EXPECT_GT(places[0].y, lowest_button);
        EXPECT_GT(places[1].y, places[0].GetBottom());
        for (const wxRect& place : places) {
            EXPECT_GE(place.x, 0);
            EXPECT_LE(place.GetRight(), size.x);
            EXPECT_LE(place.GetBottom(), size.y);
        }
    }
}

// Settings that cannot be written (a file stands where their folder should be) cost the seller no run:
// the layout comes back, and the error log says what was not saved.
TEST_F(ChoiceWindow, OptionsThatCannotBeSavedStillGiveTheLayoutAndAreLogged) {
    // The folder has to go first, since a file can take its name only when nothing stands there.
    std::filesystem::remove_all(data_dir() / FOLDER_NAME);
    testutil::write_file(data_dir() / FOLDER_NAME, "not a folder");
    when_shown([](wxTopLevelWindow* win) {
        // Ticked before the click, so that the choice has a changed option to save.
        children_of<wxCheckBox>(win)[0]->SetValue(true);
        testutil::click(children_of<wxButton>(win)[2]);
    });
    // The third button is layout 6; the failed save must not turn the result into an empty one.
    EXPECT_EQ(simple_choice(root), 6);
    const std::string log = testutil::read_file(log_path());
    // The log is added to the failure message, so a missing title can be compared with what was
    // logged instead.
    EXPECT_NE(log.find(SHEET_OPTIONS_NOT_SAVED_TITLE), std::string::npos) << log;
}

}  // namespace
}  // namespace brenvik

// The shared runner gets the arguments, and its result becomes the exit status.
int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
