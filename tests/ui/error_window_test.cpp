#include "ui/error_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "platform/app_path.h"
#include "support/temp_dir.h"
#include "ui/gui_test_support.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::children_of;
using testutil::click;
using testutil::utf8;
using testutil::when_shown;

// Records what the window asks of the desktop; opening always fails, as for a folder that is gone.
class FakeDesktop : public Dialogs {
public:
    void show_info(std::string_view) override {}
    void show_error(std::string_view) override {}
    bool ask_yes_no(std::string_view) override { return false; }
    std::optional<fs::path> choose_file(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    bool open_path(const fs::path& path) override {
        opened.push_back(path);
        return false;
    }
    bool open_url(std::string_view) override { return false; }
    std::vector<fs::path> opened;
};

struct Seen {
    wxSize size;
    wxPoint position;
    std::vector<std::string> labels;
    std::vector<std::string> buttons;
    wxFont title_font;
    wxColour title_colour;
    int message_points = 0;
    int lowest_button_edge = 0;
    bool open_after_folder_click = false;
};

Seen look_at(wxTopLevelWindow* win) {
    Seen seen;
    seen.size = win->GetClientSize();
    seen.position = win->GetPosition();
    const auto labels = children_of<wxStaticText>(win);
    for (auto* label : labels) seen.labels.push_back(utf8(label->GetLabelText()));
    if (labels.size() == 2) {
        seen.title_font = labels[0]->GetFont();
        seen.title_colour = labels[0]->GetForegroundColour();
        seen.message_points = labels[1]->GetFont().GetPointSize();
    }
    for (auto* button : children_of<wxButton>(win)) {
        seen.buttons.push_back(utf8(button->GetLabel()));
        seen.lowest_button_edge = std::max(seen.lowest_button_edge, button->GetRect().GetBottom());
    }
    return seen;
}

std::string unwrapped(std::string text) {
    std::erase(text, '\n');
    return text;
}

class ErrorWindow : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_dir_for_testing(dir.path()); }
    void TearDown() override { platform::set_app_dir_for_testing({}); }
    testutil::TempHome home;
    testutil::TempDir dir;
    FakeDesktop desktop;
};

TEST_F(ErrorWindow, FixedSizeWithAnyMessageAndTheFolderButtonKeepsItOpen) {
    write_language(data_dir(), "ru");
    const fs::path log = dir / "logs" / "error.log";
    std::string long_message;
    for (int i = 0; i < 60; ++i)
        long_message += "Очень длинное сообщение об ошибке номер " + std::to_string(i) + "\n";
    for (const std::string& message : {std::string("Архив повреждён"), long_message}) {
        Seen seen;
        desktop.opened.clear();
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win);
            for (auto* button : children_of<wxButton>(win)) {
                if (utf8(button->GetLabel()) != "OK") click(button);
            }
            seen.open_after_folder_click = win->IsShown() && !wxPendingDelete.Member(win);
            for (auto* button : children_of<wxButton>(win)) {
                if (utf8(button->GetLabel()) == "OK") click(button);
            }
        });
        show_error_window("Ошибка при создании PDF.", message, log, desktop);

        EXPECT_EQ(seen.size, wxSize(560, 260));
        EXPECT_EQ(seen.position, wxPoint(120, 170));
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Открыть папку с логом", "OK"}));
        EXPECT_LE(seen.lowest_button_edge, 260) << "the buttons stay inside the window";
        ASSERT_EQ(seen.labels.size(), 2u);
        EXPECT_EQ(seen.labels[0], "Ошибка при создании PDF.");
        EXPECT_EQ(seen.title_font.GetPointSize(), 11);
        EXPECT_EQ(seen.title_font.GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(seen.title_colour, wxColour(0x99, 0x1b, 0x1b));
        EXPECT_EQ(seen.message_points, 9);
        EXPECT_EQ(desktop.opened, std::vector<fs::path>{dir / "logs"});
        EXPECT_TRUE(seen.open_after_folder_click);
    }
}

TEST_F(ErrorWindow, MessageNamesTheLogAndTheChatInTheUsersLanguage) {
    setenv("BRENVIK_BOT_URL", "https://t.me/example_chat", 1);
    struct Case {
        std::string lang;
        std::string expected;
        std::string folder_button;
    };
    const fs::path log = dir / "logs" / "error.log";
    const std::vector<Case> cases = {
        {"ru",
         "Сбой\n\nФайл ошибки сохранён:\n" + log.string() +
             "\n\nПришлите файл error.log в Telegram: https://t.me/example_chat",
         "Открыть папку с логом"},
        {"kk",
         "Сбой\n\nҚате файлы сақталды:\n" + log.string() +
             "\n\nerror.log файлын Telegram-ға жіберіңіз: https://t.me/example_chat",
         "Журнал қалтасын ашу"},
    };
    for (const Case& c : cases) {
        write_language(data_dir(), c.lang);
        Seen seen;
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win);
            win->Close();  // the frame's close box
        });
        show_error_window("Заголовок", "Сбой", log, desktop);
        ASSERT_EQ(seen.labels.size(), 2u);
        EXPECT_EQ(unwrapped(seen.labels[1]), unwrapped(c.expected));
        EXPECT_EQ(seen.buttons.front(), c.folder_button);
    }
    unsetenv("BRENVIK_BOT_URL");
}

