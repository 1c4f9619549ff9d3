/*
 * Checks what the error window shows, where it places it and how it reacts to keys and clicks.
 * Most tests build the failure's words, register a callback for the moment the window appears, and
 * open the window with a call that returns once it is closed. The callback copies texts, sizes and
 * overlaps into a plain record, which is examined after that. The fixture points the program at a
 * temporary folder and a test chat address, and a fake desktop records what would have been
 * opened.
 */
#include "ui/error_window.h"

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "platform/app_path.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "ui/gui_test_support.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::children_of;
using testutil::click;
using testutil::utf8;
using testutil::when_shown;

// SetUp hands this to the program through BRENVIK_BOT_URL, and the tests expect it back as the
// address of the window's link.
constexpr const char* CHAT = "https://t.me/example_chat";

// A box of text as the window shows it.
struct BoxSeen {
    std::string value;
    int height = 0;
    int line_height = 0;
    bool scrolls = false;
};

// The box scrolls when the whole range is larger than the part in view: a range of 40 with 8 in
// view scrolls, 8 with 8 does not.
BoxSeen look_at(wxTextCtrl* box) {
    return {utf8(box->GetValue()), box->GetSize().y, box->GetCharHeight(),
            box->GetScrollRange(wxVERTICAL) > box->GetScrollThumb(wxVERTICAL)};
}

// Where a label's text is broken into lines no character goes but the space it breaks at.
std::string unwrapped(std::string text) {
    // Spaces go as well as line breaks, so it does not matter where a line was broken: "a b\nc"
    // and "a\nb c" both become "abc".
    std::erase(text, '\n');
    std::erase(text, ' ');
    return text;
}

// Holds copies only, so it can be read after the window is gone.
struct Seen {
    wxSize client;
    wxSize outer;
    wxFont title_font;
    wxColour title_colour;
    std::vector<std::string> labels;  // the title first
    BoxSeen failure;
    BoxSeen path;
    std::vector<std::string> buttons;
    std::string link;
    // Every control that is not whole inside the window or that overlaps another, with its text.
    std::vector<std::string> cut;
    std::vector<std::string> overlapping;
    // Labels shorter than their lines of text.
    std::vector<std::string> squeezed;
};

// A text box keeps its contents as its value and not as its label, so it is asked differently from
// other controls.
std::string name_of(wxWindow* control) {
    if (auto* box = dynamic_cast<wxTextCtrl*>(control)) return utf8(box->GetValue());
    return utf8(control->GetLabel());
}

// Reads the window through the order of its child controls: the first label is the title, the
// first box the failure and the second the log path. Changing that order in the window means
// changing it here.
Seen look_at(wxTopLevelWindow* win) {
    Seen seen;
    seen.client = win->GetClientSize();
    seen.outer = win->GetSize();
    const auto labels = children_of<wxStaticText>(win);
    for (auto* label : labels) {
        // GetLabelText gives the text without the markers for keyboard shortcuts, which is what a
        // user reads.
        seen.labels.push_back(utf8(label->GetLabelText()));
        // Three lines at a character height of 17 need a label at least 51 pixels high.
        const auto lines = static_cast<int>(wxSplit(label->GetLabelText(), '\n', '\0').size());
        if (label->GetSize().y < lines * label->GetCharHeight()) seen.squeezed.push_back(seen.labels.back());
    }
    if (!labels.empty()) {
        seen.title_font = labels[0]->GetFont();
        seen.title_colour = labels[0]->GetForegroundColour();
    }
    const auto boxes = children_of<wxTextCtrl>(win);
    // With any other number of boxes both records stay empty, and the tests that compare their
    // values fail instead of reading a box that is not there.
    if (boxes.size() == 2) {
        seen.failure = look_at(boxes[0]);
        seen.path = look_at(boxes[1]);
    }
    for (auto* button : children_of<wxButton>(win)) seen.buttons.push_back(utf8(button->GetLabel()));
    for (auto* link : children_of<wxHyperlinkCtrl>(win)) seen.link = utf8(link->GetURL());
    const wxRect inside(wxPoint(0, 0), seen.client);
    const wxWindowList& controls = win->GetChildren();
    for (auto a = controls.begin(); a != controls.end(); ++a) {
        // A control that sticks out on any side is reported, not just one that lies wholly
        // outside.
        if (!inside.Contains((*a)->GetRect())) seen.cut.push_back(name_of(*a));
        // The inner loop starts after the outer control, so a pair is compared once and no control
        // with itself; four controls make six pairs.
        for (auto b = std::next(a); b != controls.end(); ++b) {
            if ((*a)->GetRect().Intersects((*b)->GetRect()))
                seen.overlapping.push_back(name_of(*a) + " | " + name_of(*b));
        }
    }
    return seen;
}

