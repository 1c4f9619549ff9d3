/*
 * Registers, replaces, removes and queries the right-click menu for ZIP archives against an
 * in-memory registry, and checks what the install, uninstall and help commands show or open. Each
 * test starts from a fresh program folder, settings home and registry made by the base fixture,
 * with Russian as the stored language. Installing reads that folder and language, so tests steer
 * it by rewriting the settings, the executable or the help pages before the call. Outcomes are
 * compared as whole registry snapshots or as the calls recorded by fake dialogs. Loops over cases
 * share one fixture, so every round must reset what the previous one left.
 */
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "foundation/app_info.h"
#include "foundation/texts.h"
#include "platform/shell_open.h"
#include "shell_fixture.h"
#include "support/fake_dialogs.h"

namespace fs = std::filesystem;
using namespace brenvik;
using testutil::FakeDialogs;
using Snapshot = platform::MemoryRegistry::Snapshot;

namespace {

// Adds the expected menu table and the seeding of old and foreign keys. The seeding goes straight
// to the registry, so a test can set up states that the installer itself would not write.
class ContextMenu : public testutil::ShellTest {
protected:
    // The menu as it must stand below a root, relative to the menu key.
    Snapshot expected_russian_menu() const {
        // The folder name contains a space, so the path has to stay in quotes in every command.
        // The 4-up item, for instance, must read "<folder>/Brenvik.exe" "%1" 4, where the last
        // argument is the number of pages per sheet.
        std::string exe = "\"" + exe_text() + "\"";
        // In the help command, start takes its first quoted argument as a window title. The empty
        // pair of quotes fills that place; without it the page's quoted path would be taken as the
        // title and nothing would open.
        std::string help = path_to_utf8(folder_ / "help" / "Instruction.html");
        return {
            {"", {{"MUIVerb", "Brenvik — объединить накладные"}, {"SubCommands", ""}, {"Icon", exe}}},
            {"shell", {}},
            {"shell\\01_1up", {{"MUIVerb", "1 на лист (обычно)"}}},
            {"shell\\01_1up\\command", {{"", exe + " \"%1\" 1"}}},
            {"shell\\02_4up", {{"MUIVerb", "4 на лист (2x2)"}}},
            {"shell\\02_4up\\command", {{"", exe + " \"%1\" 4"}}},
            {"shell\\03_6up", {{"MUIVerb", "6 на лист (2x3)"}}},
            {"shell\\03_6up\\command", {{"", exe + " \"%1\" 6"}}},
            {"shell\\04_9up", {{"MUIVerb", "9 на лист (3x3)"}}},
            {"shell\\04_9up\\command", {{"", exe + " \"%1\" 9"}}},
            {"shell\\05_help", {{"MUIVerb", "Инструкция Brenvik"}}},
            {"shell\\05_help\\command", {{"", "cmd.exe /c start \"\" \"" + help + "\""}}},
        };
    }

    // Seeds a menu that differs from the current table in kind as well as in text: the Extended
    // value and the items 06_12up and 07_help have no counterpart there. An installer that merely
    // overwrote its own keys would leave them behind and fail the snapshot comparison.
    void write_old_menu(size_t root, const std::string& exe_path) {
        std::string key = menu_key(root);
        registry_.set_string(key, "MUIVerb", "old");
        registry_.set_string(key, "Extended", "");
        registry_.set_string(key + "\\shell\\01_1up\\command", "", "\"" + exe_path + "\" \"%1\" 1");
        registry_.set_string(key + "\\shell\\06_12up\\command", "", "\"" + exe_path + "\" \"%1\" 12");
        registry_.set_string(key + "\\shell\\07_help\\command", "", "old help");
    }

    // The foreign entries sit below the very roots that hold the menu, plus one key outside both,
    // so a removal that starts too high in the tree shows up as a difference.
    void write_neighbours() {
        for (std::string_view root : MENU_ROOTS) {
            registry_.set_string(std::string(root) + "\\shell\\open\\command", "", "explorer.exe");
            registry_.set_string(std::string(root) + "\\shell\\MergeOther", "MUIVerb", "Other tool");
        }
        registry_.set_string("Software\\Classes\\.zip", "", "CompressedFolder");
    }

