/*
 * Checks how the workplace is set up: quoting for PowerShell, the shortcut script, the context
 * menu and the flag written at the end. The quoting and script tests compare strings and read them
 * back with powershell_literals, a parser separate from the code that quotes. The Workplace tests
 * pass in the in-memory registry and the fake runner, so no PowerShell starts. They then judge the
 * result by the registry contents, the recorded calls, the flag and the error log.
 */
#include "shell/workplace.h"

#include <gtest/gtest.h>

#include "platform/app_path.h"
#include "powershell_literals.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace brenvik;
using namespace std::chrono_literals;
using testutil::powershell_literals;

namespace {

struct QuoteCase {
    std::string value;
    std::string quoted;
};

class PowerShellQuote : public testing::TestWithParam<QuoteCase> {};

// Checks each value twice: against the exact quoted text, and by parsing that text back, which
// must give a single literal equal to the value. O'Neil's is quoted as 'O''Neil''s' and reads back
// as O'Neil's.
TEST_P(PowerShellQuote, DoublesEverySingleQuotationMark) {
    EXPECT_EQ(powershell_quote(GetParam().value), GetParam().quoted);
    EXPECT_EQ(powershell_literals(powershell_quote(GetParam().value)),
              std::vector<std::string>{GetParam().value});
}

// A typographic mark is doubled as itself and not turned into a plain apostrophe. The dollar sign,
// double quotes and backtick stay as they are, since PowerShell expands nothing inside single
// quotes.
INSTANTIATE_TEST_SUITE_P(Table, PowerShellQuote,
                         testing::Values(QuoteCase{"", "''"}, QuoteCase{"C:\\Brenvik", "'C:\\Brenvik'"},
                                         QuoteCase{"O'Neil's", "'O''Neil''s'"},
                                         QuoteCase{"\u2018a\u2019", "'\u2018\u2018a\u2019\u2019'"},
                                         QuoteCase{"\u201Alow\u201Bhigh",
                                                   "'\u201A\u201Alow\u201B\u201Bhigh'"},
                                         QuoteCase{"$env:x \"q\" `t", "'$env:x \"q\" `t'"},
                                         QuoteCase{"Қазақ 'тілі'", "'Қазақ ''тілі'''"}));

// The path holds a plain apostrophe, U+2019 and U+201B, so a mark left undoubled would end its
// literal early and upset the list. The comparison also pins the order: the two folder names, the
// link name, the target, its parent folder and the description.
TEST(ShortcutScript, HoldsEachValueExactlyInTheOrderOfTheTwoFolders) {
    fs::path target = utf8_to_path("C:\\Users\\O'Brien\\Прог\u2019рамма\u201B\\Brenvik.exe");
    std::string description = "Brenvik — объединение накладных Kaspi";
    std::string script = shortcut_script(target, target.parent_path(), description);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    std::vector<std::string> literals = powershell_literals(script);
    std::vector<std::string> expected = {"Stop",
                                         "Desktop",
                                         "Programs",
                                         "Brenvik.lnk",
                                         path_to_utf8(target),
                                         path_to_utf8(target.parent_path()),
                                         description};
    EXPECT_EQ(literals, expected) << script;
    EXPECT_NE(script.find("WScript.Shell"), std::string::npos);
    EXPECT_NE(script.find("CreateShortcut"), std::string::npos);
    EXPECT_NE(script.find(".Save()"), std::string::npos);
}

class Workplace : public testutil::ShellTest {
protected:
    bool flag() { return read_flag(data_dir(), "workplace_ready"); }
    testutil::FakeRunner runner_;
};

// With the menu already registered for this program, set-up must leave the registry as it was and
// start no process.
TEST_F(Workplace, MenuPointingHereOnlyWritesTheFlag) {
    install_context_menu_silent(registry_);
    auto before = registry_.snapshot();
    set_up_workplace_if_needed("ru", registry_, runner_);
    EXPECT_TRUE(runner_.calls.empty());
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
             // A command that names a program in another folder does not count as installed, so
             // set-up has to register the menu again.
             registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                                  "\"D:\\old\\Brenvik.exe\" \"%1\" 1");
         }},
        {"CompressedFolder root only",
         [&] {
             install_context_menu_silent(registry_);
             // Takes the menu away from root 1 and leaves it under root 0; a menu in one root
             // alone must count as missing.
             _delete_reg_tree(registry_, menu_key(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry and the runner last for the whole test, so each turn first clears what the
        // turn before it left behind.
        uninstall_context_menu_silent(registry_);
        runner_.calls.clear();
        c.prepare();
        set_up_workplace_if_needed("ru", registry_, runner_);
        EXPECT_TRUE(context_menu_installed(registry_));
        EXPECT_TRUE(registry_.can_open(menu_key(0) + "\\shell\\05_help\\command"));
        // ASSERT rather than EXPECT, because the lines below index the call and would read past
        // the end of an empty list.
        ASSERT_EQ(runner_.calls.size(), 1u);
        const auto& call = runner_.calls[0];
        EXPECT_EQ(call.program, "powershell");
        ASSERT_EQ(call.args.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(call.args.begin(), call.args.begin() + 3),
                  (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command"}));
        fs::path running = platform::executable_path();
        EXPECT_EQ(call.args[3],
                  shortcut_script(running, running.parent_path(), "Brenvik — объединение накладных Kaspi"));
        EXPECT_EQ(call.time_limit, 30s);
        EXPECT_TRUE(flag());
    }
    EXPECT_EQ(error_log(), "");
}

// Covers a nonzero exit code, a result with its last field set, and a runner that throws. The log
// grows through the loop, so after outcome i the title must stand there i + 1 times: one entry for
// each failure.
TEST_F(Workplace, ShortcutFailuresAreLoggedOnceAndReportedAsFalse) {
    std::vector<std::function<platform::ProcessResult()>> outcomes = {
        [] {
            return platform::ProcessResult{1, "error text", false};
        },
        [] {
            return platform::ProcessResult{-1, "", true};
        },
        []() -> platform::ProcessResult { throw platform::ProcessStartError("powershell: not found"); },
    };
    for (size_t i = 0; i < outcomes.size(); ++i) {
        runner_.outcome = outcomes[i];
        EXPECT_FALSE(make_shortcuts(runner_));
        EXPECT_EQ(count(error_log(), "Title: Не удалось создать ярлыки"), i + 1);
    }
    EXPECT_NE(error_log().find("powershell: not found"), std::string::npos);
    EXPECT_EQ(error_log().find("error text"), std::string::npos) << "PowerShell's output is not logged";
    runner_.outcome = [] { return platform::ProcessResult{0, "", false}; };
    EXPECT_TRUE(make_shortcuts(runner_));
    // The successful run adds no entry, so the count stays at the three failures.
    EXPECT_EQ(count(error_log(), "Title: "), outcomes.size());
}

// Without the program file the menu step fails, and the runner's result makes the shortcut step
// fail too. The first failure must not keep the second step from running, and the registry must
// stay empty rather than half filled.
TEST_F(Workplace, BothFailuresAreLoggedAndTheFlagIsWrittenAllTheSame) {
    fs::remove(exe());
    runner_.outcome = [] { return platform::ProcessResult{-1, "", true}; };
    set_up_workplace_if_needed("ru", registry_, runner_);
    std::string log = error_log();
    EXPECT_EQ(count(log, "Title: Не удалось добавить пункт в меню правой кнопки"), 1u);
    EXPECT_NE(log.find("Файл Brenvik.exe не найден."), std::string::npos);
    EXPECT_EQ(count(log, "Title: Не удалось создать ярлыки"), 1u);
    EXPECT_EQ(count(log, "Title: "), 2u);
    EXPECT_TRUE(registry_.snapshot().empty());
    EXPECT_TRUE(flag());

    // The next start tries both again.
    set_up_workplace_if_needed("ru", registry_, runner_);
    // The flag from the first run does not hold back the second: with no menu registered, both
    // steps run again, which makes two calls and two log entries for each run.
    EXPECT_EQ(runner_.calls.size(), 2u);
    EXPECT_EQ(count(error_log(), "Title: "), 4u);
}

// SetUp wrote "ru", so the test replaces it with "kk" before the call. The description is the last
// literal of the script, which is why back() finds it.
TEST_F(Workplace, ShortcutDescriptionFollowsTheCurrentLanguage) {
    write_language(data_dir(), "kk");
    set_up_workplace("kk", registry_, runner_);
    ASSERT_EQ(runner_.calls.size(), 1u);
    std::vector<std::string> literals = powershell_literals(runner_.calls[0].args[3]);
    EXPECT_EQ(literals.back(), "Brenvik — Kaspi жүкқұжаттарын біріктіру");
    EXPECT_EQ(registry_.read_string(menu_key(1), "MUIVerb"), "Brenvik — жүкқұжаттарды біріктіру");
}

}  // namespace
