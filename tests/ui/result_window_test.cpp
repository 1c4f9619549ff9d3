#include "ui/result_window.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/result_details.h"
#include "foundation/texts.h"
#include "platform/shell_open.h"
#include "support/fake_dialogs.h"
#include "ui/gui_test_support.h"
#include "ui/icon.h"
#include "ui/language_window.h"
#include "ui/ui_fixture.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::children_of;
using testutil::utf8;
using testutil::when_shown;

// Row by row, in the order of the Tab key.
const std::vector<std::string> BUTTON_KEYS = {"btn_open_all",    "btn_open_new",     "btn_print",
                                              "btn_open_folder", "clean_old_sheets", "open_help",
                                              "change_language", "btn_close"};

// The window as the user sees it at one moment.
struct Seen {
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::string> buttons;
    std::map<std::string, wxRect> places;  // by button key, in the language shown
    wxSize size;
    wxSize outer;
    std::string link;
    wxPoint position;
    bool new_enabled = true;
    // Stays -1 when the window has fewer than three labels.
    int details_x = -1;
    std::vector<std::string> squeezed;  // labels given less room than their text needs, or outside the window
};

class ResultWindow : public testutil::WindowTest {
protected:
    // The base class goes first, then Russian is saved as the starting language; a test that needs
    // another calls use_language again before show_done. The two PDFs are given as paths and not
    // written, as the tests compare the paths alone.
    void SetUp() override {
        WindowTest::SetUp();
        use_language("ru");
        fs::create_directories(out / "sub");
        result.out_pdf_all = out / "orders_Brenvik_MERGED_4up.pdf";
        result.out_pdf_new = out / "orders_Brenvik_NEW_MERGED_4up.pdf";
        // The counts agree with each other: 23 pages, four to a sheet, fill five sheets and leave
        // three pages for a sixth, and 5 pages take two sheets.
        result.nup = 4;
        result.file_count_all = 23;
        result.file_count_new = 5;
        result.total_pages_all = 23;
        result.final_sheets_all = 6;
        result.final_sheets_new = 2;
    }

    // The callbacks hold `this` and write into the fixture, so the services must not be used after
    // the test object is gone. A test can still change `chosen` or `menu_fails` after this call,
    // even from inside a script, because they are read when the callback runs.
    ResultServices services() {
        return ResultServices{dialogs,
                              [this](wxWindow* parent) {
                                  chooser_parents.push_back(parent);
                                  return chosen;
                              },
                              [this] {
                                  // Counted and noted before the throw, so a refused write still
                                  // shows that it was tried, and in which language.
                                  ++menu_writes;
                                  menu_language = current_language();
                                  if (menu_fails) throw std::runtime_error("registry refused");
                              },
                              {}};
    }

    // Looks a button up by its translated text. On a miss it records a failure without stopping
    // the test and returns null; press and look_at then skip the button, so the script can still
    // go on to close the window.
    static wxButton* button(wxTopLevelWindow* win, const std::string& key, const std::string& lang) {
        for (auto* b : children_of<wxButton>(win)) {
            if (utf8(b->GetLabel()) == t(key, lang)) return b;
        }
        ADD_FAILURE() << "no button " << key << " in " << lang;
        return nullptr;
    }

    static void press(wxTopLevelWindow* win, const std::string& key, const std::string& lang) {
        if (wxButton* b = button(win, key, lang)) testutil::click(b);
    }

