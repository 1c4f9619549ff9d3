/*
 * Checks where windows land and which icon they carry, first on plain arithmetic and then on real
 * dialogs. The rule functions turn a work area and sizes into a position, so their tables hold
 * literal numbers. The dialog tests feed the same functions the window's outer size, because the
 * frame around it depends on the system. A wrong rule therefore shows in the tables, a wrong size
 * or area passed to it in the dialog tests. The placement fixture needs an 800 x 600 display,
 * while the icon fixture points the program's folder at a temporary one before any window is made.
 */
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/app_path.h"
#include "support/temp_dir.h"
#include "ui/controls.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::TempDir;

struct RuleCase {
    int width;
    int height;
    // Half of the free space each way, rounded down: a width of 421 leaves 379, so x is 189. A
    // side larger than the screen counts as no free space, so 802 x 603 gives 0, 0 and not -1, -1.
    Position half;
    // The same x, but only a third of the free height above the window: a height of 150 leaves
    // 450, so y is 150 where the one-half rule gives 225.
    Position third;
};

// On an 800 x 600 screen whose work area is all of it.
const RuleCase RULE_CASES[] = {
    {420, 150, {190, 225}, {190, 150}}, {421, 150, {189, 225}, {189, 150}},
    {300, 120, {250, 240}, {250, 160}}, {900, 600, {0, 0}, {0, 0}},
    {901, 601, {0, 0}, {0, 0}},         {802, 603, {0, 0}, {0, 0}},
    {800, 600, {0, 0}, {0, 0}},         {1, 1, {399, 299}, {399, 199}},
};

const ScreenRect WHOLE_SCREEN{0, 0, 800, 600};

TEST(PlacementRules, HalfAndThirdOfTheFreeSpace) {
    for (const RuleCase& c : RULE_CASES) {
        EXPECT_EQ(half_rule_position(WHOLE_SCREEN, c.width, c.height), c.half) << c.width << "x" << c.height;
        EXPECT_EQ(third_rule_position(WHOLE_SCREEN, c.width, c.height), c.third)
            << c.width << "x" << c.height;
    }
}

// A 1920 x 1080 screen with a 48-pixel taskbar at the bottom, and one at 150 % with a 72-pixel taskbar on
// the left: the rules measure from the work area, and a window never reaches past it.
TEST(PlacementRules, WithinTheWorkArea) {
    const ScreenRect bottom_bar{0, 0, 1920, 1032};
    EXPECT_EQ(half_rule_position(bottom_bar, 1000, 1032), (Position{460, 0}));
    // The free height is 1032 - 400 = 632, hence 316 here and 210 for the one-third rule; measured
    // on the full 1080 they would be 340 and 226.
    EXPECT_EQ(half_rule_position(bottom_bar, 600, 400), (Position{660, 316}));
    EXPECT_EQ(third_rule_position(bottom_bar, 600, 400), (Position{660, 210}));
    EXPECT_EQ(half_rule_position(bottom_bar, 2000, 1100), (Position{0, 0})) << "its title bar on the screen";
    const ScreenRect left_bar{72, 0, 1848, 1080};
    // The area's origin is added after halving: 72 + (1848 - 848) / 2 = 572. A window wider than
    // the area starts at that origin, 72, not at 0.
    EXPECT_EQ(half_rule_position(left_bar, 848, 480), (Position{572, 300}));
    EXPECT_EQ(third_rule_position(left_bar, 1900, 1200), (Position{72, 0}));
}

struct OwnerCase {
    ScreenRect owner;
    int width;
    int height;
    // Centred on the owner's whole frame, then pushed down to the lower edge of its title bar,
    // then pulled back into the area. The order matters: for the 1000-pixel window y goes 0, 80,
    // 32, and with the last two steps swapped it would stay at 80 and reach past the bottom.
    Position expected;
    const char* why;
};