// Both the application folder and the chat address are settings of the whole process, so they are
// set before each test and taken back after it. TearDown runs while `dir` still exists, so the
// program never points at a deleted folder.
class ErrorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_app_dir_for_testing(dir.path());
        setenv("BRENVIK_BOT_URL", CHAT, 1);
    }
    void TearDown() override {
        unsetenv("BRENVIK_BOT_URL");
        platform::set_app_dir_for_testing({});
    }

    // Shows the window, looks at it and closes it by its close box.
    Seen show(const FailureWords& words, const std::string& title = "Ошибка при создании PDF.") {
        return show(words, title, log);
    }
    Seen show(const FailureWords& words, const std::string& title, const fs::path& log_shown) {
        Seen seen;
        // Registered first, because show_error_window does not return while the window is open. By
        // the time it does, `seen` is filled.
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win);
            win->Close();
        });
        show_error_window(title, words, log_shown, desktop);
        return seen;
    }

    testutil::TempHome home;
    testutil::TempDir dir;
    // Built from `dir`, so it must stay declared after it: members are initialised in the order of
    // declaration.
    fs::path log = dir / "logs" / "error.log";
    testutil::FakeDialogs desktop;
};

std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(stem + std::to_string(i) + ".pdf");
    return names;
}

// failure_words takes an exception pointer. Wrapping the failure directly gives it one without a
// throw and a catch.
FailureWords words_for(FailureKind kind, const std::vector<std::string>& files, const std::string& lang) {
    return failure_words(std::make_exception_ptr(JobFailure(kind, files, "original")), lang);
}

// Whatever the failure and the language, the seller sees all of what happened (scrolling through a long
// account), the advice whole, where the log lies, where to send it and the buttons, none over another.
TEST_F(ErrorWindow, EverythingTheSellerNeedsIsInsideTheWindow) {
    const std::string cyrillic_path =
        "C:\\Users\\Продавец\\Документы\\Накладные Kaspi за март и апрель\\"
        "Магазин на Абая 150 — второй склад\\Выгрузка от 31.03.2025 (повторная)\\"
        "Архив накладных для объединения\\orders.zip";
    // Forty lines are far more than the height limit checked below allows, so this is the one case
    // that has to scroll.
    std::string long_account;
    for (int i = 1; i <= 40; ++i) long_account += "Строка сообщения номер " + std::to_string(i) + "\n";
    struct Case {
        std::string title;
        std::string lang;
        FailureWords words;
        bool scrolls;
        fs::path log;
    };
    // A log path of two or three lines.
    const fs::path long_log =
        dir / "Программа для объединения накладных Kaspi" / "Журналы ошибок программы" / "error.log";
    const std::vector<Case> cases = {
        {"short message", "ru", words_for(FailureKind::archive_damaged, {"orders.zip"}, "ru"), false, log},
        {"long Cyrillic paths", "ru", words_for(FailureKind::archive_unreadable, {cyrillic_path}, "ru"),
         false, long_log},
        {"eight damaged waybills", "ru",
         words_for(FailureKind::waybill_damaged, numbered("накладная ", 8), "ru"), false, log},
        {"Kazakh", "kk", words_for(FailureKind::waybill_damaged, numbered("жүкқұжат ", 8), "kk"), false,
         long_log},
        {"long account without advice", "ru", {long_account, ""}, true, log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The window is not told its language; it is stored where the program looks for it, and
        // must be the one the words were made in.
        write_language(data_dir(), c.lang);
        const Seen seen = show(c.words, "Ошибка при создании PDF.", c.log);

        EXPECT_GE(seen.client.x, 560);
        EXPECT_GE(seen.client.y, 260);
        EXPECT_EQ(seen.cut, std::vector<std::string>{});
        EXPECT_EQ(seen.overlapping, std::vector<std::string>{});
        EXPECT_EQ(seen.squeezed, std::vector<std::string>{});
        EXPECT_EQ(seen.failure.value, c.words.what);
        EXPECT_EQ(seen.failure.scrolls, c.scrolls);
        // Two line heights above the eight lines leave room for the box's borders and margins.
        EXPECT_LE(seen.failure.height, 10 * seen.failure.line_height) << "about eight lines at the most";
        EXPECT_EQ(seen.path.value, c.log.string());
        EXPECT_FALSE(seen.path.scrolls);
        // Looks through all labels instead of at a fixed place, because the labels move up by one
        // when there is no advice.
        const auto shown = [&](const std::string& text) {
            return std::any_of(seen.labels.begin(), seen.labels.end(),
                               [&](const std::string& label) { return unwrapped(label) == unwrapped(text); });
        };
        if (!c.words.advice.empty()) {
            EXPECT_TRUE(shown(c.words.advice)) << c.words.advice;
        }
        EXPECT_TRUE(shown(t("error_log_saved", c.lang)));
        EXPECT_EQ(seen.link, CHAT);
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{t("error_open_log_folder", c.lang), "OK"}));
    }
}

