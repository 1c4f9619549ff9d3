// The Explorer menu and the workplace setup against the real registry, run as Brenvik.exe from a
// program folder whose name holds Cyrillic letters and an apostrophe (built and run under Wine).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/unicode_text.h"
#include "foundation/settings.h"
#include "platform/app_path.h"
#include "platform/registry.h"
#include "platform/shell_open.h"
#include "platform/utf8_path.h"
#include "platform/win32_text.h"
#include "shell/context_menu.h"
#include "shell/workplace.h"
#include "support/fake_dialogs.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

// No separator is added between the two parts, so they must bring the backslash that joins them
// themselves.
std::string menu_key(size_t root) {
    return std::string(MENU_ROOTS[root]) + std::string(MENU_KEY);
}

// The result is ignored because a key that does not exist is a normal start. The call goes
// straight to the system, so preparing a test does not depend on the removal code it checks.
void delete_tree(const std::string& key) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::widen(key).c_str());
}

// Works on the user's real registry and on files beside the running executable, so tests share
// this state and must not run at the same time. Each one starts by clearing what an earlier one
// may have left.
class RealMenu : public testing::Test {
protected:
    void SetUp() override {
        folder_ = platform::app_dir();
        ::_wputenv_s(L"LOCALAPPDATA", (folder_ / "local").c_str());
        // The texts expected below are Russian unless a test writes another language itself.
        write_language(data_dir(), "ru");
        // The whole roots go, not just the menu keys, so that foreign entries such as the
        // neighbour of the removal test do not linger. Anything else the user has below them is
        // lost too.
        for (std::string_view root : MENU_ROOTS) delete_tree(std::string(root));
        // Some tests take a missing error.log as proof of success and one searches its text, so an
        // old log would mislead both.
        fs::remove_all(folder_ / "logs");
        fs::remove(folder_ / "Instruction.html");
        fs::remove_all(folder_ / "help");
    }
    // The registry is left as the test made it; the next SetUp clears it.
    void TearDown() override {
        fs::remove(folder_ / "Instruction.html");
        fs::remove_all(folder_ / "help");
    }

    std::string exe_text() const { return path_to_utf8(folder_ / "Brenvik.exe"); }
    platform::Registry& registry_ = platform::system_registry();
    fs::path folder_;
};

// Guards the other tests: from a folder with a plain name they would pass without trying the
// Cyrillic letters and the apostrophe.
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
        // An empty SubCommands value makes Explorer build the submenu from the entries below the
        // shell subkey.
        EXPECT_EQ(registry_.read_string(key, "SubCommands"), "");
        EXPECT_EQ(registry_.read_string(key, "Icon"), exe);
        EXPECT_EQ(registry_.read_string(key + "\\shell\\02_4up", "MUIVerb"), "4 на лист (2x2)");
        EXPECT_EQ(registry_.read_string(key + "\\shell\\04_9up\\command", ""), exe + " \"%1\" 9");
        // The start command takes its first quoted argument as a window title, so the empty pair
        // of quotes must stand before the quoted path.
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
    // Root 0 holds no menu at all here, and root 1 one that names another folder. The letter case
    // test at the end covers a foreign path in one root while the other is in order.
    EXPECT_FALSE(context_menu_installed());
    install_context_menu_silent();
    EXPECT_TRUE(context_menu_installed());
    uninstall_context_menu_silent();
    EXPECT_FALSE(registry_.can_open(menu_key(0)));
    EXPECT_FALSE(registry_.can_open(menu_key(1)));
    EXPECT_EQ(context_menu_command(), "");
    EXPECT_EQ(registry_.read_string(neighbour, ""), "other.exe");
    // SetUp had deleted this root and the installation created it again; removal stops at the menu
    // key and leaves the root standing.
    EXPECT_TRUE(registry_.can_open(std::string(MENU_ROOTS[0])));
}

