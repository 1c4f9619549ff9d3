// The Windows platform layer against the real system (run under Wine by the test build).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/settings.h"
#include "foundation/trace.h"
#include "platform/app_path.h"
#include "platform/file_access.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_open.h"
#include "platform/special_folders.h"
#include "platform/ui_language.h"
#include "platform/utf8_path.h"
#include "platform/win32_text.h"
#include "platform/window_messages.h"

namespace fs = std::filesystem;
using namespace brenvik;
using namespace brenvik::platform;
using namespace std::chrono_literals;

namespace {

// Below HKEY_CURRENT_USER and kept in UTF-8, so the direct API calls have to widen it first. The
// registry tests write at or below this key, which lets a single tree deletion undo their work.
const std::string TEST_ROOT = "Software\\BrenvikWineTest";

class WindowsRegistry : public testing::Test {
protected:
    // Deleting before the test as well as after it clears what an aborted run left behind. The
    // result is ignored, since the key is usually not there yet.
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str()); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str()); }
    Registry& registry = system_registry();
};

// SetUp has removed the root, so the first set_string has to create four levels at once: the root,
// the quoted Cyrillic key, "deeper" and "still".
TEST_F(WindowsRegistry, WritesAndReadsNamedAndDefaultStringsBelowMissingParents) {
    std::string key = TEST_ROOT + "\\Ключ 'один'\\deeper\\still";
    // Quotes, backslashes, Cyrillic, a dash and a typographic apostrophe together: a detour
    // through a code page that lacks one of them would change the text and fail the comparison.
    std::string text = "\"C:\\Программа O'Brien\\Brenvik.exe\" \"%1\" 4 — «ok» \u2019";
    registry.set_string(key, "MUIVerb", text);
    registry.set_string(key, "", "default value");
    registry.set_string(key, "Empty", "");
    EXPECT_TRUE(registry.available());
    EXPECT_EQ(registry.read_string(key, "MUIVerb"), text);
    // The registry matches value names without regard to case, and the wrapper has to keep that.
    EXPECT_EQ(registry.read_string(key, "muiverb"), text);
    EXPECT_EQ(registry.read_string(key, ""), "default value");
    EXPECT_EQ(registry.read_string(key, "Empty"), "");
    // A missing value and a missing key give the same answer, nullopt; neither throws.
    EXPECT_EQ(registry.read_string(key, "Missing"), std::nullopt);
    EXPECT_EQ(registry.read_string(TEST_ROOT + "\\Nothing", ""), std::nullopt);

    // Reads the value again past the wrapper. If set_string and read_string made the same encoding
    // mistake, it would cancel out in the round trip above and show only here.
    HKEY handle = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
    // The zeroed buffer ends the string even if the value was stored without a terminator. The
    // size passed with it counts bytes, not characters.
    wchar_t raw[512] = {};
    DWORD bytes = sizeof raw;
    DWORD type = 0;
    ASSERT_EQ(::RegQueryValueExW(handle, L"MUIVerb", nullptr, &type, reinterpret_cast<BYTE*>(raw), &bytes),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(raw), widen(text)) << "stored as UTF-16 through the wide API";
}

// set_string creates the key, then a DWORD is put beside its string with the raw API. The value
// exists, yet reads as nullopt, so a caller of read_string can't tell a wrong type from a missing
// value.
TEST_F(WindowsRegistry, ReadsNothingFromAValueThatIsNotAString) {
    registry.set_string(TEST_ROOT, "", "x");
    DWORD number = 7;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str(), L"Number", REG_DWORD, &number,
                                sizeof number),
              ERROR_SUCCESS);
    EXPECT_EQ(registry.read_string(TEST_ROOT, "Number"), std::nullopt);
}