    // Filters by plain prefix, with no check for a separator after the menu key. A neighbour whose
    // name merely begins with the menu key would drop out of the comparison too, so seeded
    // neighbours need other names.
    Snapshot without_menus() const {
        Snapshot all = registry_.snapshot();
        std::erase_if(all, [](const auto& entry) {
            return entry.first.starts_with(menu_key(0)) || entry.first.starts_with(menu_key(1));
        });
        return all;
    }
};

// Equality of whole snapshots fails on a surplus key or value just as on a missing one. The keys
// are relative to the menu key, which lets one table serve both roots.
TEST_F(ContextMenu, WritesExactlyTheTableBelowBothRoots) {
    install_context_menu_silent(registry_);
    for (size_t root = 0; root < MENU_ROOTS.size(); ++root)
        EXPECT_EQ(registry_.snapshot_below(menu_key(root)), expected_russian_menu()) << MENU_ROOTS[root];
}

TEST_F(ContextMenu, ReplacesAnEarlierMenuWithOtherItemsAndLeavesNeighboursAlone) {
    write_neighbours();
    write_old_menu(0, "D:\\old\\Brenvik.exe");
    write_old_menu(1, "D:\\old\\Brenvik.exe");
    // The old menus are already in the registry here, so the reference state has to be taken
    // through the filter, not as a plain snapshot.
    Snapshot neighbours = without_menus();
    install_context_menu_silent(registry_);
    for (size_t root = 0; root < MENU_ROOTS.size(); ++root)
        EXPECT_EQ(registry_.snapshot_below(menu_key(root)), expected_russian_menu()) << MENU_ROOTS[root];
    EXPECT_EQ(without_menus(), neighbours);
}

TEST_F(ContextMenu, RegisteringInTheOtherLanguageRewritesEveryTextAndNoKeyName) {
    install_context_menu_silent(registry_);
    Snapshot russian = registry_.snapshot();
    // Nothing but the stored language changes between the two installs, so the second one must
    // read the setting anew and write over the menu that is already there.
    write_language(data_dir(), "kk");
    install_context_menu_silent(registry_);
    Snapshot kazakh = registry_.snapshot();
    // The loop below walks both snapshots in step and tests just the Russian iterator for the end.
    // This has to be an ASSERT: with fewer Kazakh keys, k would run past its end.
    ASSERT_EQ(kazakh.size(), russian.size());
    for (auto [r, k] = std::pair{russian.begin(), kazakh.begin()}; r != russian.end(); ++r, ++k) {
        EXPECT_EQ(k->first, r->first);
        // Container and command keys carry no MUIVerb; for them the comparison of key names is all
        // that applies.
        if (r->second.count("MUIVerb")) {
            EXPECT_NE(k->second.at("MUIVerb"), r->second.at("MUIVerb")) << r->first;
        }
    }
    std::string key = menu_key(1);
    EXPECT_EQ(registry_.read_string(key, "MUIVerb"), "Brenvik — жүкқұжаттарды біріктіру");
    EXPECT_EQ(registry_.read_string(key + "\\shell\\03_6up", "MUIVerb"), mode_name(6, "kk"));
    EXPECT_EQ(registry_.read_string(key + "\\shell\\05_help", "MUIVerb"),
              t("menu_help", "kk", {{"app", "Brenvik"}}));
}

// Which page of the instruction opens for each language, from the menu and from open_help: the
// language's own page where it is shipped, else Instruction.html, else the language's page all the same.
struct PageCase {
    const char* lang;
    // Files put into the emptied help folder before the call; an empty list means that no page
    // exists at all.
    std::vector<const char*> shipped;
    const char* named;
};

const std::vector<PageCase> PAGE_CASES = {
    {"ru", {"Instruction.html", "Instruction-kk.html"}, "Instruction.html"},
    {"kk", {"Instruction.html", "Instruction-kk.html"}, "Instruction-kk.html"},
    {"kk", {"Instruction.html"}, "Instruction.html"},
    {"kk", {}, "Instruction-kk.html"},
    {"ru", {}, "Instruction.html"},
};

TEST_F(ContextMenu, TheHelpItemNamesTheInstructionPageOfTheLanguage) {
    for (const PageCase& c : PAGE_CASES) {
        SCOPED_TRACE(std::string(c.lang) + " → " + c.named);
        // Pages of the previous round would spoil the next. Instruction-kk.html from the second
        // row, for example, would still be found in the third, which expects the fallback to
        // Instruction.html.
        fs::remove_all(folder_ / "help");
        for (const char* page : c.shipped) testutil::write_file(folder_ / "help" / page, "<html></html>");
        write_language(data_dir(), c.lang);
        install_context_menu_silent(registry_);
        for (size_t root = 0; root < MENU_ROOTS.size(); ++root)
            EXPECT_EQ(registry_.read_string(menu_key(root) + "\\shell\\05_help\\command", ""),
                      "cmd.exe /c start \"\" \"" + path_to_utf8(folder_ / "help" / c.named) + "\"");
    }
}

TEST_F(ContextMenu, MissingExecutableFailsBeforeAnyRegistryChange) {
    // With an old menu in place, an installer that cleared the tree before checking for the
    // executable would be caught by the final comparison; an empty registry would hide that.
    write_old_menu(1, "D:\\old\\Brenvik.exe");
    Snapshot before = registry_.snapshot();
    fs::remove(exe());
    // Another executable in the same folder must not be taken as a substitute: the check is for
    // the exact name.
    testutil::write_file(folder_ / "Brenvik-2.exe", "renamed program");
    try {
        install_context_menu_silent(registry_);
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Файл Brenvik.exe не найден.\n\nПапка:\n" + path_to_utf8(folder_));
    }
    EXPECT_EQ(registry_.snapshot(), before);
}

TEST_F(ContextMenu, AWriteRefusedBelowTheSecondRootEndsTheRegistrationWithTheSystemMessage) {
    // The refusal starts at the second item of the second root, so the failure comes after one
    // complete menu and one complete item have been written.
    registry_.refuse_writes_below(menu_key(1) + "\\shell\\02_4up");
    try {
        install_context_menu_silent(registry_);
        FAIL() << "expected a failure";
    } catch (const platform::RegistryError& e) {
        EXPECT_STREQ(e.what(), "Access is denied.");
    }
    // The first root keeps its full menu: a failed registration is not rolled back.
    EXPECT_EQ(registry_.snapshot_below(menu_key(0)), expected_russian_menu());
    // Nothing after the refused write: the 4-up item and everything after it are missing below the second
    // root.
    Snapshot second = registry_.snapshot_below(menu_key(1));
    EXPECT_TRUE(second.count("shell\\01_1up\\command"));
    EXPECT_FALSE(second.count("shell\\03_6up"));
    EXPECT_FALSE(second.count("shell\\05_help"));
}

TEST_F(ContextMenu, RemovalTakesOnlyTheProgramsTreesWhateverFolderTheyName) {
    write_neighbours();
    // Taken before the install, so the comparison after removal accepts no remnant of the menu,
    // not even an empty key.
    Snapshot neighbours = registry_.snapshot();
    install_context_menu_silent(registry_);
    // Laid over the fresh menu, this makes the first root a mixture: current items, two unknown
    // ones and a command that points to another folder. Removal must go by the key, not by what
    // the commands name.
    write_old_menu(0, "D:\\elsewhere\\Brenvik.exe");
    uninstall_context_menu_silent(registry_);
    EXPECT_EQ(registry_.snapshot(), neighbours);
    // A second removal finds no menu and must neither throw nor touch anything.
    uninstall_context_menu_silent(registry_);
    EXPECT_EQ(registry_.snapshot(), neighbours);
}

TEST_F(ContextMenu, TreeRemovalStepsPastAKeyItCannotRemoveAndTakesTheRest) {
    for (const char* key : {"T\\a\\x", "T\\b\\y\\z", "T\\b\\w", "T\\c"}) registry_.set_string(key, "", "v");
    registry_.set_string("Beside", "", "v");
    registry_.refuse_delete("T\\b\\y");
    _delete_reg_tree(registry_, "T");
    // The refused key keeps its ancestors T and T\b alive, since they still have a child. Its own
    // child z is gone, as are the siblings w, a and c. The survivors have no values because they
    // were created merely as parents of the keys written above.
    Snapshot expected = {{"Beside", {{"", "v"}}}, {"T", {}}, {"T\\b", {}}, {"T\\b\\y", {}}};
    EXPECT_EQ(registry_.snapshot(), expected);
    // A missing tree counts as already removed.
    _delete_reg_tree(registry_, "Missing\\Key");
    EXPECT_EQ(registry_.snapshot(), expected);
}

// The name becomes part of the test name, so it may hold just letters, digits and underscores. The
// callback takes the base fixture because InstalledCheck needs this type complete and is therefore
// declared after it; the callbacks cast down, which holds because the test passes an
// InstalledCheck.
struct InstalledCase {
    const char* name;
    std::function<void(ContextMenu&)> prepare;
    bool installed;
};

// The helpers are public because the callbacks in the case list are not members and cannot reach
// the fixture's protected registry.
class InstalledCheck : public ContextMenu, public testing::WithParamInterface<InstalledCase> {
public:
    void install() { install_context_menu_silent(registry_); }
    void remove_root(size_t root) { _delete_reg_tree(registry_, menu_key(root)); }
    // Writes a single value and no other part of the menu, so the answer can depend on nothing but
    // this command.
    void write_command(const std::string& command) {
        registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "", command);
    }
    // Converts in two steps, because toupper works byte by byte and cannot map the two-byte
    // Cyrillic letters of UTF-8. The folder name is replaced as whole words first, then the ASCII
    // rest follows: "Программа Kaspi's/Brenvik.exe" becomes "ПРОГРАММА KASPI'S/BRENVIK.EXE". A
    // change to the Cyrillic part of the fixture's folder name needs the same change in this list.
    std::string upper_exe() const {
        // Upper case of the ASCII and Cyrillic letters of the path.
        std::string text = exe_text();
        for (auto [lower, upper] : {std::pair{"Программа", "ПРОГРАММА"}, {"Kaspi's", "KASPI'S"}}) {
            size_t pos = text.find(lower);
            if (pos != std::string::npos) text.replace(pos, std::string_view(lower).size(), upper);
        }
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }
};