    static Seen look_at(wxTopLevelWindow* win, const std::string& lang) {
        Seen seen;
        seen.title = utf8(win->GetTitle());
        const auto labels = children_of<wxStaticText>(win);
        const wxRect client(win->GetClientSize());
        for (auto* label : labels) {
            seen.labels.push_back(utf8(label->GetLabelText()));
            const wxSize best = label->GetBestSize();
            // In the window's own coordinates: the details stand in a box of their own.
            const wxRect place(win->ScreenToClient(label->GetScreenPosition()), label->GetSize());
            if (place.width < best.x || place.height < best.y || !client.Contains(place))
                seen.squeezed.push_back(seen.labels.back() + ": " + std::to_string(place.width) + "x" +
                                        std::to_string(place.height) + ", needs " + std::to_string(best.x) +
                                        "x" + std::to_string(best.y));
        }
        for (auto* link : children_of<wxHyperlinkCtrl>(win)) seen.link = utf8(link->GetURL());
        if (labels.size() > 2) seen.details_x = win->ScreenToClient(labels[2]->GetScreenPosition()).x;
        for (auto* b : children_of<wxButton>(win)) seen.buttons.push_back(utf8(b->GetLabel()));
        for (const std::string& key : BUTTON_KEYS) {
            for (auto* b : children_of<wxButton>(win)) {
                if (utf8(b->GetLabel()) == t(key, lang)) seen.places[key] = b->GetRect();
            }
        }
        if (wxButton* b = button(win, "btn_open_new", lang)) seen.new_enabled = b->IsEnabled();
        seen.size = win->GetClientSize();
        seen.outer = win->GetSize();
        seen.position = win->GetPosition();
        return seen;
    }

    // The texts a window in `lang` must show for `result`, labels after unwrapping.
    std::vector<std::string> expected_buttons(const std::string& lang) const {
        // In the order of BUTTON_KEYS, so comparing this with the window's children checks the
        // order of the buttons as well as their texts.
        std::vector<std::string> texts;
        for (const std::string& key : BUTTON_KEYS) texts.push_back(t(key, lang));
        return texts;
    }

    // Must stay declared before `out`, whose initial value is built from it.
    testutil::TempDir folder;
    fs::path out = folder / "Orders";
    MergeResult result;
    testutil::FakeDialogs dialogs;
    std::optional<std::string> chosen;
    // One entry for each time the chooser was opened, so its size is also the number of calls.
    std::vector<wxWindow*> chooser_parents;
    int menu_writes = 0;
    std::string menu_language;
    bool menu_fails = false;
};

// Wrapping inserts line breaks; compare the words only.
std::string unwrapped(std::string text) {
    // Each line break becomes one blank, so a text with breaks of its own keeps a blank for each.
    // The expected side must go through here too when it may hold such breaks, as the hint does.
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

// Whether `shown` is `built` with lines broken where the label wraps them: at a blank, which goes, or
// inside a path too long for a line, where nothing goes. How often depends on how long the paths are.
bool wrapped_from(const std::string& shown, const std::string& built) {
    std::size_t i = 0, j = 0;
    while (i < shown.size()) {
        if (j < built.size() && (shown[i] == built[j] || (shown[i] == '\n' && built[j] == ' '))) {
            ++i, ++j;
        } else if (shown[i] == '\n') {
            ++i;
        } else {
            return false;
        }
    }
    return j == built.size();
}

void expect_centred(const Seen& seen) {
    const Position centre = half_rule_position(testutil::work_area(), seen.outer.x, seen.outer.y);
    EXPECT_EQ(seen.position, wxPoint(centre.x, centre.y));
}

TEST_F(ResultWindow, ShowsTheRunInTheSavedLanguageWithButtonsInAGridOfTwoRowsOfFour) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        use_language(lang);
        Seen seen;
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win, lang);
            press(win, "btn_close", lang);
        });
        show_done(result, services());

        EXPECT_EQ(seen.title, "Brenvik");
        ASSERT_EQ(seen.labels.size(), 4u);
        EXPECT_EQ(unwrapped(seen.labels[0]), t("done_title", lang));
        EXPECT_EQ(unwrapped(seen.labels[1]), unwrapped(t("done_hint", lang)));
        EXPECT_TRUE(wrapped_from(seen.labels[2], build_details(result, lang))) << seen.labels[2];
        EXPECT_EQ(unwrapped(seen.labels[3]) + " " + seen.link,
                  t("telegram_line", lang, {{"url", telegram_url()}}))
            << "the words, then the chat's address as a link";
        EXPECT_EQ(seen.details_x, 28);
        EXPECT_EQ(seen.buttons, expected_buttons(lang));
        EXPECT_TRUE(seen.new_enabled);
        expect_centred(seen);

        // Two rows of four: each row on one line, left to right as listed; each column one width, its
        // buttons one above the other.
        const auto& p = seen.places;
        ASSERT_EQ(p.size(), 8u);
        const auto key = [](int row, int column) { return BUTTON_KEYS[4 * row + column]; };
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(column);
            const wxRect above = p.at(key(0, column));
            const wxRect below = p.at(key(1, column));
            EXPECT_EQ(above.y, p.at(key(0, 0)).y);
            EXPECT_EQ(below.y, p.at(key(1, 0)).y);
            EXPECT_GT(below.y, above.GetBottom());
            EXPECT_EQ(below.x, above.x);
            EXPECT_EQ(below.width, above.width);
            if (column > 0) {
                EXPECT_GT(above.x, p.at(key(0, column - 1)).GetRight());
            }
        }
    }
}

