#include "ui/controls.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <memory>

#include "ui/gui_test_support.h"

namespace brenvik {
namespace {

using testutil::utf8;

using Window = std::unique_ptr<wxDialog, void (*)(wxDialog*)>;

// The owner's deleter calls Destroy, the way wxWidgets wants top-level windows removed.
// wxDIALOG_NO_PARENT keeps the library from choosing a parent by itself, so the windows of a test
// are related only where the test says so.
Window new_window() {
    return Window(new wxDialog(nullptr, wxID_ANY, "test", wxDefaultPosition, wxDefaultSize,
                               fixed_window_style() | wxDIALOG_NO_PARENT),
                  [](wxDialog* w) { w->Destroy(); });
}

TEST(WrapText, BreaksAtSpacesAndInsideWordsWithoutSeparators) {
    Window win = new_window();
    const int four_letters = win->GetTextExtent("aaaa").x;
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"aaaa", "aaaa"},
        {"aaaaaaaaaa", "aaaa\naaaa\naa"},
        {"aa aa aa", "aa\naa\naa"},
        {"aaa aaaaaa", "aaa\naaaa\naa"},
        {"a\n\naaaaa", "a\n\naaaa\na"},
        {"Қазақша", nullptr},  // letters of any width: checked by measure below
    };
    for (const auto& [text, wrapped] : cases) {
        const wxString out = wrap_text(win.get(), wxString::FromUTF8(text), four_letters);
        if (wrapped) {
            EXPECT_EQ(utf8(out), wrapped) << text;
        }
        for (const wxString& line : wxSplit(out, '\n', '\0')) {
            EXPECT_TRUE(line.length() <= 1 || win->GetTextExtent(line).x <= four_letters) << utf8(line);
        }
        wxString joined = out;
        joined.Replace("\n", "");
        if (!wxString::FromUTF8(text).Contains(" ") && !wxString::FromUTF8(text).Contains("\n")) {
            EXPECT_EQ(utf8(joined), text) << "no letter is lost";
        }
    }
}

// A long file name in a question breaks where a separator stands, never inside "pdf" or another word.
TEST(WrapText, FileNamesBreakAtTheirSeparators) {
    Window win = new_window();
    const std::vector<std::string> names = {"orders_Brenvik_NEW_MERGED_4up.pdf",
                                            "накладные 16.12_Brenvik_MERGED_9up (2).pdf",
                                            "Заказы-декабрь_Brenvik_MERGED.pdf"};
    for (const std::string& name : names) {
        const wxString text = wxString::FromUTF8(name);
        for (const char* room : {"orders_Brenvik", "Brenvik_MERGED_", "накладные 1", "NEW_MERGED_4up.p"}) {
            const int width = win->GetTextExtent(wxString::FromUTF8(room)).x;
            SCOPED_TRACE(name + " in the width of " + room);
            const wxArrayString lines = wxSplit(wrap_text(win.get(), text, width), '\n', '\0');
            wxString joined;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(win->GetTextExtent(lines[i]).x, width) << utf8(lines[i]);
                if (i + 1 < lines.size()) {
                    const wxUniChar last = lines[i].Last();
                    const wxUniChar next = lines[i + 1][0];
                    // A space that ended a line is gone from it.
                    const bool at_separator = last == '_' || last == '-' || last == ')' || next == '.' ||
                                              next == '(' || text.Contains(lines[i] + " " + lines[i + 1]);
                    EXPECT_TRUE(at_separator) << utf8(lines[i]) << " | " << utf8(lines[i + 1]);
                    joined += lines[i] + (text.Contains(lines[i] + " ") ? " " : "");
                } else {
                    joined += lines[i];
                }
            }
            EXPECT_EQ(utf8(joined), name) << "no letter is lost";
        }
    }
}

TEST(ButtonWidth, CountsCharactersOfTheButtonsFont) {
    Window win = new_window();
    const auto width = [&](const char* label, int chars) {
        wxButton* button = new_button(win.get(), wxString::FromUTF8(label), chars);
        return std::pair{button->GetMinSize().x, button->GetCharWidth()};
    };
    const auto [short_label_16, char_width] = width("OK", 16);
    EXPECT_EQ(width("Русский", 16).first, short_label_16) << "the label does not change the width";
    EXPECT_EQ(short_label_16, 16 * char_width);
    EXPECT_EQ(width("OK", 24).first, short_label_16 + 8 * char_width);
}

