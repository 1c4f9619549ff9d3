// The Explorer menu and the workplace setup against the real registry, run as Brenvik.exe from a
// program folder whose name holds Cyrillic letters and an apostrophe (built and run under Wine).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "common/unicode_text.h"
#include "foundation/settings.h"
#include "platform/app_path.h"
#include "platform/registry.h"
#include "platform/shell_open.h"
#include "platform/utf8_path.h"
#include "platform/win32_text.h"
#include "shell/context_menu.h"
#include "shell/powershell_literals.h"
#include "shell/workplace.h"
#include "support/fake_dialogs.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

std::string menu_key(size_t root) {
    return std::string(MENU_ROOTS[root]) + std::string(MENU_KEY);
}

// Calls Windows directly, so the cleanup does not lean on the removal code under test. The result
// is dropped because a key that is not there yet is no failure.
void delete_tree(const std::string& key) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::widen(key).c_str());
}

class RealMenu : public testing::Test {
protected:
    void SetUp() override {
        // Comes first: the paths below are all built from this folder.
        folder_ = platform::app_dir();
        ::_wputenv_s(L"LOCALAPPDATA", (folder_ / "local").c_str());
        // Russian is fixed here because the tests compare the menu captions with Russian text.
        write_language(data_dir(), "ru");
        // Clears the whole root, not just the program's own key, so a neighbour entry written by
        // an earlier test goes too.
        for (std::string_view root : MENU_ROOTS) delete_tree(std::string(root));
        // Makes the later check for a missing error.log speak of the current test alone.
        fs::remove_all(folder_ / "logs");
        fs::remove(folder_ / "Instruction.html");
        fs::remove_all(folder_ / "help");
    }
    void TearDown() override {
        fs::remove(folder_ / "Instruction.html");
        fs::remove_all(folder_ / "help");
    }

    // Built from the folder rather than taken from executable_path(), so the expected commands
    // have their own source.
    std::string exe_text() const { return path_to_utf8(folder_ / "Brenvik.exe"); }
    platform::Registry& registry_ = platform::system_registry();
    fs::path folder_;
};

TEST_F(RealMenu, TheProgramFolderIsTheOneWithTheUnusualName) {
    // The other tests take both names for granted when they build their expected values.
    EXPECT_EQ(platform::executable_path().filename(), "Brenvik.exe");
    EXPECT_EQ(path_to_utf8(folder_.filename()), "Программа O'Brien");
}

TEST_F(RealMenu, RegistersTheTableBelowBothRootsAndRecognisesIt) {
    install_context_menu_silent();
    // The quotes belong to the stored value: the folder name holds a blank, where an unquoted
    // command would split.
    std::string exe = "\"" + exe_text() + "\"";
    std::string help = path_to_utf8(folder_ / "help" / "Instruction.html");
    for (size_t root = 0; root < MENU_ROOTS.size(); ++root) {
        std::string key = menu_key(root);
        EXPECT_EQ(registry_.read_string(key, "MUIVerb"), "Brenvik — объединить накладные");
        EXPECT_EQ(registry_.read_string(key, "SubCommands"), "");
        EXPECT_EQ(registry_.read_string(key, "Icon"), exe);
        EXPECT_EQ(registry_.read_string(key + "\\shell\\02_4up", "MUIVerb"), "4 на лист (2x2)");
        // Explorer puts the clicked file's path in place of %1. The number after it agrees with
        // the key: 04_9up passes 9.
        EXPECT_EQ(registry_.read_string(key + "\\shell\\04_9up\\command", ""), exe + " \"%1\" 9");
        // start takes its first quoted argument as a window title, so the empty pair of quotes
        // keeps the help path from being read as one.
        EXPECT_EQ(registry_.read_string(key + "\\shell\\05_help\\command", ""),
                  "cmd.exe /c start \"\" \"" + help + "\"");
    }
    EXPECT_EQ(context_menu_command(), exe + " \"%1\" 1");
    EXPECT_TRUE(context_menu_installed());
}