TEST_F(ResultWindow, OpenButtonsAndTheLinkLineOpenWhatTheyName) {
    when_shown([&](wxTopLevelWindow* win) {
        press(win, "btn_open_all", "ru");
        press(win, "btn_open_new", "ru");
        press(win, "btn_open_folder", "ru");
        // The link is the last label and not a button, so the script builds a left press by hand
        // and passes it straight to the label's handlers; the real pointer plays no part.
        wxStaticText* link = children_of<wxStaticText>(win).back();
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(link);
        link->ProcessWindowEvent(down);
        // The frame's close box does what the close button does.
        win->Close();
    });
    show_done(result, services());
    // The folder opened is the one that holds the file with all waybills, and the order is that of
    // the presses.
    EXPECT_EQ(dialogs.opened_paths, (std::vector<fs::path>{result.out_pdf_all, *result.out_pdf_new, out}));
    EXPECT_EQ(dialogs.opened_urls, std::vector<std::string>{telegram_url()});
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ResultWindow, WithoutNewWaybillsTheHeadingSaysSoAndTheNewButtonStaysDisabledThroughALanguageChange) {
    // The missing path is what marks a run without new waybills. file_count_new keeps its 5 from
    // SetUp, so the heading and the button have to follow the path and not the count.
    result.out_pdf_new.reset();
    chosen = "kk";
    bool before = true;
    bool after = true;
    Seen ru, kk;
    when_shown([&](wxTopLevelWindow* win) {
        ru = look_at(win, "ru");
        before = button(win, "btn_open_new", "ru")->IsEnabled();
        press(win, "change_language", "ru");
        kk = look_at(win, "kk");
        // Read again after the change, because relabelling must not switch the button back on.
        after = button(win, "btn_open_new", "kk")->IsEnabled();
        press(win, "btn_close", "kk");
    });
    show_done(result, services());
    EXPECT_FALSE(before);
    EXPECT_FALSE(after);
    EXPECT_TRUE(dialogs.opened_paths.empty());
    for (const auto& [seen, lang] : {std::pair{&ru, "ru"}, std::pair{&kk, "kk"}}) {
        ASSERT_GE(seen->labels.size(), 2u) << lang;
        EXPECT_EQ(seen->labels[0], t("done_title_nothing_new", lang));
        EXPECT_EQ(unwrapped(seen->labels[1]), unwrapped(t("done_hint_nothing_new", lang)));
    }
    // A literal text beside the lookups above: those use the same table as the window and would
    // agree with it even if the entry were wrong.
    EXPECT_EQ(ru.labels[0], "Новых накладных нет");
}

TEST_F(ResultWindow, ChangingTheLanguageSavesItRewritesTheMenuAndRelabelsAtTheSameSize) {
    chosen = "kk";
    menu_fails = true;
    Seen before;
    Seen after;
    wxTopLevelWindow* shown = nullptr;
    when_shown([&](wxTopLevelWindow* win) {
        shown = win;
        before = look_at(win, "ru");
        press(win, "change_language", "ru");
        after = look_at(win, "kk");
        press(win, "btn_close", "kk");
    });
    show_done(result, services());

    EXPECT_EQ(read_language(data_dir()), "kk");
    EXPECT_EQ(chooser_parents, std::vector<wxWindow*>{shown});
    EXPECT_EQ(menu_writes, 1);
    EXPECT_EQ(menu_language, "kk");
    const std::string log = testutil::read_file(log_path());
    EXPECT_NE(log.find("Title: Не удалось обновить язык меню правой кнопки"), std::string::npos) << log;
    EXPECT_NE(log.find("registry refused"), std::string::npos);

    EXPECT_EQ(after.buttons, expected_buttons("kk"));
    ASSERT_EQ(after.labels.size(), 4u);
    EXPECT_EQ(unwrapped(after.labels[0]), t("done_title", "kk"));
    EXPECT_TRUE(wrapped_from(after.labels[2], build_details(result, "kk"))) << after.labels[2];
    EXPECT_EQ(after.size, before.size);
    expect_centred(after);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "info");
    EXPECT_EQ(dialogs.boxes[0].text, "Тіл сақталды.");
}