TEST(ButtonWidth, StaysTheSameWhenSetAgainAfterANewLabel) {
    Window win = new_window();
    wxButton* button = new_button(win.get(), "Open all", 17);
    const int first = button->GetSize().x;
    for (const char* label : {"Open new", "Open all", "Open new"}) {
        button->SetLabel(label);
        set_width_chars(button, 17);
        EXPECT_EQ(button->GetSize().x, first) << label;
        EXPECT_EQ(button->GetMinSize().x, first) << label;
    }
}

// The system's padding around the longest label, the same for every button of a font, with room on each
// side for the focus mark; and at least the system's height.
TEST(ButtonWidth, IsNeverNarrowerThanItsLabelOrTheLabelsItWillCarryWithThePadding) {
    Window win = new_window();
    const wxString long_label = wxString::FromUTF8("Удалить PDF старше 3 дней, и ещё немного");
    wxButton* button = new_button(win.get(), long_label, 4);
    wxButton* other = new_button(win.get(), "OK", 4, {"OK", long_label});
    wxButton* plain = new_button(win.get(), "OK", 0);
    const int text = button->GetTextExtent(long_label).x;
    EXPECT_GT(text, 4 * button->GetCharWidth());
    const int padding = plain->GetMinSize().x - plain->GetTextExtent("OK").x;
    EXPECT_GE(padding, 2 * 6) << "text touches the edges";
    EXPECT_EQ(button->GetMinSize().x, text + padding);
    EXPECT_GE(button->GetSize().x, button->GetMinSize().x);
    EXPECT_EQ(other->GetMinSize().x, button->GetMinSize().x);
    for (wxButton* b : {button, other, plain}) {
        EXPECT_GE(b->GetMinSize().y, win->FromDIP(23));
        EXPECT_GE(b->GetMinSize().y, b->GetBestSize().y);
    }
}

TEST(FitToContent, TakesTheContentsSizeAndHoldsIt) {
    Window win = new_window();
    auto* content = new wxBoxSizer(wxVERTICAL);
    // An empty space of fixed size stands in for controls, so the expected size depends on no
    // font.
    content->Add(150, 70);
    win->SetSizer(content);
    EXPECT_TRUE(fit_to_content(win.get()));
    EXPECT_EQ(win->GetClientSize(), wxSize(150, 70));
    EXPECT_EQ(win->GetMinSize(), win->GetMaxSize());
    // Nothing has changed since the first call, and the answer must say so.
    EXPECT_FALSE(fit_to_content(win.get()));
}

// A window over the program's others, closed as the program closes its windows: hidden at once, deleted at
// the next idle time. The others take input again once it is hidden, while it still waits to be deleted.
TEST(OtherWindowsDisabled, TheOthersTakeInputAgainAsTheWindowIsHidden) {
    Window owner = new_window();
    owner->Show();
    auto* win = new wxDialog(owner.get(), wxID_ANY, "over");
    const OtherWindowsDisabled others(win);
    win->Show();
    EXPECT_FALSE(owner->IsEnabled());
    EXPECT_TRUE(win->IsEnabled());
    // Destroy hides a dialog at once and leaves the deletion to idle time. No events are handled
    // before the next checks, so they see the window hidden but not yet deleted.
    win->Destroy();
    EXPECT_FALSE(win->IsShown());
    EXPECT_TRUE(owner->IsEnabled());
}

// Gone before its window (an exception leaving the function that made it), it leaves the others usable, and
// the window can still be hidden.
TEST(OtherWindowsDisabled, EndsWithItsOwnLife) {
    Window owner = new_window();
    owner->Show();
    auto* win = new wxDialog(owner.get(), wxID_ANY, "over");
    win->Show();
    { const OtherWindowsDisabled others(win); }
    // The guard ended with the braces above while its window was still shown, so it is not hiding
    // that enables the owner here.
    EXPECT_TRUE(owner->IsEnabled());
    win->Destroy();
    EXPECT_TRUE(owner->IsEnabled());
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