TEST_P(InstalledCheck, AnswersFromTheZipRootsFirstLayoutCommand) {
    GetParam().prepare(*this);
    EXPECT_EQ(context_menu_installed(registry_), GetParam().installed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstalledCheck,
    testing::Values(InstalledCase{"NoMenu", [](ContextMenu&) {}, false},
                    InstalledCase{"ThisFolder",
                                  [](ContextMenu& t) { static_cast<InstalledCheck&>(t).install(); }, true},
                    InstalledCase{"OtherFolder",
                                  [](ContextMenu& t) {
                                      // The file name matches and the folder does not, so
                                      // comparing names alone would give the wrong answer.
                                      static_cast<InstalledCheck&>(t).write_command(
                                          "\"D:\\Программа Kaspi's\\Brenvik.exe\" \"%1\" 1");
                                  },
                                  false},
                    InstalledCase{"OtherLetterCase",
                                  [](ContextMenu& t) {
                                      // Expected to match: the path comparison must ignore letter
                                      // case for Cyrillic as well as for ASCII.
                                      auto& c = static_cast<InstalledCheck&>(t);
                                      c.write_command("\"" + c.upper_exe() + "\" \"%1\" 1");
                                  },
                                  true},
                    InstalledCase{"ZipRootOnly",
                                  [](ContextMenu& t) {
                                      auto& c = static_cast<InstalledCheck&>(t);
                                      c.install();
                                      // Root 1 is the one the query reads, so losing root 0 leaves
                                      // the answer true; the next case removes root 1 and gets
                                      // false although the other menu is intact.
                                      c.remove_root(0);
                                  },
                                  true},
                    InstalledCase{"CompressedFolderRootOnly",
                                  [](ContextMenu& t) {
                                      auto& c = static_cast<InstalledCheck&>(t);
                                      c.install();
                                      c.remove_root(1);
                                  },
                                  false}),
    [](const testing::TestParamInfo<InstalledCase>& info) { return std::string(info.param.name); });

TEST_F(ContextMenu, WithoutARegistryInstallRefusesRemovalDoesNothingAndTheCommandIsEmpty) {
    platform::Registry& none = platform::system_registry();
    // Has to stop the test, not just report: with a real registry the calls below would install
    // and remove the menu on the machine that runs the tests.
    ASSERT_FALSE(none.available()) << "these tests run where there is no registry";
    try {
        install_context_menu_silent(none);
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Установка меню поддерживается только в Windows.");
    }
    EXPECT_NO_THROW(uninstall_context_menu_silent(none));
    EXPECT_EQ(context_menu_command(none), "");
    EXPECT_FALSE(context_menu_installed(none));
}

TEST_F(ContextMenu, InstallModeAsksAndOnYesOpensTheInstructionOfTheHelpFolder) {
    // The test executable's own folder holds no Instruction.html, so the help folder's is the one.
    struct Case {
        const char* name;
        bool shipped;
        bool answer;
        // True just when the page exists and the answer is yes. In the third row the yes opens
        // nothing, not even the support chat that open_help falls back to.
        bool opened;
    };
    const std::vector<Case> cases = {
        {"yes", true, true, true}, {"no", true, false, false}, {"yes, no instruction", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_ / "help");
        if (c.shipped) testutil::write_file(folder_ / "help" / "Instruction.html", "<html></html>");
        FakeDialogs dialogs;
        dialogs.answers = {c.answer};
        // The status is 0 for a no and for a missing page too, since it reports the registration
        // and not the follow-up question.
        EXPECT_EQ(run_install_mode(dialogs, registry_), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, "question");
        EXPECT_EQ(
            dialogs.boxes[0].text,
            "Меню установлено.\n\nПункт «Brenvik — объединить накладные» добавлен в меню правой кнопки для "
            "ZIP-архивов.\n\nОткрыть инструкцию по использованию?");
        // In the web browser, as a file address.
        const std::string page = platform::file_url(fs::absolute(folder_ / "help" / "Instruction.html"));
        EXPECT_EQ(dialogs.opened_urls,
                  c.opened ? std::vector<std::string>{page} : std::vector<std::string>{});
        EXPECT_TRUE(dialogs.opened_paths.empty());
    }
    EXPECT_TRUE(context_menu_installed(registry_));
}

TEST_F(ContextMenu, InstallModeShowsTheFailureAndEndsWithStatusOne) {
    struct Case {
        // Runs inside the loop, right before the install, and not when the list is built. The
        // order of the cases matters: the first deletes the executable and the second must write
        // it back, or it would fail with the missing-file message instead of the refused write.
        std::function<void()> prepare;
        std::string error;
    };
    std::vector<Case> cases = {
        {[&] { fs::remove(exe()); }, "Файл Brenvik.exe не найден.\n\nПапка:\n" + path_to_utf8(folder_)},
        {[&] {
             testutil::write_file(exe(), "program");
             registry_.refuse_writes_below(menu_key(1));
         },
         "Access is denied."},
    };
    for (const Case& c : cases) {
        c.prepare();
        FakeDialogs dialogs;
        EXPECT_EQ(run_install_mode(dialogs, registry_), 1);
        // One box in total: after a failure the question about the instruction must not appear.
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, "error");
        EXPECT_EQ(dialogs.boxes[0].text, "Не удалось добавить пункт в меню правой кнопки:\n\n" + c.error);
    }
}