TEST_F(WindowsRegistry, EnumeratesSubkeysAndDeletesOnlyKeysWithoutSubkeys) {
    // Each name gets a subkey "x", created in the same call, so that the deletions below meet a
    // key that still has something under it.
    for (const char* name : {"Бета", "alpha", "Gamma"})
        registry.set_string(TEST_ROOT + "\\" + name + "\\x", "", "v");
    std::vector<std::string> names;
    // Indexes run from 0 until subkey_at gives nullopt. Nothing is deleted during the loop, as
    // that would shift the indexes and skip names.
    for (size_t i = 0; auto name = registry.subkey_at(TEST_ROOT, i); ++i) names.push_back(*name);
    // The registry's own order is not part of the check. Sorted by bytes, "G" (0x47) comes before
    // "a" (0x61), and both before Cyrillic, whose UTF-8 bytes start at 0xD0.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "alpha", "Бета"}));
    EXPECT_EQ(registry.subkey_at(TEST_ROOT + "\\Missing", 0), std::nullopt);

    EXPECT_TRUE(registry.can_open(TEST_ROOT + "\\alpha"));
    // The order of these steps is the test: alpha is refused while "x" is below it, goes once "x"
    // is gone, and a second deletion reports false because the key no longer exists.
    EXPECT_FALSE(registry.delete_key(TEST_ROOT + "\\alpha"));
    EXPECT_TRUE(registry.delete_key(TEST_ROOT + "\\alpha\\x"));
    EXPECT_TRUE(registry.delete_key(TEST_ROOT + "\\alpha"));
    EXPECT_FALSE(registry.can_open(TEST_ROOT + "\\alpha"));
    EXPECT_FALSE(registry.delete_key(TEST_ROOT + "\\alpha"));
}

// The helper is looked for beside the running test program, so the build has to put both into one
// folder.
fs::path args_helper() {
    return executable_path().parent_path() / "args_helper.exe";
}

// The 20 s default is only a guard against a hanging child; a test of the time limit passes its
// own.
ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit = 20s) {
    return system_process_runner().run(program, args, limit);
}

// Windows hands a child one command line, which the helper splits with CommandLineToArgvW, so the
// runner's quoting must survive that. For example, "C:\dir with space\" needs its last backslash
// doubled before the closing quote, or the quote would count as text and the next argument would
// run into this one. In a\\"b the two backslashes before the quote become four, and one more
// escapes the quote itself.
TEST(WindowsProcess, PassesEveryArgumentExactly) {
    std::vector<std::string> args = {
        "plain",
        "two words",
        "",
        "say \"hi\"",
        "C:\\dir with space\\",
        "a\\\\\"b",
        "tail\\\\",
        "Программа O'Brien",
        "\u2018typographic\u2019 \u201Aquotes\u201B",
        "%1 & | < > ^",
        "$s = New-Object -ComObject WScript.Shell; $l.TargetPath = 'C:\\O''Brien\\Brenvik.exe'"};
    ProcessResult result = run(path_to_utf8(args_helper()), args);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    // The helper's brackets make blanks at either end of an argument visible, and a split or
    // merged argument changes the number of lines.
    std::string expected;
    for (const std::string& arg : args) expected += "[" + arg + "]\n";
    EXPECT_EQ(result.output, expected);
}

TEST(WindowsProcess, CapturesBothStreamsAndTheExitCode) {
    ProcessResult exit_code = run(path_to_utf8(args_helper()), {"--exit", "7"});
    EXPECT_EQ(exit_code.exit_code, 7);
    ProcessResult streams = run(path_to_utf8(args_helper()), {"--stderr", "ошибка"});
    EXPECT_EQ(streams.exit_code, 0);
    // Both streams arrive in one string, in the order in which the helper writes them: standard
    // output first, then the error output.
    EXPECT_EQ(streams.output, "out\nошибка\n");
}

TEST(WindowsProcess, FindsAProgramByNameOnTheSearchPath) {
    ProcessResult result = run("cmd", {"/c", "echo", "hello"});
    EXPECT_EQ(result.exit_code, 0);
    // The line end that cmd writes stays as it is; the runner does not turn "\r\n" into "\n".
    EXPECT_EQ(result.output, "hello\r\n");
}

TEST(WindowsProcess, EndsAChildThatOutlivesTheTimeLimit) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = run(path_to_utf8(args_helper()), {"--sleep"}, 500ms);
    EXPECT_TRUE(result.timed_out);
    // The child would sleep for 60 s. Ending below 15 s proves that it was not waited out, and
    // leaves a slow machine ample room beyond the 500 ms limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

TEST(WindowsProcess, ReportsAProgramThatCannotStart) {
    // A failed start is an exception, not an exit code, so it can't be mistaken for a program that
    // ran and failed.
    EXPECT_THROW(run("brenvik-no-such-program", {}), ProcessStartError);
}

TEST(WindowsFolders, DesktopAndProgramsAreAbsoluteFoldersOfTheUser) {
    fs::path desktop = special_folder(SpecialFolder::desktop);
    fs::path programs = special_folder(SpecialFolder::programs);
    EXPECT_TRUE(desktop.is_absolute()) << desktop;
    EXPECT_EQ(desktop.filename(), "Desktop");
    EXPECT_TRUE(programs.is_absolute()) << programs;
    EXPECT_EQ(programs.filename(), "Programs");
    EXPECT_EQ(programs.parent_path().filename(), "Start Menu");
}