// Over an owner with a 30-pixel title bar, in a 1920 x 1032 work area.
const OwnerCase OWNER_CASES[] = {
    {{100, 100, 900, 500}, 300, 120, {400, 290}, "centred on the owner"},
    {{100, 100, 900, 500}, 500, 600, {300, 130}, "taller than the owner: just under its title bar"},
    {{1500, 800, 400, 200}, 600, 300, {1320, 732}, "kept within the work area at the right and bottom"},
    {{-200, -5, 400, 300}, 300, 100, {0, 95}, "and at the left and top"},
    {{100, 50, 900, 900}, 600, 1000, {250, 32}, "no room below the title bar: the area's bottom wins"},
};

TEST(PlacementRules, CentredOnTheOwnerBelowItsTitleBar) {
    const ScreenRect area{0, 0, 1920, 1032};
    for (const OwnerCase& c : OWNER_CASES) {
        EXPECT_EQ(owner_centred_position(area, c.owner, 30, c.width, c.height), c.expected) << c.why;
    }
}

using Window = std::unique_ptr<wxDialog, void (*)(wxDialog*)>;

// The deleter calls Destroy because wx deletes a top-level window itself, once its pending events
// are handled. wxDIALOG_NO_PARENT stops wx from adopting the application's top window as parent,
// which would bring an owner into the placement.
Window new_window() {
    return Window(new wxDialog(nullptr, wxID_ANY, "test", wxDefaultPosition, wxDefaultSize,
                               fixed_window_style() | wxDIALOG_NO_PARENT),
                  [](wxDialog* w) { w->Destroy(); });
}

// Where the one-half rule puts the window at its size with its frame, in the work area.
wxPoint half_rule_place(const wxTopLevelWindow* win) {
    // Call it after the window was placed: center_window can change the size, and this reads the
    // present one.
    const Position p = half_rule_position(testutil::work_area(), win->GetSize().x, win->GetSize().y);
    return {p.x, p.y};
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so a wrong display is reported as
        // such and not as a row of wrong positions.
        ASSERT_EQ(testutil::screen_size(), wxSize(800, 600)) << "the test display is 800x600";
    }
};

TEST_F(Placement, WindowsLandWhereTheRulesSay) {
    for (const RuleCase& c : RULE_CASES) {
        Window fixed = new_window();
        center_window(fixed.get(), c.width, c.height);
        EXPECT_EQ(fixed->GetClientSize(), wxSize(c.width, c.height));
        const wxSize outer = fixed->GetSize();
        // The table's own positions don't apply here: its sizes are client sizes, while the rule
        // gets the size with the frame.
        const Position half = half_rule_position(testutil::work_area(), outer.x, outer.y);
        EXPECT_EQ(fixed->GetPosition(), wxPoint(half.x, half.y)) << c.width << "x" << c.height;

        Window laid_out = new_window();
        // _center takes no size, so the client size has to be set before it.
        laid_out->SetClientSize(c.width, c.height);
        _center(laid_out.get());
        EXPECT_EQ(laid_out->GetClientSize(), wxSize(c.width, c.height));
        const Position third =
            third_rule_position(testutil::work_area(), laid_out->GetSize().x, laid_out->GetSize().y);
        EXPECT_EQ(laid_out->GetPosition(), wxPoint(third.x, third.y)) << c.width << "x" << c.height;
    }
}

TEST_F(Placement, ShownWindowKeepsItsPlace) {
    Window win = new_window();
    center_window(win.get(), 420, 150);
    win->Show();
    // Lets the events caused by showing be handled, so that a late move or resize would be seen
    // below.
    wxTheApp->Yield();
    EXPECT_EQ(win->GetScreenPosition(), half_rule_place(win.get()));
    EXPECT_EQ(win->GetClientSize(), wxSize(420, 150));
}