TEST_F(ContextMenu, UninstallModeReportsRemovalAlsoWhenThereWasNoMenu) {
    // The order matters: the second round relies on the first having removed the menu, and must
    // give the same status and text.
    for (bool with_menu : {true, false}) {
        if (with_menu) install_context_menu_silent(registry_);
        FakeDialogs dialogs;
        EXPECT_EQ(run_uninstall_mode(dialogs, registry_), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, "info");
        EXPECT_EQ(dialogs.boxes[0].text,
                  "Меню удалено.\n\nПункт «Brenvik — объединить накладные» убран из меню правой кнопки.");
        EXPECT_FALSE(registry_.can_open(menu_key(0)));
        EXPECT_FALSE(registry_.can_open(menu_key(1)));
    }
}

TEST_F(ContextMenu, OpenHelpOpensTheInstructionOrElseTheSupportChat) {
    FakeDialogs without;
    open_help(without, "ru");
    EXPECT_TRUE(without.opened_paths.empty());
    EXPECT_EQ(without.opened_urls, std::vector<std::string>{telegram_url()});

    // The resource folder is the second place, the program folder the first. The page goes to the
    // default web browser as a web address, not to whatever program owns ".html".
    for (const fs::path& folder : {folder_ / "resources", folder_}) {
        testutil::write_file(folder / "help" / "Instruction.html", "<html></html>");
        EXPECT_EQ(help_file("ru"), folder / "help" / "Instruction.html");
        FakeDialogs with;
        open_help(with, "ru");
        EXPECT_TRUE(with.opened_paths.empty());
        EXPECT_EQ(
            with.opened_urls,
            std::vector<std::string>{platform::file_url(fs::absolute(folder / "help" / "Instruction.html"))});
    }
}

TEST_F(ContextMenu, OpenHelpOpensThePageOfTheLanguageGiven) {
    for (const PageCase& c : PAGE_CASES) {
        if (c.shipped.empty()) continue;  // the support chat, above
        SCOPED_TRACE(std::string(c.lang) + " → " + c.named);
        fs::remove_all(folder_ / "help");
        for (const char* page : c.shipped) testutil::write_file(folder_ / "help" / page, "<html></html>");
        FakeDialogs dialogs;
        // The stored language stays Russian throughout, so the Kazakh rows show that the argument
        // decides which page opens, not the setting.
        open_help(dialogs, c.lang);
        EXPECT_EQ(dialogs.opened_urls,
                  std::vector<std::string>{platform::file_url(fs::absolute(folder_ / "help" / c.named))});
    }
}

}  // namespace
