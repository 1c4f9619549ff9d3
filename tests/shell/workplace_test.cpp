#include "shell/workplace.h"

#include <gtest/gtest.h>

#include "platform/app_path.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

class Workplace : public testutil::ShellTest {
protected:
    bool flag() { return read_flag(data_dir(), "workplace_ready"); }
    testutil::FakeShortcuts shortcuts_;
};

TEST_F(Workplace, MenuPointingHereOnlyWritesTheFlag) {
    install_context_menu_silent(registry_);
    auto before = registry_.snapshot();
    set_up_workplace_if_needed("ru", registry_, shortcuts_);
    EXPECT_TRUE(shortcuts_.saved.empty());
    EXPECT_EQ(registry_.snapshot(), before);
    EXPECT_TRUE(flag());
    EXPECT_EQ(error_log(), "");
}

TEST_F(Workplace, MissingOrForeignMenuIsRegisteredAndShortcutsMade) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    std::vector<Case> cases = {
        {"no menu", [] {}},
        {"earlier folder",
         [&] {
             registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                                  "\"D:\\old\\Brenvik.exe\" \"%1\" 1");
         }},
        {"CompressedFolder root only",
         [&] {
             install_context_menu_silent(registry_);
             _delete_reg_tree(registry_, menu_key(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uninstall_context_menu_silent(registry_);
        shortcuts_.saved.clear();
        c.prepare();
        set_up_workplace_if_needed("ru", registry_, shortcuts_);
        EXPECT_TRUE(context_menu_installed(registry_));
        EXPECT_TRUE(registry_.can_open(menu_key(0) + "\\shell\\05_help\\command"));
        fs::path running = platform::executable_path();
        ASSERT_EQ(shortcuts_.saved.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const platform::Shortcut& made = shortcuts_.saved[i];
            EXPECT_EQ(made.folder,
                      i == 0 ? platform::SpecialFolder::desktop : platform::SpecialFolder::programs);
            EXPECT_EQ(made.name, "Brenvik.lnk");
            EXPECT_EQ(made.target, running);
            EXPECT_EQ(made.working_folder, running.parent_path());
            EXPECT_EQ(made.description, "Brenvik — объединение накладных Kaspi");
        }
        EXPECT_TRUE(flag());
    }
    EXPECT_EQ(error_log(), "");
}

TEST_F(Workplace, AShortcutRefusedIsLoggedOnceAndEndsTheShortcuts) {
    struct Case {
        const char* name;
        platform::SpecialFolder refused;
        size_t saved;
    };
    for (const Case& c : {Case{"desktop", platform::SpecialFolder::desktop, 0},
                          Case{"programs", platform::SpecialFolder::programs, 1}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_ / "logs");
        shortcuts_.saved.clear();
        shortcuts_.outcome = [&](const platform::Shortcut& shortcut) {
            if (shortcut.folder == c.refused) throw std::runtime_error("The shortcut X could not be saved");
        };
        EXPECT_FALSE(make_shortcuts(shortcuts_));
        EXPECT_EQ(shortcuts_.saved.size(), c.saved);
        EXPECT_EQ(count(error_log(), "Title: Не удалось создать ярлыки"), 1u);
        EXPECT_NE(error_log().find("The shortcut X could not be saved"), std::string::npos);
        EXPECT_EQ(count(error_log(), "Title: "), 1u);
    }
    shortcuts_.outcome = [](const platform::Shortcut&) {};
    fs::remove_all(folder_ / "logs");
    EXPECT_TRUE(make_shortcuts(shortcuts_));
    EXPECT_EQ(error_log(), "");
}

TEST_F(Workplace, WithoutWindowsTheSystemWriterRefusesAndTheRefusalIsLogged) {
    EXPECT_FALSE(make_shortcuts());
    EXPECT_EQ(count(error_log(), "Title: Не удалось создать ярлыки"), 1u);
}

TEST_F(Workplace, BothFailuresAreLoggedAndTheFlagIsWrittenAllTheSame) {
    fs::remove(exe());
    shortcuts_.outcome = [](const platform::Shortcut&) { throw std::runtime_error("refused"); };
    set_up_workplace_if_needed("ru", registry_, shortcuts_);
    std::string log = error_log();
    EXPECT_EQ(count(log, "Title: Не удалось добавить пункт в меню правой кнопки"), 1u);
    EXPECT_NE(log.find("Файл Brenvik.exe не найден."), std::string::npos);
    EXPECT_EQ(count(log, "Title: Не удалось создать ярлыки"), 1u);
    EXPECT_EQ(count(log, "Title: "), 2u);
    EXPECT_TRUE(registry_.snapshot().empty());
    EXPECT_TRUE(flag());

    // The next start tries both again.
    set_up_workplace_if_needed("ru", registry_, shortcuts_);
    EXPECT_EQ(shortcuts_.attempts, 2u);
    EXPECT_EQ(count(error_log(), "Title: "), 4u);
}

TEST_F(Workplace, ShortcutDescriptionFollowsTheCurrentLanguage) {
    write_language(data_dir(), "kk");
    set_up_workplace("kk", registry_, shortcuts_);
    ASSERT_EQ(shortcuts_.saved.size(), 2u);
    EXPECT_EQ(shortcuts_.saved[1].description, "Brenvik — Kaspi жүкқұжаттарын біріктіру");
    EXPECT_EQ(registry_.read_string(menu_key(1), "MUIVerb"), "Brenvik — жүкқұжаттарды біріктіру");
}

}  // namespace