TEST_F(RealMenu, AMenuOfAnotherFolderIsNotInstalledAndRemovalLeavesNeighbours) {
    std::string neighbour = std::string(MENU_ROOTS[1]) + "\\shell\\Другое\\command";
    registry_.set_string(neighbour, "", "other.exe");
    // Same file name, other folder: the name Brenvik.exe alone must not count as this program's
    // menu.
    registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                         "\"D:\\Старая\\Brenvik.exe\" \"%1\" 1");
    EXPECT_FALSE(context_menu_installed());
    install_context_menu_silent();
    EXPECT_TRUE(context_menu_installed());
    uninstall_context_menu_silent();
    EXPECT_FALSE(registry_.can_open(menu_key(0)));
    EXPECT_FALSE(registry_.can_open(menu_key(1)));
    EXPECT_EQ(context_menu_command(), "");
    EXPECT_EQ(registry_.read_string(neighbour, ""), "other.exe");
    // This test put only the menu below the first root, yet the root key itself must outlive the
    // removal.
    EXPECT_TRUE(registry_.can_open(std::string(MENU_ROOTS[0])));
}

TEST_F(RealMenu, TreeRemovalTakesADeepTreeWithCyrillicNames) {
    std::string root = "Software\\BrenvikWineTree";
    // а gets two branches, б with в below it and г, while ж starts a chain four keys deep, so the
    // removal has to handle both width and depth.
    for (const char* key : {"\\а\\б\\в", "\\а\\г", "\\д'е", "\\ж\\з\\и\\к"})
        registry_.set_string(root + key, "n", "v");
    _delete_reg_tree(registry_, root);
    EXPECT_FALSE(registry_.can_open(root));
}

TEST_F(RealMenu, InstallModeOpensTheInstructionBesideTheExecutableElseTheOneInHelp) {
    fs::create_directories(folder_ / "help");
    std::ofstream(folder_ / "help" / "Instruction.html") << "<html></html>";
    testutil::FakeDialogs from_help;
    from_help.answers = {true};
    EXPECT_EQ(run_install_mode(from_help), 0);
    EXPECT_TRUE(from_help.opened_paths.empty());
    EXPECT_EQ(from_help.opened_urls,
              std::vector<std::string>{platform::file_url(folder_ / "help" / "Instruction.html")});

    // The copy in help is still there, so the second run shows which of the two wins.
    std::ofstream(folder_ / "Instruction.html") << "<html></html>";
    // A fresh fake, so its opened_urls holds the second run only.
    testutil::FakeDialogs beside;
    beside.answers = {true};
    EXPECT_EQ(run_install_mode(beside), 0);
    EXPECT_TRUE(beside.opened_paths.empty());
    EXPECT_EQ(beside.opened_urls, std::vector<std::string>{platform::file_url(folder_ / "Instruction.html")});
    testutil::FakeDialogs removal;
    EXPECT_EQ(run_uninstall_mode(removal), 0);
    EXPECT_FALSE(context_menu_installed());
}

// Windows PowerShell as the system folder holds it, worked out apart from the code under test.
fs::path system_powershell() {
    wchar_t folder[MAX_PATH] = {};
    // The count leaves out the closing null, so it is the exact length of the string.
    // GetCurrentDirectoryW below takes its two arguments in the opposite order.
    UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, n)) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
}

fs::path current_folder() {
    wchar_t folder[MAX_PATH] = {};
    UINT n = ::GetCurrentDirectoryW(MAX_PATH, folder);
    return fs::path(std::wstring(folder, n));
}