TEST_F(ErrorWindow, EightDamagedWaybillsShowFiveNamesAndHowManyMore) {
    write_language(data_dir(), "ru");
    const Seen seen = show(words_for(FailureKind::waybill_damaged, numbered("накладная ", 8), "ru"));
    // Eight files were given and five are named, so the last line counts the remaining three.
    EXPECT_EQ(seen.failure.value,
              "Эти накладные повреждены и не читаются:\nнакладная 1.pdf\nнакладная 2.pdf\nнакладная 3.pdf\n"
              "накладная 4.pdf\nнакладная 5.pdf\nи ещё 3");
    EXPECT_FALSE(seen.failure.scrolls);
    ASSERT_GE(seen.labels.size(), 2u);
    EXPECT_EQ(unwrapped(seen.labels[1]),
              unwrapped("Скачайте их из Kaspi ещё раз или уберите из архива и запустите объединение снова."));
}

TEST_F(ErrorWindow, TitleTextsAndCharactersAreShownAsWritten) {
    write_language(data_dir(), "ru");
    // The long run of one letter offers no space to break at, and the ampersands would vanish if
    // they were taken for shortcut markers.
    const std::string path = "C:\\Users\\Seller\\" + std::string(150, 'x') + "\\Tom & Jerry.zip";
    const Seen seen = show({"Нет файла " + path, "Проверьте & повторите."}, "Ошибка & сбой");
    ASSERT_GE(seen.labels.size(), 2u);
    EXPECT_EQ(seen.labels[0], "Ошибка & сбой");
    EXPECT_EQ(seen.title_font.GetPointSize(), 11);
    EXPECT_EQ(seen.title_font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(seen.title_colour, wxColour(0x99, 0x1b, 0x1b));
    EXPECT_EQ(seen.failure.value, "Нет файла " + path);
    EXPECT_EQ(unwrapped(seen.labels[1]), unwrapped("Проверьте & повторите."));
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
}

// The advice's last line reaches the screen, in the window's own pixels: its end is not cut off. (A test that
// reads the screen runs alone, so the key presses and clicks of the tests below reach this window too.)
TEST_F(ErrorWindow, TheLastLineOfTheAdviceIsPainted) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        write_language(data_dir(), lang);
        const FailureWords words = words_for(FailureKind::waybill_damaged, numbered("w", 8), lang);
        int last_line_ink = 0;
        when_shown([&](wxTopLevelWindow* win) {
            const wxImage shot = testutil::screen_image(win);
            // The label after the title is the advice, which these words are sure to have.
            auto* advice = children_of<wxStaticText>(win).at(1);
            const wxRect place = advice->GetRect();
            // Looks at the rows of the last line only. For a label whose last row is 259, with
            // characters 17 high, they begin at 242. Pixels darker than 110 count as letters, and
            // a few stray ones are not enough to pass.
            last_line_ink =
                testutil::count_pixels(shot, place.GetBottom() - advice->GetCharHeight(),
                                       place.GetBottom() + 1, [](int grey) { return grey < 110; });
            win->Close();
        });
        show_error_window("Ошибка при создании PDF.", words, log, desktop);
        EXPECT_GT(last_line_ink, 20);
    }
}

