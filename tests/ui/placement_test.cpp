/*
 * Checks where dialogs land on an 800 x 600 screen and which icons they carry. One table of sizes
 * and expected corners is tested twice, first against the bare position rules and then against
 * real windows placed by center_window and _center. Further cases settle which client size wins: a
 * given one, the present one or the one the sizer needs. The icon cases point the program folder
 * at a temporary directory, so they see just the files they put there.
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

// Both rules halve the free width; they differ in the height, halved for half and divided by three
// for third. For 420 x 150 that gives x = 380 / 2 = 190, and y = 450 / 2 = 225 or 450 / 3 = 150.
// Fractions round down, also below zero: width 901 leaves -101, so third.x is -51. A window larger
// than the screen gets 0 from the half rule, while the third rule lets it start off screen.
struct RuleCase {
    int width;
    int height;
    Position half;
    Position third;
};

// On an 800 x 600 screen.
const RuleCase RULE_CASES[] = {
    {420, 150, {190, 225}, {190, 150}}, {421, 150, {189, 225}, {189, 150}},
    {300, 120, {250, 240}, {250, 160}}, {900, 600, {0, 0}, {-50, 0}},
    {901, 601, {0, 0}, {-51, -1}},      {802, 603, {0, 0}, {-1, -1}},
    {800, 600, {0, 0}, {0, 0}},         {1, 1, {399, 299}, {399, 199}},
};

TEST(PlacementRules, HalfAndThirdOfTheFreeSpace) {
    for (const RuleCase& c : RULE_CASES) {
        EXPECT_EQ(half_rule_position(800, 600, c.width, c.height), c.half) << c.width << "x" << c.height;
        EXPECT_EQ(third_rule_position(800, 600, c.width, c.height), c.third) << c.width << "x" << c.height;
    }
}

using Window = std::unique_ptr<wxDialog, void (*)(wxDialog*)>;

// The deleter calls Destroy() because wxWidgets defers deleting a top-level window until its
// pending events are handled. wxDIALOG_NO_PARENT stops wxDialog from adopting the application's
// main window when the parent is null.
Window new_window() {
    return Window(new wxDialog(nullptr, wxID_ANY, "test", wxDefaultPosition, wxDefaultSize,
                               fixed_window_style() | wxDIALOG_NO_PARENT),
                  [](wxDialog* w) { w->Destroy(); });
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so another screen size gives
        // this one message instead of many wrong positions.
        ASSERT_EQ(testutil::screen_size(), wxSize(800, 600)) << "the test display is 800x600";
    }
};

TEST_F(Placement, WindowsLandWhereTheRulesSay) {
    for (const RuleCase& c : RULE_CASES) {
        Window fixed = new_window();
        center_window(fixed.get(), c.width, c.height);
        EXPECT_EQ(fixed->GetClientSize(), wxSize(c.width, c.height));
        EXPECT_EQ(fixed->GetPosition(), wxPoint(c.half.x, c.half.y)) << c.width << "x" << c.height;

        Window laid_out = new_window();
        // _center takes no size, so the client size is set beforehand and must come through
        // unchanged.
        laid_out->SetClientSize(c.width, c.height);
        _center(laid_out.get());
        EXPECT_EQ(laid_out->GetClientSize(), wxSize(c.width, c.height));
        EXPECT_EQ(laid_out->GetPosition(), wxPoint(c.third.x, c.third.y)) << c.width << "x" << c.height;
    }
}

TEST_F(Placement, ShownWindowKeepsItsPlace) {
    Window win = new_window();
    center_window(win.get(), 420, 150);
    win->Show();
    wxTheApp->Yield();
    EXPECT_EQ(win->GetScreenPosition(), wxPoint(190, 225));
    EXPECT_EQ(win->GetClientSize(), wxSize(420, 150));
}

TEST_F(Placement, WithoutBothSizesThePresentSizeIsUsed) {
    Window win = new_window();
    win->SetClientSize(300, 120);
    // A width without a height is ignored: 300 x 120 stays, and the corner is (500 / 2, 480 / 2).
    center_window(win.get(), 420);
    EXPECT_EQ(win->GetClientSize(), wxSize(300, 120));
    EXPECT_EQ(win->GetPosition(), wxPoint(250, 240));
}

TEST_F(Placement, FirstSizeFromTheContentThenKept) {
    Window win = new_window();
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(200, 100);
    win->SetSizer(content);
    center_window(win.get());
    EXPECT_EQ(win->GetClientSize(), wxSize(200, 100));
    EXPECT_EQ(win->GetPosition(), wxPoint(300, 250));

    // The vertical sizer now needs 400 x 400, the widest item by the sum of the heights, yet a
    // second call without a size keeps 200 x 100.
    content->Add(400, 300);
    win->Layout();
    center_window(win.get());
    EXPECT_EQ(win->GetClientSize(), wxSize(200, 100));
    EXPECT_EQ(win->GetPosition(), wxPoint(300, 250));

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
    // Each side takes the larger of the given and the needed length: 500 over 420, and 40 + 200 =
    // 240 over 150.
    center_window(win.get(), 420, 150);
    EXPECT_EQ(win->GetClientSize(), wxSize(500, 240));
    EXPECT_EQ(win->GetPosition(), wxPoint(150, 180));
}

TEST_F(Placement, ContentSizedWindowHoldsItsTextExactly) {
    Window win = new_window();
    auto* label = new wxStaticText(win.get(), wxID_ANY, wxString::FromUTF8("Выберите язык"));
    label->SetFont(ui_font(12));
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(label, 0, wxALL, 10);
    win->SetSizer(content);
    center_window(win.get());
    EXPECT_TRUE(win->IsShown());
    EXPECT_EQ(win->GetClientSize(), content->ComputeFittingClientSize(win.get()))
        << "text measured on screen";
    const wxSize size = win->GetClientSize();
    // The text's extent depends on the font, so the expected corner is worked out from the actual
    // size.
    const Position p = half_rule_position(800, 600, size.x, size.y);
    EXPECT_EQ(win->GetPosition(), wxPoint(p.x, p.y));
}

class Icon : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_dir_for_testing(dir.path()); }
    // The folder setting lives outside the fixture, so it is cleared before the next test.
    void TearDown() override { platform::set_app_dir_for_testing({}); }
    // copy_file throws when the target exists, so a test can ship the icon to a given folder once.
    void ship_icon(const fs::path& folder) {
        fs::create_directories(folder / "assets");
        fs::copy_file(fs::path(BRENVIK_SOURCE_DIR) / "assets" / "brenvik.ico",
                      folder / "assets" / "brenvik.ico");
    }
    TempDir dir;
};

TEST_F(Icon, ProgramFolderFirstThenTheResourceFolderNeverTheSourceTree) {
    EXPECT_EQ(icon_file(), dir / "assets" / "brenvik.ico") << "the first place when the icon is nowhere";
    ship_icon(dir / "resources");
    EXPECT_EQ(icon_file(), dir / "resources" / "assets" / "brenvik.ico");
    // The copy in resources is still there, which shows that the program folder wins when both
    // have the icon.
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
        EXPECT_EQ(icons.GetIconOfExactSize(wxSize(size, size)).GetWidth(), size) << size;
    }
}

TEST_F(Icon, UnusableIconFileIsIgnoredQuietly) {
    testutil::write_file(dir / "assets" / "brenvik.ico", "not an icon");
    auto* messages = new wxLogBuffer;
    wxLog* previous = wxLog::SetActiveTarget(messages);
    Window win = new_window();
    center_window(win.get(), 420, 150);
    _center(win.get());
    wxLog::FlushActive();
    EXPECT_EQ(messages->GetBuffer(), "");
    // SetActiveTarget returns the target it replaces and leaves it to the caller, so restoring the
    // previous one hands back messages for deletion.
    delete wxLog::SetActiveTarget(previous);
    EXPECT_TRUE(win->GetIcons().IsEmpty());
    EXPECT_EQ(win->GetClientSize(), wxSize(420, 150)) << "the window is still placed";
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