TEST_F(Placement, WithoutBothSizesThePresentSizeIsUsed) {
    Window win = new_window();
    win->SetClientSize(300, 120);
    // A width alone is not applied: the client stays 300 wide, not 420.
    center_window(win.get(), 420);
    EXPECT_EQ(win->GetClientSize(), wxSize(300, 120));
    EXPECT_EQ(win->GetPosition(), half_rule_place(win.get()));
}

TEST_F(Placement, FirstSizeFromTheContentThenKept) {
    Window win = new_window();
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(200, 100);
    win->SetSizer(content);
    center_window(win.get());
    EXPECT_EQ(win->GetClientSize(), wxSize(200, 100));
    EXPECT_EQ(win->GetPosition(), half_rule_place(win.get()));

    content->Add(400, 300);
    win->Layout();
    // The content now needs 400 x 400 (the wider spacer, both heights added), yet a call without
    // sizes keeps the first 200 x 100.
    center_window(win.get());
    EXPECT_EQ(win->GetClientSize(), wxSize(200, 100));
    EXPECT_EQ(win->GetPosition(), half_rule_place(win.get()));

    center_window(win.get(), 420, 150);
    EXPECT_EQ(win->GetClientSize(), wxSize(420, 400))
        << "a size given again replaces the fixed one, and the content still fits";
}

TEST_F(Placement, GivenSizeIsTheLeastTheContentGetsAllItNeeds) {
    Window win = new_window();
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(500, 40);
    content->Add(100, 200);
    win->SetSizer(content);
    center_window(win.get(), 420, 150);
    // Each side takes the larger of given and needed: width 500 over 420, height 40 + 200 = 240
    // over 150.
    EXPECT_EQ(win->GetClientSize(), wxSize(500, 240));
    EXPECT_EQ(win->GetPosition(), half_rule_place(win.get()));
}

// A window opened over a shown one of the program is centred on it, under its title bar; one over a
// hidden owner (the invisible main window of a step) is placed in the work area.
TEST_F(Placement, OverAShownOwnerCentredOnIt) {
    Window owner = new_window();
    owner->SetClientSize(500, 300);
    owner->Move(40, 60);
    show_until_painted(owner.get());
    // Qualified because the parameterless helper above hides the program's function of the same
    // name. It returns a plain pointer, so the test destroys the window itself.
    auto* child = brenvik::new_window(owner.get(), "child");
    child->SetClientSize(200, 100);
    _center(child);
    const wxRect frame = owner->GetScreenRect();
    // Measured, not assumed: the client area's top less the frame's top, which is 0 when nothing
    // decorates the window.
    const int title_bar = owner->ClientToScreen(wxPoint(0, 0)).y - frame.y;
    const Position p =
        owner_centred_position(testutil::work_area(), {frame.x, frame.y, frame.width, frame.height},
                               title_bar, child->GetSize().x, child->GetSize().y);
    EXPECT_EQ(child->GetPosition(), wxPoint(p.x, p.y));
    EXPECT_NE(child->GetPosition(), half_rule_place(child)) << "the case must tell the two apart";
    child->Destroy();

    owner->Hide();
    auto* over_hidden = brenvik::new_window(owner.get(), "child");
    // The owner is the same as before, so its being hidden is the only reason for the other rule.
    center_window(over_hidden, 200, 100);
    EXPECT_EQ(over_hidden->GetPosition(), half_rule_place(over_hidden));
    over_hidden->Destroy();
}

// Under a window manager with a taskbar across the bottom, as on every Windows desktop: windows are
// placed in the part of the screen the taskbar leaves, the result window and the print preview fitted to
// it (their tests look at them).
TEST_F(Placement, ATaskbarIsLeftUncovered) {
    if (!testutil::window_manager_running())
        GTEST_SKIP() << "only a window manager reserves room for a taskbar";
    const testutil::Taskbar taskbar(48);
    // Confirms that the reserved strip has reached the work area before a window is placed by it.
    ASSERT_EQ(testutil::work_area().height, 600 - 48);
    Window win = new_window();
    center_window(win.get(), 420, 480);
    const wxRect frame = win->GetScreenRect();
    EXPECT_EQ(frame.GetPosition(), half_rule_place(win.get()));
    EXPECT_LE(frame.GetBottom(), 600 - 48);
    EXPECT_GE(frame.y, 0);
}