// On a screen too small for the window, the failure's box gives way first, down to two lines; the
// advice, the log's place and the buttons stay whole and the window stays on the screen.
TEST_F(ErrorWindow, OnAScreenTooSmallTheFailuresBoxGivesWay) {
    write_language(data_dir(), "ru");
    std::string long_account;
    for (int i = 1; i <= 40; ++i) long_account += "Строка сообщения номер " + std::to_string(i) + "\n";
    // A first window with short advice supplies the two measures needed below: its full height and
    // the height of a line.
    const Seen full = show({long_account, "Совет."});
    // Advice long enough to need three lines more than the screen has.
    const int screen = testutil::screen_size().y;
    // The free rows below the first window plus three lines. On a screen of 768 with a window of
    // 500 and lines of 18 that is 268 + 54 = 322; the loop then adds 17 + 1 = 18 lines, or 324
    // pixels, just enough to overfill the screen.
    const int over = screen - full.outer.y + 3 * full.failure.line_height;
    std::string advice = "Совет.";
    for (int i = 0; i < over / full.failure.line_height + 1; ++i) advice += "\nЕщё одна строка совета.";
    const Seen seen = show({long_account, advice});

    EXPECT_LE(seen.outer.y, screen);
    EXPECT_LT(seen.failure.height, full.failure.height);
    // The box must have shrunk, but not below two readable lines.
    EXPECT_GE(seen.failure.height, 2 * seen.failure.line_height);
    EXPECT_TRUE(seen.failure.scrolls);
    EXPECT_EQ(seen.cut, std::vector<std::string>{});
    EXPECT_EQ(seen.overlapping, std::vector<std::string>{});
    EXPECT_EQ(seen.squeezed, std::vector<std::string>{});
}

TEST_F(ErrorWindow, TheLogAndTheChatInTheUsersLanguage) {
    struct Case {
        std::string lang;
        std::string saved;
        std::string send;
        std::string folder_button;
    };
    const std::vector<Case> cases = {
        {"ru", "Файл ошибки сохранён:", "Пришлите файл error.log в Telegram:", "Открыть папку с логом"},
        {"kk", "Қате файлы сақталды:", "error.log файлын Telegram-ға жіберіңіз:", "Журнал қалтасын ашу"},
    };
    for (const Case& c : cases) {
        write_language(data_dir(), c.lang);
        const Seen seen = show({"Сбой", ""});
        // Empty advice gets no label, which leaves the title, the line about the saved file and
        // the line about where to send it.
        ASSERT_EQ(seen.labels.size(), 3u);
        EXPECT_EQ(unwrapped(seen.labels[1]), unwrapped(c.saved));
        EXPECT_EQ(unwrapped(seen.labels[2]), unwrapped(c.send));
        EXPECT_EQ(seen.path.value, log.string());
        EXPECT_EQ(seen.link, CHAT);
        EXPECT_EQ(seen.buttons.front(), c.folder_button);
    }
}

// Runs `step` once `done` holds or a few seconds have passed, whichever comes first.
void once_or_after_a_while(const std::function<bool()>& done, const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Both values are captured by copy, since the condition is still being asked after this
    // function has returned. The step also runs when time is up, so a step that cares about the
    // difference must check the condition again.
    testutil::once([done, end] { return done() || std::chrono::steady_clock::now() > end; }, step);
}

// Acts on the shown window as the seller does; a window the action leaves open is closed after a while,
// and the answer says whether the action closed it.
bool closed_by(const std::function<void(wxTopLevelWindow*)>& act, testutil::FakeDialogs& desktop,
               const fs::path& log) {
    // Shared between this function and the delayed step, so the flag exists for as long as either
    // of them needs it.
    const auto left_open = std::make_shared<bool>(false);
    when_shown([&act, left_open](wxTopLevelWindow* win) {
        act(win);
        // The weak reference turns null when the window is deleted, so the repeated check never
        // touches a dead window.
        const wxWeakRef<wxTopLevelWindow> shown(win);
        // A destroyed window first waits in wxPendingDelete; it counts as closed already then.
        const auto closed = [shown] { return !shown || wxPendingDelete.Member(shown.get()); };
        once_or_after_a_while(closed, [closed, shown, left_open] {
            // The step runs in both cases, and only a window still open here has outlasted the
            // action.
            if (closed()) return;
            *left_open = true;
            // Ends the window in the test's place, so that show_error_window can return.
            shown->Destroy();
        });
    });
    show_error_window("Ошибка при создании PDF.", {"Сбой", "Совет."}, log, desktop);
    return !*left_open;
}