TEST_F(RealMenu, TreeRemovalTakesADeepTreeWithCyrillicNames) {
    // The branches differ in depth and two of them share a parent, so the removal has to go
    // through siblings as well as down to the deepest key.
    std::string root = "Software\\BrenvikWineTree";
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

    // From here on both files exist, so the second run shows which one wins. The first run had to
    // come before this, while only the copy in help was there.
    std::ofstream(folder_ / "Instruction.html") << "<html></html>";
    testutil::FakeDialogs beside;
    beside.answers = {true};
    EXPECT_EQ(run_install_mode(beside), 0);
    EXPECT_TRUE(beside.opened_paths.empty());
    EXPECT_EQ(beside.opened_urls, std::vector<std::string>{platform::file_url(folder_ / "Instruction.html")});
    testutil::FakeDialogs removal;
    EXPECT_EQ(run_uninstall_mode(removal), 0);
    EXPECT_FALSE(context_menu_installed());
}

// A shortcut as the shell reads it back from its file.
struct ReadBack {
    fs::path target, working_folder;
    std::string description;
};

// Needs COM initialised on the calling thread, which Shortcuts::SetUp does. A step that fails
// leaves its fields empty, so the caller's comparison with a real path or text fails instead of
// this function reporting an error.
ReadBack read_shortcut(const fs::path& file) {
    ReadBack out;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return out;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            // One buffer serves three calls, each result being copied out before the next call
            // overwrites it. INFOTIPSIZE is larger than MAX_PATH, so it also has room for the
            // paths.
            wchar_t text[INFOTIPSIZE] = {};
            // The target as the shell resolves it, from the item list that names it in UTF-16 (Wine's
            // GetPath gives the file's ANSI copy of the path, which holds no Cyrillic letters there).
            PIDLIST_ABSOLUTE items = nullptr;
            // The item list belongs to the caller and is freed below on either outcome; if none
            // was given, the pointer is still null and freeing it does nothing.
            if (SUCCEEDED(link->GetIDList(&items)) && ::SHGetPathFromIDListW(items, text)) out.target = text;
            ::CoTaskMemFree(items);
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) out.working_folder = text;
            if (SUCCEEDED(link->GetDescription(text, INFOTIPSIZE))) out.description = platform::narrow(text);
        }
        persist->Release();
    }
    link->Release();
    return out;
}

// The user's folder as the older shell call names it, apart from the code under test.
fs::path shell_folder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    // On failure the path is empty, and files() would then yield the bare relative name
    // Brenvik.lnk.
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
    return folder;
}

class Shortcuts : public RealMenu {
protected:
    void SetUp() override {
        RealMenu::SetUp();
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // fs::remove accepts a missing file and also takes an empty folder, such as the one the
        // refused save puts in the desktop shortcut's place.
        for (const fs::path& file : files()) fs::remove(file);
    }
    void TearDown() override {
        for (const fs::path& file : files()) fs::remove(file);
        ::CoUninitialize();
        RealMenu::TearDown();
    }
    // The order matters: tests use index 0 for the desktop and index 1 for the Start menu's
    // programs folder.
    static std::vector<fs::path> files() {
        return {shell_folder(CSIDL_DESKTOPDIRECTORY) / "Brenvik.lnk",
                shell_folder(CSIDL_PROGRAMS) / "Brenvik.lnk"};
    }
};

TEST_F(Shortcuts, TheWorkplaceSetupWritesBothShortcutsAsTheShellReadsThemBack) {
    // Without this a shortcut left from before could pass for one written by the setup.
    ASSERT_FALSE(fs::exists(files()[0]));
    set_up_workplace_if_needed("ru");
    EXPECT_TRUE(context_menu_installed());
    EXPECT_FALSE(fs::exists(folder_ / "logs" / "error.log"));
    fs::path exe = platform::executable_path();
    ASSERT_NE(path_to_utf8(exe).find("O'Brien"), std::string::npos);
    for (const fs::path& file : files()) {
        SCOPED_TRACE(path_to_utf8(file));
        ASSERT_TRUE(fs::exists(file));
        ReadBack shortcut = read_shortcut(file);
        EXPECT_EQ(shortcut.target, exe);
        EXPECT_EQ(shortcut.working_folder, exe.parent_path());
        EXPECT_EQ(shortcut.description, "Brenvik — объединение накладных Kaspi");
    }
}