TEST(WindowsSystem, InterfaceLanguageComesFromTheSystem) {
    std::optional<std::uint16_t> id = user_ui_language();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, ::GetUserDefaultUILanguage());
    // The test build starts Wine once with a Kazakh and once with an English locale.
    if (const char* expected = std::getenv("BRENVIK_EXPECT_LANGUAGE")) {
        // Compared only when the variable is set, so that the test can also run under a locale
        // nobody announced.
        EXPECT_EQ(system_language(), expected);
    }
}

TEST(WindowsSystem, ExecutablePathAndProgramFolder) {
    fs::path exe = executable_path();
    // Tied to the name of the build target; the pattern in function_of expects the same name.
    EXPECT_EQ(exe.filename(), "platform_wine.exe");
    EXPECT_TRUE(fs::is_regular_file(exe));
    // app_dir resolves links, hence the comparison with the canonical path rather than with exe
    // itself.
    EXPECT_EQ(app_dir(), fs::canonical(exe).parent_path());
}

// A second process that holds a file open for reading and writing, sharing it as `share` says, for as
// long as the object lives.
class HeldFile {
public:
    // Starts the helper with --hold and returns once it has the file open or the wait is over. It
    // does not throw: a test has to ask holding() before it relies on the file being held. The
    // helper ends by itself after a minute, which also bounds the hold.
    HeldFile(const fs::path& file, DWORD share) {
        const fs::path ready = file.parent_path() / "held.ready";
        // A marker left by an earlier holder would end the wait below before this process has
        // opened the file.
        fs::remove(ready);
        // The paths are quoted because the test folder has a blank in its name. The string is not
        // const, as CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + args_helper().wstring() + L"\" --hold \"" + file.wstring() + L"\" " +
                               std::to_wstring(share) + L" \"" + ready.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                              nullptr, &startup, &process_)) {
            return;
        }
        // Waits at most 200 × 50 ms = 10 s. The helper creates the marker after opening the file,
        // so its presence proves the hold; if the open fails, the helper exits without it and the
        // wait runs to its end.
        for (int i = 0; i < 200 && !fs::exists(ready); ++i) std::this_thread::sleep_for(50ms);
        holding_ = fs::exists(ready);
    }
    // Termination is only requested by TerminateProcess, so the wait that follows matters: once
    // the process has ended, its handle on the file is closed, and the caller can replace or
    // delete the file.
    ~HeldFile() {
        // No process was started, so there is nothing to end or close.
        if (!process_.hProcess) return;
        ::TerminateProcess(process_.hProcess, 0);
        ::WaitForSingleObject(process_.hProcess, 5000);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    // A copy would terminate the process and close its handles a second time.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool holding() const { return holding_; }

private:
    PROCESS_INFORMATION process_{};
    bool holding_ = false;
};

// Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
// statement, so it can't cause a sharing conflict in the calls that follow.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a fresh folder with a target holding "old" and a replacement holding "new", so
// the content alone tells whether a replacement took place. The folder's name has Cyrillic letters
// and a blank, which takes the file calls through such paths too.
class WindowsFiles : public testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / "brenvik файлы";
    fs::path target_ = folder_ / "waybill_history.csv";
    fs::path replacement_ = folder_ / "waybill_history.tmp";
    void SetUp() override {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        write_text(target_, "old");
        write_text(replacement_, "new");
    }
    void TearDown() override { fs::remove_all(folder_); }
};