TEST_F(ErrorWindow, EnterAndEscapeCloseTheWindowTheFolderButtonKeepsItOpen) {
    write_language(data_dir(), "ru");
    const auto press = [](int key) {
        return [key](wxTopLevelWindow* win) {
            wxUIActionSimulator keyboard;
            // The pointer goes over the window first, so that the key reaches it also where the
            // keyboard follows the pointer.
            keyboard.MouseMove(win->ClientToScreen(wxPoint(4, 4)));
            keyboard.Char(key);
        };
    };
    EXPECT_TRUE(closed_by(press(WXK_RETURN), desktop, log)) << "OK is the default button";
    EXPECT_TRUE(closed_by(press(WXK_ESCAPE), desktop, log));
    const auto folder = [](wxTopLevelWindow* win) {
        for (auto* button : children_of<wxButton>(win)) {
            // Clicks whatever is not OK, so the test does not depend on the wording of the folder
            // button.
            if (utf8(button->GetLabel()) != "OK") click(button);
        }
    };
    // This call waits out the full three seconds, since the window is expected to stay open.
    EXPECT_FALSE(closed_by(folder, desktop, log));
    // The folder is opened and not the log file in it. One entry also shows that the two key
    // presses before opened nothing.
    EXPECT_EQ(desktop.opened_paths, std::vector<fs::path>{dir / "logs"});
}

TEST_F(ErrorWindow, TheChatLinkOpensTheChat) {
    write_language(data_dir(), "kk");
    when_shown([&](wxTopLevelWindow* win) {
        auto* link = children_of<wxHyperlinkCtrl>(win).at(0);
        wxUIActionSimulator mouse;
        // Aims near the left end at half height, where the link's text begins; the control may be
        // wider than its text.
        mouse.MouseMove(link->GetScreenRect().GetLeftTop() + wxPoint(8, link->GetSize().y / 2));
        mouse.MouseClick();
        // The window is closed whether or not the chat was opened, so a link that does nothing
        // fails the check below instead of leaving the test waiting.
        once_or_after_a_while([&] { return !desktop.opened_urls.empty(); }, [win] { win->Close(); });
    });
    show_error_window("Ошибка при создании PDF.", {"Сбой", ""}, log, desktop);
    EXPECT_EQ(desktop.opened_urls, std::vector<std::string>{CHAT});
}

TEST_F(ErrorWindow, ShowsTheLogPathAlsoWhenTheLogCannotBeWritten) {
    struct Case {
        bool logs_blocked;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        // Clears what the round before left under this name, be it a folder or a file.
        fs::remove_all(dir / "logs");
        // A plain file in the folder's place keeps the log folder from being created, which works
        // even for a user whom file permissions do not stop.
        if (c.logs_blocked) testutil::write_file(dir / "logs", "not a folder");
        Seen seen;
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win);
            win->Close();
        });
        // A real throw is needed here: std::current_exception yields the exception only while it
        // is being handled.
        try {
            throw std::runtime_error("В архиве не найдено PDF-файлов");
        } catch (...) {
            show_error_dialog("Ошибка при создании PDF.", {"В архиве не найдено PDF-файлов", ""},
                              std::current_exception(), "ZIP: a.zip\nNUP: 4");
        }
        EXPECT_EQ(seen.path.value, (dir / "logs" / "error.log").string());
        if (!c.logs_blocked) {
            const std::string entry = testutil::read_file(dir / "logs" / "error.log");
            // The log uses Windows line ends throughout this entry: the single line break passed
            // between the ZIP and NUP lines is expected back as a pair.
            EXPECT_NE(entry.find("Title: Ошибка при создании PDF.\r\nExtra:\r\nZIP: a.zip\r\nNUP: 4\r\n"
                                 "Exception:\r\nВ архиве не найдено PDF-файлов\r\nTraceback:\r\n"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