TEST_F(ResultWindow, ALanguageWindowClosedWithoutAChoiceChangesNothing) {
    chosen.reset();
    Seen before;
    Seen after;
    when_shown([&](wxTopLevelWindow* win) {
        before = look_at(win, "ru");
        press(win, "change_language", "ru");
        after = look_at(win, "ru");
        press(win, "btn_close", "ru");
    });
    show_done(result, services());
    EXPECT_EQ(chooser_parents.size(), 1u);
    EXPECT_EQ(read_language(data_dir()), "ru");
    EXPECT_EQ(menu_writes, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(after.labels, before.labels);
    EXPECT_EQ(after.buttons, before.buttons);
    // Closing the chooser is an ordinary answer and leaves nothing in the log.
    EXPECT_FALSE(fs::exists(log_path()));
}

// A language that cannot be saved does not come into force: the window keeps its language and says
// so in it, the language that every later window shows too.
TEST_F(ResultWindow, ALanguageThatCannotBeSavedLeavesTheWindowAndItsWordsInTheSavedLanguage) {
    // Kazakh is the saved language here and Russian the one that fails, so words in Russian would
    // show that the window had gone over to the new language too early.
    use_language("kk");
    chosen = "ru";
    // Puts a file below settings.tmp, which makes that name a folder with something in it, so no
    // settings file can be written there and the save fails.
    testutil::write_file(data_dir() / "data" / "settings.tmp" / "blocker", "x");
    Seen before;
    Seen after;
    when_shown([&](wxTopLevelWindow* win) {
        before = look_at(win, "kk");
        press(win, "change_language", "kk");
        after = look_at(win, "kk");
        press(win, "btn_close", "kk");
    });
    show_done(result, services());
    EXPECT_EQ(read_language(data_dir()), "kk");
    EXPECT_EQ(menu_writes, 0);
    EXPECT_EQ(after.labels, before.labels);
    EXPECT_EQ(after.buttons, expected_buttons("kk"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "error");
    // The message names the settings file itself and not the temporary name that stood in the way.
    EXPECT_EQ(dialogs.boxes[0].text,
              t("language_not_saved", "kk", {{"path", data_dir() / "data" / "settings.json"}}));
    const std::string log = testutil::read_file(log_path());
    EXPECT_NE(log.find(std::string("Title: ") + std::string(RESULT_ACTION_FAILED_TITLE)), std::string::npos)
        << log;
}

TEST_F(ResultWindow, TidyUpWorksOnTheFolderOfTheFileWithAllInTheLanguageAtTheClick) {
    const fs::path old_sheet = out / "march_Brenvik_MERGED_4up.pdf";
    const fs::path deeper = out / "sub" / "april_Brenvik_MERGED_4up.pdf";
    for (const fs::path& p : {old_sheet, deeper}) {
        testutil::write_file(p, "%PDF-1.4");
        // Five days back, so that age does not spare either file and the folder alone decides
        // between them.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(24 * 5));
    }
    dialogs.answers = {true};
    when_shown([&](wxTopLevelWindow* win) {
        // Saved elsewhere (another run of the program) after the window was built.
        use_language("kk");
        // The button is still found by its Russian text, as the open window was not relabelled,
        // while the question checked below comes in Kazakh: the language is read at the click.
        press(win, "clean_old_sheets", "ru");
        press(win, "btn_close", "ru");
    });
    show_done(result, services());
    ASSERT_GE(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "question");
    EXPECT_NE(dialogs.boxes[0].text.find("march_Brenvik_MERGED_4up.pdf"), std::string::npos);
    EXPECT_EQ(dialogs.boxes[0].text,
              t("old_sheets_confirm", "kk", {{"names", "march_Brenvik_MERGED_4up.pdf"}}));
    EXPECT_FALSE(fs::exists(old_sheet));
    // As old as the other and named alike, but one folder down, where the tidy-up must not reach.
    EXPECT_TRUE(fs::exists(deeper));
}

TEST_F(ResultWindow, HelpOpensTheInstructionOrElseTheSupportChat) {
    when_shown([&](wxTopLevelWindow* win) {
        press(win, "open_help", "ru");
        press(win, "btn_close", "ru");
    });
    show_done(result, services());
    // The program folder of the test has no instruction.
    EXPECT_EQ(dialogs.opened_urls, std::vector<std::string>{telegram_url()});
}

// The instruction opens on the part of the window's language, also after the language was changed there.
TEST_F(ResultWindow, HelpOpensTheInstructionPageOfTheLanguageShown) {
    const fs::path help = program.path() / "help";
    for (const char* page : {"Instruction.html", "Instruction-kk.html"})
        testutil::write_file(help / page, "<html></html>");
    chosen = "kk";
    when_shown([&](wxTopLevelWindow* win) {
        press(win, "open_help", "ru");
        press(win, "change_language", "ru");
        press(win, "open_help", "kk");
        press(win, "btn_close", "kk");
    });
    show_done(result, services());
    EXPECT_EQ(dialogs.opened_urls,
              (std::vector<std::string>{platform::file_url(help / "Instruction.html"),
                                        platform::file_url(help / "Instruction-kk.html")}));
}

// The real language window: a child of the result window, which keeps working while it is open.
TEST_F(ResultWindow, TheResultWindowStaysUsableWhileTheLanguageWindowIsOpen) {
    // A copy of the services with the chooser alone replaced, so opened folders, boxes and menu
    // writes are still recorded.
    ResultServices real = services();
    real.choose_language = [](wxWindow* parent) { return choose_language_window(parent); };
    wxWindow* language_parent = nullptr;
    std::string box_language;
    when_shown([&](wxTopLevelWindow* result_win) {
        // Queued before the press below, because that press does not return until the language
        // window has closed. The result window is passed along since it is already up and the
        // script is meant for the other one.
        when_shown(
            [&, result_win](wxTopLevelWindow* language_win) {
                language_parent = language_win->GetParent();
                // The result window must react at once, and its button still carries the Russian
                // text because no choice has been made.
                press(result_win, "btn_open_folder", "ru");
                for (auto* b : children_of<wxButton>(language_win)) {
                    if (utf8(b->GetLabel()) == "Қазақша") testutil::click(b);
                }
            },
            result_win);
        press(result_win, "change_language", "ru");
        // The press above has returned with the choice applied, so the close button now has its
        // Kazakh text.
        press(result_win, "btn_close", "kk");
    });
    show_done(result, real);
    EXPECT_NE(language_parent, nullptr);
    EXPECT_EQ(dialogs.opened_paths, std::vector<fs::path>{out});
    EXPECT_EQ(read_language(data_dir()), "kk");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Тіл сақталды.");
}

// Every button inside the window's client area.
void expect_buttons_inside(const Seen& seen) {
    // seen.size is the client size, so the rectangle starts at the origin; a button passes when it
    // lies wholly inside.
    const wxRect client(wxPoint(0, 0), seen.size);
    for (const auto& [key, place] : seen.places)
        EXPECT_TRUE(client.Contains(place))
            << key << " " << place.x << "," << place.y << " " << place.width << "x" << place.height;
}

TEST_F(ResultWindow, NothingMovesOrGrowsThroughManyLanguageChanges) {
    // Long paths, each with a blank near its end, whose details lines are longer in Kazakh.
    const fs::path orders = out / "Документы" / "Заказы 16.12";
    result.out_pdf_all = orders / "накладные 16.12_Brenvik_MERGED_4up.pdf";
    result.out_pdf_new = orders / "накладные 16.12_Brenvik_NEW_MERGED_4up.pdf";
    std::vector<Seen> seen;
    const std::vector<std::string> order = {"ru", "kk", "ru", "kk", "ru"};
    when_shown([&](wxTopLevelWindow* win) {
        seen.push_back(look_at(win, "ru"));
        for (std::size_t i = 1; i < order.size(); ++i) {
            // The chooser will give language i, while the button still has its text in language i
            // - 1: in the first round "kk" is chosen by pressing the Russian button, and the
            // snapshot is then read in Kazakh.
            chosen = order[i];
            press(win, "change_language", order[i - 1]);
            seen.push_back(look_at(win, order[i]));
        }
        press(win, "btn_close", "ru");
    });
    show_done(result, services());
    ASSERT_EQ(seen.size(), order.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + order[i]);
        // Compared with the first snapshot and not the one before, so four changes that each add a
        // pixel would show up as a drift, as would a return to Russian at another size.
        EXPECT_EQ(seen[i].size, seen[0].size);
        EXPECT_EQ(seen[i].position, seen[0].position);
        ASSERT_EQ(seen[i].places.size(), 8u);
        for (const auto& [key, place] : seen[0].places) EXPECT_EQ(seen[i].places.at(key), place) << key;
        expect_buttons_inside(seen[i]);
        // Compared with an empty list instead of asking empty(), so that a failure prints which
        // labels lack room and by how much.
        EXPECT_EQ(seen[i].squeezed, std::vector<std::string>{});
    }
}

TEST_F(ResultWindow, PathsKeepTheirAmpersandsAndLongOnesBreakAtTheDetailsWidth) {
    const fs::path named = out / "ИП Иванов & Ко";
    const fs::path deep = out / std::string(180, 'x') / "Tom&Jerry";
    for (const fs::path& folder : {named, deep}) {
        SCOPED_TRACE(folder.string());
        result.out_pdf_all = folder / "Tom&Jerry_Brenvik_MERGED_4up.pdf";
        result.out_pdf_new = folder / "Tom&Jerry_Brenvik_NEW_MERGED_4up.pdf";
        Seen seen;
        wxRect details;
        wxSize text;
        int kazakh_width = 0;
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win, "ru");
            wxStaticText* label = children_of<wxStaticText>(win)[2];
            details = wxRect(win->ScreenToClient(label->GetScreenPosition()), label->GetSize());
            wxClientDC dc(label);
            dc.SetFont(label->GetFont());
            text = dc.GetMultiLineTextExtent(label->GetLabelText());
            // The label keeps the room of the language whose lines come out wider, for a change of
            // language: the Kazakh details, wrapped in that room, may be what fills it.
            const wxString kazakh =
                wrap_text(label, wxString::FromUTF8(build_details(result, "kk")), label->GetSize().x);
            kazakh_width = dc.GetMultiLineTextExtent(kazakh).x;
            press(win, "btn_close", "ru");
        });
        show_done(result, services());
        ASSERT_EQ(seen.labels.size(), 4u);
        // Lines break at a blank (which goes) or inside a path too long for a line (nothing goes).
        const auto letters = [](std::string text) {
            std::erase(text, '\n');
            std::erase(text, ' ');
            return text;
        };
        EXPECT_EQ(letters(seen.labels[2]), letters(build_details(result, "ru")));
        if (folder == named) {
            EXPECT_NE(seen.labels[2].find("ИП Иванов & Ко/Tom&Jerry_Brenvik"), std::string::npos)
                << seen.labels[2];
        }
        // The lines are no wider than the wrap width. The label may add a margin of its own around them
        // (GTK adds a pixel, so that it never wraps the text once more by itself).
        EXPECT_LE(text.x, 760);
        const int label_margin = details.width - std::max(text.x, kazakh_width);
        EXPECT_LE(label_margin, 2);
        // Padding on both sides: the window is no wider than the details and their padding.
        EXPECT_LE(seen.size.x, 760 + label_margin + 2 * 28);
        // Also on a screen too narrow for that (800 pixels), the window keeps its padding and the details
        // get all the room their lines take: squeezed, they would break once more and lose lines.
        EXPECT_LE(details.GetRight() + 1 + 28, seen.size.x);
        EXPECT_GE(details.width, text.x);
        EXPECT_GE(details.height, text.y);
        expect_buttons_inside(seen);
    }
}