// A spreadsheet program holds the history open in one of these ways. Reading works whenever the
// holder shares reading. Replacing cannot work unless it shares deleting (and even then the system may
// refuse a file that is open); a refusal comes after the time allowed, says the file is in use and
// leaves both files as they were.
TEST_F(WindowsFiles, AFileHeldByAnotherProgramIsReadWhereItsSharingAllowsAndReplacedOnlyWhenFree) {
    const DWORD modes[] = {0,
                           FILE_SHARE_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                           FILE_SHARE_DELETE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    for (DWORD share : modes) {
        // Called again for each mode, since a successful replacement uses up the replacement file.
        // The holder of the previous round was destroyed at the end of the loop's body, so the
        // folder can be removed.
        SetUp();
        HeldFile held(target_, share);
        ASSERT_TRUE(held.holding()) << share;
        const bool readable = (share & FILE_SHARE_READ) != 0;
        // Either outcome is checked against the mode: a read that succeeds requires
        // FILE_SHARE_READ, and one that throws requires its absence and the kind in_use.
        try {
            EXPECT_EQ(read_whole_file(target_), "old") << share;
            EXPECT_TRUE(readable) << "read although not shared for reading: " << share;
        } catch (const fs::filesystem_error& e) {
            EXPECT_FALSE(readable) << share << ": " << e.what();
            EXPECT_EQ(file_error_kind(e.code()), FileErrorKind::in_use) << share << ": " << e.what();
        }
        // Taken after the read, so that only the replacement counts towards the 300 ms.
        const auto start = std::chrono::steady_clock::now();
        try {
            replace_file(replacement_, target_, 300ms);
            EXPECT_NE(share & FILE_SHARE_DELETE, 0u)
                << "replaced although not shared for deleting: " << share;
            EXPECT_FALSE(fs::exists(replacement_)) << share;
        } catch (const fs::filesystem_error& e) {
            const FileErrorKind kind = file_error_kind(e.code());
            EXPECT_TRUE(kind == FileErrorKind::in_use || kind == FileErrorKind::access_denied)
                << share << ": " << e.what();
            // It was tried again for the time allowed before giving up.
            EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << share;
            EXPECT_TRUE(fs::exists(replacement_)) << share;
            // With the holder still running, the old content can be read back only in the modes
            // that share reading; in the others the existence of the replacement has to do.
            if (readable) {
                EXPECT_EQ(read_whole_file(target_), "old") << share;
            }
        }
    }
}

TEST_F(WindowsFiles, ReplacingWaitsForAProgramThatLetsTheFileGo) {
    // Share 0 refuses any other opening, so the replacement can't succeed before the holder is
    // gone. The pointer lets the thread end the hold early; until join, only that thread may touch
    // it.
    auto held = std::make_unique<HeldFile>(target_, 0);
    ASSERT_TRUE(held->holding());
    std::thread release([&held] {
        std::this_thread::sleep_for(500ms);
        held.reset();
    });
    // The file comes free after about 500 ms, well within the 10 s allowed. EXPECT rather than
    // ASSERT matters here: leaving the test before join would destroy a running thread and end the
    // whole program.
    EXPECT_NO_THROW(replace_file(replacement_, target_, 10s));
    release.join();
    EXPECT_EQ(read_whole_file(target_), "new");
    EXPECT_FALSE(fs::exists(replacement_));
}

// Old sheets go where the seller can take them back from; one held open by a viewer stays, and says so,
// as does one that was gone already.
TEST_F(WindowsFiles, DiscardedFilesLeaveTheFolderOneHeldOpenStaysAndSaysWhy) {
    EXPECT_TRUE(discards_to_recycle_bin());
    const fs::path sheet = folder_ / "Заказы_Brenvik_MERGED.pdf";
    write_text(sheet, "sheet");
    // Here nullopt means success; a failure comes back as its kind instead of being thrown.
    EXPECT_EQ(discard_file(sheet), std::nullopt);
    EXPECT_FALSE(fs::exists(sheet));
    EXPECT_EQ(discard_file(folder_ / "missing.pdf"), FileErrorKind::not_found);

    // Sharing for reading but not for deleting blocks the discard, while the test can still read
    // the file to see that it is unchanged.
    HeldFile held(target_, FILE_SHARE_READ);
    ASSERT_TRUE(held.holding());
    EXPECT_EQ(discard_file(target_), FileErrorKind::in_use);
    EXPECT_EQ(read_whole_file(target_), "old");
}

// Wine, like Windows before 10 1607 or with long paths switched off, keeps the 260-character limit for
// the program: a path beyond it is named as too long instead of looking like a missing folder.
TEST_F(WindowsFiles, APathBeyondTheLimitIsTooLongWhereLongPathsAreOff) {
    using Query = BOOLEAN(WINAPI*)();
    // Looked up at run time because an older ntdll may not have the function. If it is missing,
    // long paths count as off and the test goes on.
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlAreLongPathsEnabled")));
    if (query && query()) GTEST_SKIP() << "long paths are switched on for this system";

    // Each turn adds 21 characters, separator included, until the path has at least 240, so it
    // ends between 240 and 260. One level up, the short name adds 13 and gives 232 to 252, below
    // the limit of 260; in the deepest folder the long name adds 27 and gives 267 to 287, beyond
    // it. The assertions below catch a temporary folder that upsets this sum.
    fs::path deep = folder_;
    while (deep.native().size() < MAX_PATH - 20) deep /= L"Накладные за декабрь";
    const fs::path inside = deep.parent_path() / L"короткое.pdf";
    ASSERT_LT(fs::absolute(inside).native().size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_GE(fs::absolute(deep / L"объединённые накладные.pdf").native().size(),
              static_cast<std::size_t>(MAX_PATH));
    EXPECT_FALSE(beyond_path_limit(inside));
    EXPECT_TRUE(beyond_path_limit(deep / L"объединённые накладные.pdf"));

    fs::create_directories(inside.parent_path());
    std::FILE* fits = create_file(inside);
    ASSERT_NE(fits, nullptr);
    std::fclose(fits);
    // Wine itself would make such a folder and file; the program must not.
    std::error_code ignored;
    // The error is taken but not looked at, because systems differ on whether this folder can be
    // made; the check that counts is the one on create_file.
    fs::create_directories(deep, ignored);
    // Cleared so that the value checked below must come from create_file and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(create_file(deep / L"объединённые накладные.pdf"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(WindowsFileErrors, SystemCodesOfTheFileCallsHaveTheirKinds) {
    // Builds the error as the system category carries it, with the raw Windows code as its value,
    // so the mapping is tested without provoking each failure on a disk.
    const auto kind = [](DWORD code) {
        return file_error_kind(std::error_code(static_cast<int>(code), std::system_category()));
    };
    EXPECT_EQ(kind(ERROR_SHARING_VIOLATION), FileErrorKind::in_use);
    EXPECT_EQ(kind(ERROR_LOCK_VIOLATION), FileErrorKind::in_use);
    EXPECT_EQ(kind(ERROR_DISK_FULL), FileErrorKind::disk_full);
    EXPECT_EQ(kind(ERROR_HANDLE_DISK_FULL), FileErrorKind::disk_full);
    EXPECT_EQ(kind(ERROR_FILENAME_EXCED_RANGE), FileErrorKind::name_too_long);
    EXPECT_EQ(kind(ERROR_ACCESS_DENIED), FileErrorKind::access_denied);
    EXPECT_EQ(kind(ERROR_WRITE_PROTECT), FileErrorKind::read_only);
    // A code without a kind of its own falls to other.
    EXPECT_EQ(kind(ERROR_INVALID_FUNCTION), FileErrorKind::other);
}

TEST(WindowsShell, APageOfTheProgramFolderBecomesAFileAddress) {
    // Backslashes become slashes and the drive's colon stays, while a blank turns into %20 and
    // other letters into their UTF-8 bytes: "А" is %D0%90.
    EXPECT_EQ(
        file_url(utf8_to_path("C:\\users\\Айгерим\\Мои накладные\\help\\Instruction.html")),
        "file:///C:/users/%D0%90%D0%B9%D0%B3%D0%B5%D1%80%D0%B8%D0%BC/"
        "%D0%9C%D0%BE%D0%B8%20%D0%BD%D0%B0%D0%BA%D0%BB%D0%B0%D0%B4%D0%BD%D1%8B%D0%B5/help/Instruction.html");
}

// The messages a window of the test's own is given, in order.
std::vector<UINT> given_messages;

// Notes three kinds of message and passes each message on, noted or not. Creating the window
// depends on that: without the default answer to WM_NCCREATE, CreateWindowExW would fail.
LRESULT CALLBACK note_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_LBUTTONDOWN || message == WM_KEYDOWN || message == WM_COMMAND)
        given_messages.push_back(message);
    return ::DefWindowProcW(window, message, w, l);
}