TEST_F(Placement, ContentSizedWindowHoldsItsTextExactly) {
    Window win = new_window();
    auto* label = new wxStaticText(win.get(), wxID_ANY, wxString::FromUTF8("Выберите язык"));
    // Set before the sizer measures the label, whose size depends on the font.
    label->SetFont(ui_font(12));
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(label, 0, wxALL, 10);
    win->SetSizer(content);
    center_window(win.get());
    EXPECT_TRUE(win->IsShown());
    // Compared with the sizer's own result, since the width of the text varies with the fonts
    // installed.
    EXPECT_EQ(win->GetClientSize(), content->ComputeFittingClientSize(win.get()))
        << "text measured on screen";
    const wxSize size = win->GetSize();
    const Position p = half_rule_position(testutil::work_area(), size.x, size.y);
    EXPECT_EQ(win->GetPosition(), wxPoint(p.x, p.y));
}

class Icon : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_dir_for_testing(dir.path()); }
    // Runs before the fixture's members are destroyed, so the program's folder never points at a
    // destroyed TempDir's path.
    void TearDown() override { platform::set_app_dir_for_testing({}); }
    void ship_icon(const fs::path& folder) {
        fs::create_directories(folder / "assets");
        // copy_file throws when the target exists, so ship an icon to a given folder once per
        // test.
        fs::copy_file(fs::path(BRENVIK_SOURCE_DIR) / "assets" / "brenvik.ico",
                      folder / "assets" / "brenvik.ico");
    }
    TempDir dir;
};

TEST_F(Icon, ProgramFolderFirstThenTheResourceFolderNeverTheSourceTree) {
    EXPECT_EQ(icon_file(), dir / "assets" / "brenvik.ico") << "the first place when the icon is nowhere";
    // The fallback folder comes first: once the program folder has an icon it wins, and the
    // fallback could no longer be observed.
    ship_icon(dir / "resources");
    EXPECT_EQ(icon_file(), dir / "resources" / "assets" / "brenvik.ico");
    ship_icon(dir.path());
    EXPECT_EQ(icon_file(), dir / "assets" / "brenvik.ico");
}

TEST_F(Icon, EveryImageOfTheIconReachesTheWindow) {
    ship_icon(dir.path());
    Window win = new_window();
    center_window(win.get(), 420, 150);
    const wxIconBundle icons = win->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 5u);
    for (int size : {16, 24, 32, 48, 256}) {
        // Asks for the exact size, because a plain GetIcon may answer with an image of another
        // size.
        EXPECT_EQ(icons.GetIconOfExactSize(wxSize(size, size)).GetWidth(), size) << size;
    }
}

TEST_F(Icon, UnusableIconFileIsIgnoredQuietly) {
    testutil::write_file(dir / "assets" / "brenvik.ico", "not an icon");
    auto* messages = new wxLogBuffer;
    // wxLog hands back the target it replaces and leaves its ownership to the caller, so it is
    // kept for restoring.
    wxLog* previous = wxLog::SetActiveTarget(messages);
    Window win = new_window();
    center_window(win.get(), 420, 150);
    _center(win.get());
    wxLog::FlushActive();
    EXPECT_EQ(messages->GetBuffer(), "");
    // Restoring returns the buffer installed above, which is what gets deleted; it must not be
    // read after this.
    delete wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(win->GetIcons().IsEmpty());
    EXPECT_EQ(win->GetClientSize(), wxSize(420, 150)) << "the window is still placed";
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    // No screen size is passed, though the Placement tests need 800 x 600: they depend on what
    // run_gui_tests provides by default.
    return brenvik::testutil::run_gui_tests(argc, argv);
}
