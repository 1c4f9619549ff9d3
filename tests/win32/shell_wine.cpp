// The Explorer menu and the workplace setup against the real registry, run as Brenvik.exe from a
// program folder whose name holds Cyrillic letters and an apostrophe (built and run under Wine).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/settings.h"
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

void delete_tree(const std::string& key) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::widen(key).c_str());
}

class RealMenu : public testing::Test {
protected:
    void SetUp() override {
        folder_ = platform::app_dir();
        ::_wputenv_s(L"LOCALAPPDATA", (folder_ / "local").c_str());
        write_language(data_dir(), "ru");
        for (std::string_view root : MENU_ROOTS) delete_tree(std::string(root));
        fs::remove_all(folder_ / "logs");
        fs::remove(folder_ / "Instruction.html");
    }
    void TearDown() override { fs::remove(folder_ / "Instruction.html"); }

    std::string exe_text() const { return path_to_utf8(folder_ / "Brenvik.exe"); }
    platform::Registry& registry_ = platform::system_registry();
    fs::path folder_;
};

TEST_F(RealMenu, TheProgramFolderIsTheOneWithTheUnusualName) {
    EXPECT_EQ(platform::executable_path().filename(), "Brenvik.exe");
    EXPECT_EQ(path_to_utf8(folder_.filename()), "Программа O'Brien");
}

TEST_F(RealMenu, RegistersTheTableBelowBothRootsAndRecognisesIt) {
    install_context_menu_silent();
    std::string exe = "\"" + exe_text() + "\"";
    std::string help = path_to_utf8(folder_ / "help" / "Instruction.html");
    for (size_t root = 0; root < MENU_ROOTS.size(); ++root) {
        std::string key = menu_key(root);
        EXPECT_EQ(registry_.read_string(key, "MUIVerb"), "Brenvik — объединить накладные");
        EXPECT_EQ(registry_.read_string(key, "SubCommands"), "");
        EXPECT_EQ(registry_.read_string(key, "Icon"), exe);
        EXPECT_EQ(registry_.read_string(key + "\\shell\\02_4up", "MUIVerb"), "4 на лист (2x2)");
        EXPECT_EQ(registry_.read_string(key + "\\shell\\04_9up\\command", ""), exe + " \"%1\" 9");
        EXPECT_EQ(registry_.read_string(key + "\\shell\\05_help\\command", ""),
                  "cmd.exe /c start \"\" \"" + help + "\"");
    }
    EXPECT_EQ(context_menu_command(), exe + " \"%1\" 1");
    EXPECT_TRUE(context_menu_installed());
}

TEST_F(RealMenu, AMenuOfAnotherFolderIsNotInstalledAndRemovalLeavesNeighbours) {
    std::string neighbour = std::string(MENU_ROOTS[1]) + "\\shell\\Другое\\command";
    registry_.set_string(neighbour, "", "other.exe");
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
    EXPECT_TRUE(registry_.can_open(std::string(MENU_ROOTS[0])));
}

TEST_F(RealMenu, TreeRemovalTakesADeepTreeWithCyrillicNames) {
    std::string root = "Software\\BrenvikWineTree";
    for (const char* key : {"\\а\\б\\в", "\\а\\г", "\\д'е", "\\ж\\з\\и\\к"})
        registry_.set_string(root + key, "n", "v");
    _delete_reg_tree(registry_, root);
    EXPECT_FALSE(registry_.can_open(root));
}

TEST_F(RealMenu, InstallModeOpensTheInstructionBesideTheExecutable) {
    std::ofstream(folder_ / "Instruction.html") << "<html></html>";
    testutil::FakeDialogs dialogs;
    dialogs.answers = {true};
    EXPECT_EQ(run_install_mode(dialogs), 0);
    EXPECT_TRUE(dialogs.opened_paths.empty());
    EXPECT_EQ(dialogs.opened_urls,
              std::vector<std::string>{platform::file_url(folder_ / "Instruction.html")});
    testutil::FakeDialogs removal;
    EXPECT_EQ(run_uninstall_mode(removal), 0);
    EXPECT_FALSE(context_menu_installed());
}

TEST_F(RealMenu, WorkplaceSetupRegistersAndStartsPowerShellByName) {
    set_up_workplace_if_needed("ru");
    EXPECT_TRUE(context_menu_installed());
    EXPECT_TRUE(read_flag(data_dir(), "workplace_ready"));
    // Wine's PowerShell is a stub that ends with status 0, so nothing is logged.
    EXPECT_FALSE(fs::exists(folder_ / "logs" / "error.log"));
}

TEST_F(RealMenu, ShortcutScriptReachesPowerShellWithTheProgramPathExactly) {
    // The program's own folder is searched first, so a stand-in powershell.exe there is the one started.
    fs::path stand_in = folder_ / "powershell.exe";
    fs::copy_file(folder_.parent_path() / "args_helper.exe", stand_in, fs::copy_options::overwrite_existing);
    fs::remove(folder_ / "powershell-args.txt");
    bool made = make_shortcuts();
    std::error_code ignored;
    fs::remove(stand_in, ignored);
    EXPECT_TRUE(made);

    std::vector<std::string> args;
    {
        std::ifstream in(folder_ / "powershell-args.txt", std::ios::binary);
        for (std::string line; std::getline(in, line);) args.push_back(line);
    }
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
    EXPECT_EQ(testutil::powershell_literals(args[3]), expected) << args[3];
    EXPECT_NE(path_to_utf8(exe).find("O'Brien"), std::string::npos);
    fs::remove(folder_ / "powershell-args.txt", ignored);
}

}  // namespace