TEST_F(ErrorWindow, MessageKeepsEveryCharacterAndStaysWithinTheWrapWidth) {
    const std::string path = "C:\\Users\\Seller\\" + std::string(150, 'x') + "\\Tom & Jerry.zip";
    const fs::path log = dir / "logs" / "error.log";
    std::vector<int> line_widths;
    std::string label;
    when_shown([&](wxTopLevelWindow* win) {
        auto* message = children_of<wxStaticText>(win).at(1);
        label = utf8(message->GetLabelText());
        for (const wxString& line : wxSplit(message->GetLabelText(), '\n', '\0')) {
            line_widths.push_back(message->GetTextExtent(line).x);
        }
        win->Close();
    });
    show_error_window("Ошибка & сбой", "Нет файла " + path, log, desktop);
    // Lines break at a space (which goes) or inside a word too long for a line (nothing goes).
    const auto without_breaks = [](std::string text) {
        std::erase(text, '\n');
        std::erase(text, ' ');
        return text;
    };
    EXPECT_TRUE(without_breaks(label).starts_with(without_breaks("Нет файла " + path))) << label;
    EXPECT_NE(label.find("Tom & Jerry.zip"), std::string::npos) << label;
    ASSERT_FALSE(line_widths.empty());
    EXPECT_LE(*std::max_element(line_widths.begin(), line_widths.end()), 520);
}

// The lines the seller needs most come last; a message too long for the window gives way to them.
TEST_F(ErrorWindow, ATooLongMessageLosesWholeLinesOfItsOwnAndKeepsTheLogLines) {
    write_language(data_dir(), "ru");
    setenv("BRENVIK_BOT_URL", "https://t.me/example_chat", 1);
    const fs::path log = dir / "logs" / "error.log";
    std::string long_message;
    for (int i = 0; i < 40; ++i) long_message += "Строка сообщения номер " + std::to_string(i) + "\n";
    std::string label;
    wxRect message_place;
    int needed_height = 0;
    int buttons_top = 1 << 20;
    when_shown([&](wxTopLevelWindow* win) {
        auto* message = children_of<wxStaticText>(win).at(1);
        label = utf8(message->GetLabelText());
        message_place = message->GetRect();
        // The height the whole text asks for, measured on a fresh label of the same font.
        auto* probe = new wxStaticText(win, wxID_ANY, wxEmptyString);
        probe->SetFont(message->GetFont());
        probe->SetLabelText(message->GetLabelText());
        needed_height = probe->GetBestSize().y;
        probe->Destroy();
        for (auto* button : children_of<wxButton>(win))
            buttons_top = std::min(buttons_top, button->GetRect().y);
        win->Close();
    });
    show_error_window("Ошибка при создании PDF.", long_message, log, desktop);
    unsetenv("BRENVIK_BOT_URL");

    EXPECT_TRUE(label.starts_with("Строка сообщения номер 0\nСтрока сообщения номер 1\n")) << label;
    EXPECT_TRUE(label.ends_with("Файл ошибки сохранён:\n" + log.string() +
                                "\n\nПришлите файл error.log в Telegram: https://t.me/example_chat"))
        << label;
    EXPECT_NE(label.find("…\n\nФайл ошибки сохранён:"), std::string::npos) << label;
    EXPECT_EQ(label.find("номер 39"), std::string::npos) << label;
    EXPECT_GE(message_place.height, needed_height) << "no line is cut through";
    EXPECT_LE(message_place.GetBottom(), buttons_top);
}

TEST_F(ErrorWindow, ShowsTheLogPathAlsoWhenTheLogCannotBeWritten) {
    struct Case {
        bool logs_blocked;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        fs::remove_all(dir / "logs");
        if (c.logs_blocked) testutil::write_file(dir / "logs", "not a folder");
        Seen seen;
        when_shown([&](wxTopLevelWindow* win) {
            seen = look_at(win);
            win->Close();
        });
        try {
            throw std::runtime_error("В архиве не найдено PDF-файлов");
        } catch (...) {
            show_error_dialog("Ошибка при создании PDF.", "В архиве не найдено PDF-файлов",
                              std::current_exception(), "ZIP: a.zip\nNUP: 4");
        }
        ASSERT_EQ(seen.labels.size(), 2u);
        EXPECT_NE(unwrapped(seen.labels[1]).find((dir / "logs" / "error.log").string()), std::string::npos);
        if (!c.logs_blocked) {
            const std::string entry = testutil::read_file(dir / "logs" / "error.log");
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