// A click, a key press and a command (as a button sends it) that come while a window is being drawn wait
// for the window's own loop, each still for that window: handling the drawing takes none of them.
TEST(WindowsWindowMessages, DrawingLeavesClicksKeysAndCommandsQueuedForTheirWindowInOrder) {
    WNDCLASSW kind{};
    kind.lpfnWndProc = note_message;
    kind.hInstance = ::GetModuleHandleW(nullptr);
    kind.lpszClassName = L"BrenvikNotesMessages";
    ASSERT_NE(::RegisterClassW(&kind), 0);
    // A window for messages alone, which needs no display.
    HWND window = ::CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    kind.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    given_messages.clear();
    const std::vector<UINT> sent = {WM_LBUTTONDOWN, WM_KEYDOWN, WM_COMMAND};
    // Posted, not sent: the messages wait in this thread's queue, whereas SendMessageW would call
    // note_message at once and leave nothing to test.
    for (UINT message : sent) ASSERT_TRUE(::PostMessageW(window, message, 0, 0));

    EXPECT_TRUE(handle_drawing_messages());
    EXPECT_TRUE(given_messages.empty());

    // Plays the part of the window's own loop. What handle_drawing_messages had swallowed would be
    // missing from the list, and what it had put back in another order would be out of place.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    EXPECT_EQ(given_messages, sent);
    ::DestroyWindow(window);
    ::UnregisterClassW(kind.lpszClassName, kind.hInstance);
}