// The language button pressed a second time while the language window is open. A second window would run
// its event loop inside the first one's: the first could then only come back after it, and a choice made
// in it first would come into force last. The seam counts the windows open at once and opens no second.
class ResultWindowPressedTwice : public ResultWindow {
protected:
    // Wraps the real language window in a counter. The callback changes the fixture's fields, so
    // the fixture must outlive the returned services.
    ResultServices counting_services() {
        ResultServices real = services();
        real.choose_language = [this](wxWindow* parent) {
            // Counts the window before it opens, so a call made while another is open raises the
            // maximum to 2 even though it gets no window and returns no choice.
            most_open = std::max(most_open, ++open_now);
            std::optional<std::string> choice;
            if (open_now == 1) choice = choose_language_window(parent);
            // Reached when the language window has closed, so the count falls back to zero for a
            // later opening.
            --open_now;
            return choice;
        };
        return real;
    }

    // Presses the language button, and again once the language window is up; then runs `then` on it.
    void press_twice_then(
        std::function<void(wxTopLevelWindow* result_win, wxTopLevelWindow* language)> then) {
        // `then` is copied into both scripts, because this function returns before show_done runs
        // them.
        when_shown([then](wxTopLevelWindow* result_win) {
            when_shown(
                [result_win, then](wxTopLevelWindow* language) {
                    press(result_win, "change_language", "ru");
                    then(result_win, language);
                },
                result_win);
            // Opens the language window and returns after it has closed. Nothing here closes the
            // result window, so `then` has to see to that, or show_done would not come back.
            press(result_win, "change_language", "ru");
        });
    }