TEST_F(Shortcuts, ShortcutsOfAnotherLanguageAndTargetAreSavedOver) {
    write_language(data_dir(), "kk");
    // Passes each save on to the real writer with the same folder and name but a foreign target,
    // working folder and description. The stale files therefore lie exactly where the next
    // make_shortcuts() writes.
    struct Elsewhere final : platform::ShortcutWriter {
        void save(const platform::Shortcut& s) override {
            platform::system_shortcut_writer().save({s.folder, s.name,
                                                     utf8_to_path("C:\\Старая\\Brenvik.exe"),
                                                     utf8_to_path("C:\\Старая"), "old"});
        }
    } elsewhere;
    ASSERT_TRUE(make_shortcuts(elsewhere));
    // Confirms that the stale shortcut is really on disk, so the checks after the second call
    // prove a replacement.
    ASSERT_EQ(read_shortcut(files()[1]).target, utf8_to_path("C:\\Старая\\Brenvik.exe"));
    EXPECT_TRUE(make_shortcuts());
    for (const fs::path& file : files()) {
        ReadBack shortcut = read_shortcut(file);
        EXPECT_EQ(shortcut.target, platform::executable_path());
        EXPECT_EQ(shortcut.description, "Brenvik — Kaspi жүкқұжаттарын біріктіру");
    }
}

TEST_F(Shortcuts, AShortcutAnotherProgramReadsForAMomentIsSavedOverOnceItIsLetGo) {
    ASSERT_TRUE(make_shortcuts());
    // Held as a reader that does not share writing holds it (the shell, a virus scanner).
    const HANDLE held = ::CreateFileW(files()[0].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread reader([held] {
        // The save below starts while the file is still held, so it succeeds only if it keeps
        // trying for longer than these 800 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ::CloseHandle(held);
    });
    // The new language changes the description, which is how the last check tells a rewritten file
    // from the first one.
    write_language(data_dir(), "kk");
    // The result is kept and checked only after the join, because destroying a thread that is
    // still joinable ends the program.
    const bool saved = make_shortcuts();
    reader.join();
    EXPECT_TRUE(saved);
    EXPECT_FALSE(fs::exists(folder_ / "logs" / "error.log"));
    EXPECT_EQ(read_shortcut(files()[0]).description, "Brenvik — Kaspi жүкқұжаттарын біріктіру");
}

TEST_F(Shortcuts, AFolderThatCannotTakeTheShortcutIsLoggedOnce) {
    // A folder stands where the desktop's shortcut file belongs: the save is refused.
    fs::create_directories(files()[0]);
    EXPECT_FALSE(make_shortcuts());
    // Clears the obstacle before the checks, so a failing one does not leave it on the desktop.
    fs::remove_all(files()[0]);
    std::ifstream in(folder_ / "logs" / "error.log", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The title is in the language SetUp wrote, while the detail searched for next is English.
    EXPECT_NE(log.find("Title: Не удалось создать ярлыки"), std::string::npos) << log;
    EXPECT_NE(log.find("Brenvik.lnk could not be saved"), std::string::npos) << log;
}

// The program's own full case folding (utf8proc, as shipped), not the system's lower-casing.
TEST_F(RealMenu, AMenuNamingThisExecutableInOtherLetterCaseCountsAsInstalled) {
    // Folding turns ß into ss, the final ς into σ and the title-case ǅ into ǆ; plain lower-casing
    // would keep the ß.
    EXPECT_EQ(casefold("Straße ΣΑΣ ǅ"), "strasse σασ ǆ");
    install_context_menu_silent();
    std::wstring upper = platform::widen(exe_text());
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // If upper-casing had changed nothing, the check below would compare equal paths and prove
    // nothing about letter case.
    ASSERT_NE(platform::narrow(upper), exe_text());
    registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                         "\"" + platform::narrow(upper) + "\" \"%1\" 1");
    EXPECT_TRUE(context_menu_installed());
    // Root 0 still names this executable, so a single root with a foreign path is enough for the
    // menu to count as not installed.
    registry_.set_string(menu_key(1) + "\\shell\\01_1up\\command", "",
                         "\"C:\\Другая\\Brenvik.exe\" \"%1\" 1");
    EXPECT_FALSE(context_menu_installed());
}

}  // namespace