// Must keep a frame of its own: inlined into its caller, it would have no address for the trace to
// be compared with.
__attribute__((noinline)) void throw_deep_inside() {
    throw std::runtime_error("boom");
}

// Its catch block passes the same exception on with a bare throw, which gives the trace test a
// second throw to be misled by.
__attribute__((noinline)) void rethrow_after_cleanup() {
    try {
        throw_deep_inside();
    } catch (...) {
        throw;
    }
}

// The trace is taken inside the handler, while the exception is still the current one. If work
// does not throw, the result is empty and the callers' check for at least three lines fails.
std::string trace_of(void (*work)()) {
    try {
        work();
    } catch (...) {
        return failure_trace(std::current_exception());
    }
    return {};
}

// The start of the function that holds the call before a logged return address "module+0xoffset".
std::uintptr_t function_of(const std::string& line) {
    static const std::regex frame(R"(^  at \?\? \(platform_wine\.exe\+0x([0-9a-f]+)\)$)");
    std::smatch m;
    if (!std::regex_match(line, m, frame)) return 0;
    // The log holds an offset into the module; adding the address at which the module is loaded
    // now turns it back into a code address.
    const auto pc =
        reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) + std::stoull(m[1], nullptr, 16);
    DWORD64 base = 0;
    // A return address points behind its call. When the call is a function's last instruction, as
    // one that throws can be, that is already the next function, so the lookup uses the byte
    // before. BeginAddress is relative to base, which the call fills in.
    PRUNTIME_FUNCTION entry = ::RtlLookupFunctionEntry(pc - 1, &base, nullptr);
    return entry ? static_cast<std::uintptr_t>(base + entry->BeginAddress) : 0;
}

std::vector<std::string> trace_lines(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    // A line end at the close of the trace adds no empty last line, so back() is the line with the
    // exception's type and message.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Declared outside the unnamed namespace so that the trace tests get the address of the program's
// main; within it, the name would stand for a different function.
int main(int, char**);

namespace {

TEST(WindowsTrace, RunsFromMainToTheThrowSiteAndHoldsNothingElse) {
    for (auto work : {&throw_deep_inside, &rethrow_after_cleanup}) {
        const std::string trace = trace_of(work);
        std::vector<std::string> lines = trace_lines(trace);
        // The least a full trace can have: main, the throw site and the message.
        ASSERT_GE(lines.size(), 3u) << trace;
        EXPECT_EQ(lines.back(), "std::runtime_error: boom");
        // With the message taken off, each line left has to be a frame of this program. The oldest
        // call comes first, so start-up code would show before main and the runtime's throwing
        // code after the throw site.
        lines.pop_back();
        for (const std::string& line : lines)
            EXPECT_NE(function_of(line), 0u) << "not a frame of the program: " << line;
        EXPECT_EQ(function_of(lines.front()), reinterpret_cast<std::uintptr_t>(&main)) << trace;
        // A rethrow keeps the place of the first throw.
        EXPECT_EQ(function_of(lines.back()), reinterpret_cast<std::uintptr_t>(&throw_deep_inside)) << trace;
    }
}

// make_exception_ptr wraps an error that no throw statement of the program raised, so there is no
// place to report. The trace then begins with a line saying so, which moves main to the second
// line.
TEST(WindowsTrace, WithoutARecordedThrowShowsTheCallsUpToTheHandlerFromMain) {
    const std::string trace = failure_trace(std::make_exception_ptr(std::logic_error("never thrown")));
    std::vector<std::string> lines = trace_lines(trace);
    ASSERT_GE(lines.size(), 3u) << trace;
    EXPECT_EQ(lines.front(), "Throw site not recorded; calls up to the handler:");
    EXPECT_EQ(function_of(lines[1]), reinterpret_cast<std::uintptr_t>(&main)) << trace;
    EXPECT_EQ(lines.back(), "std::logic_error: never thrown");
}

}  // namespace
