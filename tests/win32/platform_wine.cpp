// The Windows platform layer against the real system (run under Wine by the test build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/settings.h"
#include "platform/app_path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/ui_language.h"
#include "platform/utf8_path.h"
#include "platform/win32_text.h"

namespace fs = std::filesystem;
using namespace brenvik;
using namespace brenvik::platform;
using namespace std::chrono_literals;

namespace {

const std::string TEST_ROOT = "Software\\BrenvikWineTest";

class WindowsRegistry : public testing::Test {
protected:
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str()); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str()); }
    Registry& registry = system_registry();
};

TEST_F(WindowsRegistry, WritesAndReadsNamedAndDefaultStringsBelowMissingParents) {
    std::string key = TEST_ROOT + "\\Ключ 'один'\\deeper\\still";
    std::string text = "\"C:\\Программа O'Brien\\Brenvik.exe\" \"%1\" 4 — «ok» \u2019";
    registry.set_string(key, "MUIVerb", text);
    registry.set_string(key, "", "default value");
    registry.set_string(key, "Empty", "");
    EXPECT_TRUE(registry.available());
    EXPECT_EQ(registry.read_string(key, "MUIVerb"), text);
    EXPECT_EQ(registry.read_string(key, "muiverb"), text);
    EXPECT_EQ(registry.read_string(key, ""), "default value");
    EXPECT_EQ(registry.read_string(key, "Empty"), "");
    EXPECT_EQ(registry.read_string(key, "Missing"), std::nullopt);
    EXPECT_EQ(registry.read_string(TEST_ROOT + "\\Nothing", ""), std::nullopt);

    HKEY handle = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
    wchar_t raw[512] = {};
    DWORD bytes = sizeof raw;
    DWORD type = 0;
    ASSERT_EQ(::RegQueryValueExW(handle, L"MUIVerb", nullptr, &type, reinterpret_cast<BYTE*>(raw), &bytes),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(raw), widen(text)) << "stored as UTF-16 through the wide API";
}

TEST_F(WindowsRegistry, ReadsNothingFromAValueThatIsNotAString) {
    registry.set_string(TEST_ROOT, "", "x");
    DWORD number = 7;
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, widen(TEST_ROOT).c_str(), L"Number", REG_DWORD, &number,
                                sizeof number),
              ERROR_SUCCESS);
    EXPECT_EQ(registry.read_string(TEST_ROOT, "Number"), std::nullopt);
}

TEST_F(WindowsRegistry, EnumeratesSubkeysAndDeletesOnlyKeysWithoutSubkeys) {
    for (const char* name : {"Бета", "alpha", "Gamma"})
        registry.set_string(TEST_ROOT + "\\" + name + "\\x", "", "v");
    std::vector<std::string> names;
    for (size_t i = 0; auto name = registry.subkey_at(TEST_ROOT, i); ++i) names.push_back(*name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "alpha", "Бета"}));
    EXPECT_EQ(registry.subkey_at(TEST_ROOT + "\\Missing", 0), std::nullopt);

    EXPECT_TRUE(registry.can_open(TEST_ROOT + "\\alpha"));
    EXPECT_FALSE(registry.delete_key(TEST_ROOT + "\\alpha"));
    EXPECT_TRUE(registry.delete_key(TEST_ROOT + "\\alpha\\x"));
    EXPECT_TRUE(registry.delete_key(TEST_ROOT + "\\alpha"));
    EXPECT_FALSE(registry.can_open(TEST_ROOT + "\\alpha"));
    EXPECT_FALSE(registry.delete_key(TEST_ROOT + "\\alpha"));
}

fs::path args_helper() {
    return executable_path().parent_path() / "args_helper.exe";
}

ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit = 20s) {
    return system_process_runner().run(program, args, limit);
}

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
    std::string expected;
    for (const std::string& arg : args) expected += "[" + arg + "]\n";
    EXPECT_EQ(result.output, expected);
}

TEST(WindowsProcess, CapturesBothStreamsAndTheExitCode) {
    ProcessResult exit_code = run(path_to_utf8(args_helper()), {"--exit", "7"});
    EXPECT_EQ(exit_code.exit_code, 7);
    ProcessResult streams = run(path_to_utf8(args_helper()), {"--stderr", "ошибка"});
    EXPECT_EQ(streams.exit_code, 0);
    EXPECT_EQ(streams.output, "out\nошибка\n");
}

TEST(WindowsProcess, FindsAProgramByNameOnTheSearchPath) {
    ProcessResult result = run("cmd", {"/c", "echo", "hello"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "hello\r\n");
}

TEST(WindowsProcess, EndsAChildThatOutlivesTheTimeLimit) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = run(path_to_utf8(args_helper()), {"--sleep"}, 500ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

TEST(WindowsProcess, ReportsAProgramThatCannotStart) {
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
        EXPECT_EQ(system_language(), expected);
    }
}

TEST(WindowsSystem, ExecutablePathAndProgramFolder) {
    fs::path exe = executable_path();
    EXPECT_EQ(exe.filename(), "platform_wine.exe");
    EXPECT_TRUE(fs::is_regular_file(exe));
    EXPECT_EQ(app_dir(), fs::canonical(exe).parent_path());
}

}  // namespace