    int open_now = 0;
    int most_open = 0;
};

TEST_F(ResultWindowPressedTwice, TheOpenLanguageWindowTakesTheChoiceAndTheWindowClosesCleanly) {
    const ResultServices real = counting_services();
    bool language_still_shown = false;
    press_twice_then([&](wxTopLevelWindow* result_win, wxTopLevelWindow* language) {
        // The second press must leave the open window alone: still on screen, and not in the list
        // where wxWidgets keeps windows waiting to be deleted.
        language_still_shown = language->IsShown() && !wxPendingDelete.Member(language);
        for (auto* b : children_of<wxButton>(language)) {
            if (utf8(b->GetLabel()) == "Қазақша") testutil::click(b);
        }
        // The close waits for the box that confirms the choice, since the choice takes effect
        // after this script has returned; closing at once would end the run before that.
        // result_win is copied because the script's parameters are gone by then.
        testutil::once([&] { return dialogs.boxes.size() == 1; }, [result_win] { result_win->Close(); });
    });
    show_done(result, real);
    EXPECT_EQ(most_open, 1);
    EXPECT_TRUE(language_still_shown);
    EXPECT_EQ(read_language(data_dir()), "kk");
    EXPECT_EQ(menu_writes, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, t("language_saved", "kk"));
    // No window is left on the screen, neither the result window nor a language window.
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

TEST_F(ResultWindowPressedTwice, ClosingTheResultWindowThenEndsWithoutAChoice) {
    const ResultServices real = counting_services();
    // Closes the parent from inside the language window's event loop; both loops must end, with
    // the choice left empty.
    press_twice_then([](wxTopLevelWindow* result_win, wxTopLevelWindow*) { result_win->Close(); });
    show_done(result, real);
    EXPECT_EQ(most_open, 1);
    EXPECT_EQ(read_language(data_dir()), "ru");
    EXPECT_EQ(menu_writes, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

TEST_F(ResultWindow, ClosingTheResultWindowWhileTheLanguageWindowIsOpenCountsAsNoChoice) {
    ResultServices real = services();
    real.choose_language = [](wxWindow* parent) { return choose_language_window(parent); };
    when_shown([&](wxTopLevelWindow* result_win) {
        // The same close after a single press and without the counter. Once the press below
        // returns, the outer script must not touch the window again, as it has been closed.
        when_shown([result_win](wxTopLevelWindow*) { result_win->Close(); }, result_win);
        press(result_win, "change_language", "ru");
    });
    show_done(result, real);
    EXPECT_EQ(read_language(data_dir()), "ru");
    EXPECT_EQ(menu_writes, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(testutil::newest_shown_window(), nullptr);
}

}  // namespace
}  // namespace brenvik

// Takes the place of the stock gtest main, so the tests start through run_gui_tests, which also
// gets the command line.
int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