// A powershell.exe that writes its arguments to powershell-args.txt beside itself, placed in a folder
// for the length of a test.
class StandIn {
public:
    explicit StandIn(const fs::path& folder)
        : exe_(folder / "powershell.exe"), args_(folder / "powershell-args.txt") {
        // Overwriting lets a copy left by a broken-off run be replaced instead of throwing.
        fs::copy_file(platform::app_dir().parent_path() / "args_helper.exe", exe_,
                      fs::copy_options::overwrite_existing);
        // was_started() only asks whether this file exists, so an old one would pass for a start.
        fs::remove(args_);
    }
    // The error_code overloads keep a failed removal from throwing, which would end the program
    // when it leaves a destructor.
    ~StandIn() {
        std::error_code ignored;
        fs::remove(exe_, ignored);
        fs::remove(args_, ignored);
    }
    const fs::path& exe() const { return exe_; }
    bool was_started() const { return fs::exists(args_); }
    // Expects one argument per line, so an argument with a line break would come back as several.
    // Without the file the list is empty.
    std::vector<std::string> args() const {
        std::vector<std::string> lines;
        std::ifstream in(args_, std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    fs::path exe_, args_;
};

TEST_F(RealMenu, WorkplaceSetupStartsThePowerShellOfTheSystemFolderNotOneBesideTheProgramOrHere) {
    ASSERT_NE(current_folder(), folder_);
    StandIn in_program_folder(folder_);
    StandIn in_current_folder(current_folder());
    set_up_workplace_if_needed("ru");
    EXPECT_TRUE(context_menu_installed());
    EXPECT_TRUE(read_flag(data_dir(), "workplace_ready"));
    EXPECT_FALSE(in_program_folder.was_started());
    EXPECT_FALSE(in_current_folder.was_started());
    // Wine's own PowerShell in the system folder is a stub that ends with status 0: nothing is logged.
    ASSERT_TRUE(fs::exists(system_powershell())) << system_powershell();
    EXPECT_FALSE(fs::exists(folder_ / "logs" / "error.log"));
}

// Hands the run to the stand-in, remembering which program was asked for.
class RedirectingRunner : public platform::ProcessRunner {
public:
    explicit RedirectingRunner(fs::path to) : to_(std::move(to)) {}
    platform::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds time_limit) override {
        asked_for = program;
        // Arguments and time limit pass on unchanged through the real runner, so its quoting is
        // tested as well.
        return platform::system_process_runner().run(path_to_utf8(to_), args, time_limit);
    }
    std::string asked_for;

private:
    fs::path to_;
};

TEST_F(RealMenu, ShortcutScriptReachesPowerShellWithTheProgramPathExactly) {
    StandIn stand_in(folder_);
    RedirectingRunner runner(stand_in.exe());
    EXPECT_TRUE(make_shortcuts(runner));
    EXPECT_EQ(utf8_to_path(runner.asked_for), system_powershell());

    std::vector<std::string> args = stand_in.args();
    // Stops here on a wrong count, since the lines below index up to args[3]. Four also means the
    // script arrived as one argument.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "-NoProfile");
    EXPECT_EQ(args[1], "-NonInteractive");
    EXPECT_EQ(args[2], "-Command");
    fs::path exe = platform::executable_path();
    std::vector<std::string> expected = {"Stop",
                                         "Desktop",
                                         "Programs",
                                         "Brenvik.lnk",
                                         path_to_utf8(exe),
                                         path_to_utf8(exe.parent_path()),
                                         "Brenvik — объединение накладных Kaspi"};
    // A single-quoted PowerShell literal writes an apostrophe twice, so O''Brien in the script
    // must read back as O'Brien.
    EXPECT_EQ(testutil::powershell_literals(args[3]), expected) << args[3];
    // Without an apostrophe in the path the comparison above would prove nothing about the
    // escaping.
    EXPECT_NE(path_to_utf8(exe).find("O'Brien"), std::string::npos);
}

// The program's own full case folding (utf8proc, as shipped), not the system's lower-casing.
TEST_F(RealMenu, AMenuNamingThisExecutableInOtherLetterCaseCountsAsInstalled) {
    // ß grows into two letters and the last Σ becomes σ, not the word-end ς that lower-casing by
    // context gives.
    EXPECT_EQ(casefold("Straße ΣΑΣ ǅ"), "strasse σασ ǆ");
    install_context_menu_silent();
    std::wstring upper = platform::widen(exe_text());
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // Makes sure the letter case really changed, as in BRENVIK.EXE; otherwise the check below
    // would be empty.
    ASSERT_NE(platform::narrow(upper), exe_text());
    registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                         "\"" + platform::narrow(upper) + "\" \"%1\" 1");
    EXPECT_TRUE(context_menu_installed());
    // Changes the same entry to another folder, which shows that the true result above did depend
    // on it and not on the first root alone.
    registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                         "\"C:\\Другая\\Brenvik.exe\" \"%1\" 1");
    EXPECT_FALSE(context_menu_installed());
}

}  // namespace
