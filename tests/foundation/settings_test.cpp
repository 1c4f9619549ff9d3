/*
 * Checks how settings are kept in data/settings.json below a given folder: the exact bytes
 * written, how damaged or odd content reads, what a failed write leaves behind, and how the
 * language in force follows the saved one. Tests with the Settings fixture pass a temporary folder
 * to the functions. The tests of the user's own data folder redirect the environment variable it
 * comes from instead, and put it back at the end. Whole files are compared where possible, so a
 * write that loses or moves another member fails as surely as one that stores a wrong value.
 */
#include "foundation/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;
using nlohmann::ordered_json;
using ::testing::HasSubstr;
using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

namespace {

#ifdef _WIN32
// Expected files are spelled with bare line feeds and passed through with_line_ends, so one text
// serves both systems.
constexpr std::string_view LINE_END = "\r\n";
#else
constexpr std::string_view LINE_END = "\n";
#endif

// Text with "\n" line ends as this system writes it.
std::string with_line_ends(std::string_view text) {
    // Changes real line feeds alone. An escaped one inside a JSON string is a backslash and the
    // letter n, and stays as it is.
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += LINE_END;
        } else {
            out += c;
        }
    }
    return out;
}

// No value means that the variable is removed, which is not the same as setting it to an empty
// text.
void set_env(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        // The 1 allows an existing value to be replaced; with 0 the old one would stay.
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

// Copies the text at once, because the pointer from getenv may stop being valid when the
// environment changes. An unset variable gives no value, so it can be told from an empty one.
std::optional<std::string> get_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Points the user's data folder into a temporary folder for the test's lifetime.
class UserFolder {
public:
#ifdef _WIN32
    static constexpr const char* VARIABLE = "LOCALAPPDATA";
#else
    static constexpr const char* VARIABLE = "HOME";
#endif
    // The old value is read in the initialiser, before the body overwrites the variable. An object
    // of this class must exist before data_dir or current_language is called, or they would work
    // in the real user's folder.
    UserFolder() : saved_(get_env(VARIABLE)) {
        set_env(VARIABLE, path_to_utf8(home_.path()));
    }
    // The body runs before the members are destroyed, so the variable points back to its old place
    // by the time the temporary folder goes.
    ~UserFolder() {
        set_env(VARIABLE, saved_);
    }
    const fs::path& home() const {
        return home_.path();
    }
    // Spelled out here instead of asking data_dir, so that the function is checked against an
    // independent answer. It creates nothing.
    fs::path expected_data_dir() const {
#ifdef _WIN32
        return home() / "Brenvik";
#else
        return home() / ".local" / "share" / "Brenvik";
#endif
    }

private:
    TempDir home_;
    std::optional<std::string> saved_;
};

// Each test gets an object of its own, and with it a new, empty folder.
class Settings : public ::testing::Test {
protected:
    fs::path settings_file() const { return dir_.path() / "data" / "settings.json"; }
    // Writes the bytes as given, past the program's own writer, so a test can put down content
    // that the writer would not produce.
    void save(std::string_view bytes) const { write_file(settings_file(), bytes); }
    std::string saved() const { return read_file(settings_file()); }

    TempDir dir_;
};

}  // namespace

// --- The file's layout ---

TEST_F(Settings, WritesTheObjectWithTwoSpaceIndentationAndNoFinalLineEnd) {
    struct Case {
        std::string_view json;
        std::string_view expected;
    };
    // Empty lists and objects stay on one line, while filled ones open a level of two more spaces.
    // Letters outside ASCII are kept as they are; quotes, backslashes and control characters are
    // escaped.
    const Case cases[] = {
        {"{}", "{}"},
        {R"({"lang":"kk","workplace_ready":true})", "{\n  \"lang\": \"kk\",\n  \"workplace_ready\": true\n}"},
        {R"({"a":[],"b":{},"c":[1,{"d":null}]})",
         "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": null\n    }\n  ]\n}"},
        {R"({"name":"Әлия \"Қ\" \\ \t\u0001"})", "{\n  \"name\": \"Әлия \\\"Қ\\\" \\\\ \\t\\u0001\"\n}"},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so from the second on this also replaces the file of the
        // case before.
        _write_all(dir_.path(), ordered_json::parse(c.json));
        EXPECT_EQ(saved(), with_line_ends(c.expected)) << c.json;
        // After a successful write the temporary file must be gone.
        EXPECT_FALSE(fs::exists(dir_.path() / "data" / "settings.tmp"));
    }
}

namespace {

// What Python's json module writes for the same object with indent=2 and ensure_ascii=False, the
// layout the settings files have always had. Nothing when Python is not at hand.
std::optional<std::string> reference_layout(const fs::path& json_file, const fs::path& out_file) {
    // The Python code uses single quotes inside, as the shell's double quotes surround it. The
    // paths are quoted for spaces. The empty newline argument stops Python from translating line
    // ends, so the file holds bare line feeds on any system.
    const std::string command =
        "python3 -c \"import json,sys; o=json.load(open(sys.argv[1],encoding='utf-8')); "
        "open(sys.argv[2],'w',encoding='utf-8',newline='').write("
        "json.dumps(o,indent=2,ensure_ascii=False))\" \"" +
        path_to_utf8(json_file) + "\" \"" + path_to_utf8(out_file) + "\"";
    // A non-zero status covers a missing Python as well as a script that failed.
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return read_file(out_file);
}

}  // namespace

TEST_F(Settings, LayoutMatchesTheReferenceWriterAndReadsBackUnchanged) {
    // The whole numbers reach both ends of the signed 64-bit range and the top of the unsigned
    // one, and the floats include the smallest and largest doubles and values around the change to
    // exponent form. For the repeated name in the last input Python keeps the first place and the
    // last value, so a: 3 is expected before b: 2.
    const std::string_view inputs[] = {
        "{}",
        R"({"lang": "ru", "workplace_ready": true, "extra": false, "none": null})",
        R"({"nested": {"list": [1, [2, []], {}, [{}]], "deep": {"a": {"b": {"c": []}}}}, "empty_list": [], "empty_object": {}})",
        R"({"esc": "quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f bell \u0007 esc \u001b us \u001f del \u007f nul \u0000"})",
        R"({"kk": "Қазақша: әіңғүұқөһ ӘІҢҒҮҰҚӨҺ", "ru": "Ёжик в тумане", "emoji": "\ud83d\ude00", "nbsp": "\u00a0\u2028"})",
        R"({"Ключ \"с\" кавычками": 1, "": "empty key"})",
        R"({"ints": [0, -0, 1, -17, 9223372036854775807, -9223372036854775808, 18446744073709551615]})",
        R"({"floats": [1.5, 1e100, 1E5, 0.1, -0.0, 0.0, 1.0, 1e16, 1e15, 9999999999999998.0, 0.0001, 0.00001,
             123456.789, 2.5e-5, 5e-324, 1.7976931348623157e308, -1.25e-7, 3.141592653589793, 1e22, 1e-7, 100.0]})",
        R"({"a": 1, "b": 2, "a": 3})",
    };
    for (std::string_view input : inputs) {
        write_file(dir_.path() / "input.json", input);
        std::optional<std::string> expected =
            reference_layout(dir_.path() / "input.json", dir_.path() / "ref.txt");
        // Ends the whole test as skipped, so a machine without Python does not report a pass.
        if (!expected) GTEST_SKIP() << "python3 is not available";
        ordered_json object = ordered_json::parse(input);
        _write_all(dir_.path(), object);
        // The reference has bare line feeds, so it is brought to this system's line ends before
        // comparing.
        EXPECT_EQ(saved(), with_line_ends(*expected)) << input;
        EXPECT_EQ(_read_all(dir_.path()), object) << input;
    }
}

// --- Reading ---

TEST_F(Settings, WithoutAFileNothingIsSavedAndNothingIsCreated) {
    EXPECT_EQ(_read_all(dir_.path()), ordered_json::object());
    EXPECT_EQ(read_language(dir_.path()), std::nullopt);
    EXPECT_FALSE(read_flag(dir_.path(), "workplace_ready"));
    EXPECT_FALSE(read_flag(dir_.path(), "lang"));
    // Checked after the reads: asking for a setting must not create the folder.
    EXPECT_FALSE(fs::exists(dir_.path() / "data"));
}

TEST_F(Settings, DamagedFilesReadAsEmptyAndTheNextWriteReplacesThem) {
    // Some are valid JSON but no object; others are blank, cut short, followed by other text,
    // badly encoded or nested 100,000 deep. Several still show a readable "lang": "kk". They must
    // read as empty all the same: a damaged file is refused as a whole and not searched for good
    // parts.
    const std::string damaged[] = {
        "[]",
        "[{\"lang\": \"kk\"}]",
        "\"kk\"",
        "42",
        "true",
        "null",
        "",
        "   ",
        "not json",
        "{\"lang\": \"kk\"",
        "{\"lang\": \"kk\"} trailing",
        "{'lang': 'kk'}",
        "{\"lang\": \"kk\",}",
        "\xEF\xBB\xBF{\"lang\": \"kk\"}",
        "{\"lang\": \"k\xFF\"}",
        "{\"lang\": \"kk\", \"x\": \"\xC0\xAF\"}",
        "{\"lang\": \"kk\", \"x\": \"\xED\xA0\x80\"}",
        "{\"lang\": \"kk\", \"x\": \"\\ud800\"}",
        "{\"lang\": \"kk\", \"x\": NaN}",
        std::string("\xFF\xFE{\0\"\0}\0", 8),
        std::string("{\"lang\": \"kk\"}\0", 15),
        "{\"lang\": \"kk\", \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& bytes : damaged) {
        // Two of the texts contain NUL bytes and are built with explicit lengths, 8 and 15, since
        // a plain literal would end at the first NUL. The string view carries the length on to the
        // file.
        save(bytes);
        // The message is cut to 40 bytes, as the deeply nested text would fill it with 200,000
        // brackets.
        EXPECT_EQ(_read_all(dir_.path()), ordered_json::object()) << bytes.substr(0, 40);
        EXPECT_EQ(read_language(dir_.path()), std::nullopt) << bytes.substr(0, 40);
        EXPECT_FALSE(read_flag(dir_.path(), "lang")) << bytes.substr(0, 40);
        // The write starts from the empty object, so nothing of the damaged text may remain beside
        // the language.
        write_language(dir_.path(), "kk");
        EXPECT_EQ(saved(), with_line_ends("{\n  \"lang\": \"kk\"\n}")) << bytes.substr(0, 40);
    }
}

TEST_F(Settings, ASettingsFileThatIsAFolderReadsAsEmpty) {
    // Putting a file below settings.json makes that name a folder, which cannot be read as a file.
    write_file(settings_file() / "inside.txt", "x");
    EXPECT_EQ(_read_all(dir_.path()), ordered_json::object());
    EXPECT_EQ(read_language(dir_.path()), std::nullopt);
}

TEST_F(Settings, OnlyAnExactLanguageCodeCountsAsSaved) {
    struct Case {
        std::string_view member;
        std::optional<std::string> expected;
    };
    // Neither spaces nor letter case are forgiven, and a list or object holding a good code does
    // not count as one.
    const Case cases[] = {
        {R"("ru")", "ru"},          {R"("kk")", "kk"},           {R"("RU")", std::nullopt},
        {R"(" ru")", std::nullopt}, {R"("kk ")", std::nullopt},  {R"("en")", std::nullopt},
        {R"("")", std::nullopt},    {"1", std::nullopt},         {"null", std::nullopt},
        {"true", std::nullopt},     {R"(["ru"])", std::nullopt}, {R"({"lang": "ru"})", std::nullopt},
    };
    for (const Case& c : cases) {
        save("{\"other\": 1, \"lang\": " + std::string(c.member) + "}");
        EXPECT_EQ(read_language(dir_.path()), c.expected) << c.member;
    }
}

TEST_F(Settings, AFlagIsTrueUnlessMissingOrEmptyOrZeroOrFalse) {
    struct Case {
        std::string_view value;
        bool expected;
    };
    // Zero is false in whatever form it is written, 0e10 included. Texts and containers go by
    // whether they are empty, not by what they hold: "false" and [0] are true, "" and {} are
    // false.
    const Case cases[] = {
        {"true", true},   {"false", false},     {"null", false},
        {"0", false},     {"-0", false},        {"0.0", false},
        {"-0.0", false},  {"0e10", false},      {R"("")", false},
        {"[]", false},    {"{}", false},        {"1", true},
        {"-1", true},     {"0.001", true},      {"18446744073709551615", true},
        {R"("0")", true}, {R"("false")", true}, {R"(" ")", true},
        {"[0]", true},    {"[[]]", true},       {R"({"a": false})", true},
    };
    for (const Case& c : cases) {
        save("{\"workplace_ready\": " + std::string(c.value) + "}");
        EXPECT_EQ(read_flag(dir_.path(), "workplace_ready"), c.expected) << c.value;
        // Member names are matched with their letter case, so a true value under another spelling
        // is not found.
        EXPECT_FALSE(read_flag(dir_.path(), "Workplace_ready")) << c.value;
    }
}

// The sheet options are two flags of their own; a file without them, or one that cannot be read, is the plain
// rule.
TEST_F(Settings, SheetOptionsAreReadFromTheirFlags) {
    struct Case {
        std::string_view file;
        bool trim_margins, cut_guides;
    };
    // The values follow the same rule as other flags, so 1 and "yes" switch an option on. A name
    // with a capital letter or a space in place of the underscore is ignored.
    const Case cases[] = {
        {R"({"lang": "ru", "workplace_ready": true})", false, false},
        {R"({"trim_margins": true})", true, false},
        {R"({"cut_guides": true, "trim_margins": false})", false, true},
        {R"({"trim_margins": 1, "cut_guides": "yes"})", true, true},
        {R"({"trim_margins": null, "cut_guides": 0})", false, false},
        {R"({"Trim_margins": true, "cut guides": true})", false, false},
        {"not json", false, false},
    };
    for (const Case& c : cases) {
        save(std::string(c.file));
        const SheetOptions options = read_sheet_options(dir_.path());
        EXPECT_EQ(options.trim_margins, c.trim_margins) << c.file;
        EXPECT_EQ(options.cut_guides, c.cut_guides) << c.file;
    }
    // With the data folder gone as well, the result equals default options, in which both are off.
    fs::remove_all(dir_.path() / "data");
    EXPECT_EQ(read_sheet_options(dir_.path()), SheetOptions{});
}

// --- Writing ---

TEST_F(Settings, SheetOptionsWrittenAsFlagsReadBackAndLeaveTheRest) {
    save("{\"lang\": \"kk\", \"workplace_ready\": true}");
    write_flag(dir_.path(), TRIM_MARGINS_FLAG, true);
    write_flag(dir_.path(), CUT_GUIDES_FLAG, true);
    // The braces give trim_margins first and cut_guides second.
    EXPECT_EQ(read_sheet_options(dir_.path()), (SheetOptions{true, true}));
    write_flag(dir_.path(), TRIM_MARGINS_FLAG, false);
    EXPECT_EQ(read_sheet_options(dir_.path()), (SheetOptions{false, true}));
    // Switching an option off stores false and does not remove the member, which keeps its place
    // before cut_guides.
    EXPECT_EQ(saved(), with_line_ends("{\n  \"lang\": \"kk\",\n  \"workplace_ready\": true,\n"
                                      "  \"trim_margins\": false,\n  \"cut_guides\": true\n}"));
    EXPECT_EQ(read_language(dir_.path()), "kk");
}

TEST_F(Settings, WritesKeepEveryOtherMemberInItsPlace) {
    // The file starts on one line, so the first write also lays out the nested members anew; their
    // values and order must survive that.
    save("{\"lang\": \"ru\", \"workplace_ready\": true, \"window\": {\"x\": [1, 2.5]}, \"note\": \"Сәлем\"}");
    write_language(dir_.path(), "kk");
    EXPECT_EQ(saved(),
              with_line_ends("{\n  \"lang\": \"kk\",\n  \"workplace_ready\": true,\n  \"window\": {\n"
                             "    \"x\": [\n      1,\n      2.5\n    ]\n  },\n  \"note\": \"Сәлем\"\n}"));
    write_flag(dir_.path(), "workplace_ready", false);
    // A name not there yet goes to the end, whereas workplace_ready above is changed where it
    // stands.
    write_flag(dir_.path(), "new_flag", true);
    EXPECT_EQ(saved(),
              with_line_ends("{\n  \"lang\": \"kk\",\n  \"workplace_ready\": false,\n  \"window\": {\n"
                             "    \"x\": [\n      1,\n      2.5\n    ]\n  },\n  \"note\": \"Сәлем\",\n"
                             "  \"new_flag\": true\n}"));
    EXPECT_EQ(read_language(dir_.path()), "kk");
    EXPECT_FALSE(read_flag(dir_.path(), "workplace_ready"));
    EXPECT_TRUE(read_flag(dir_.path(), "new_flag"));
}

TEST_F(Settings, WritesIntoAFreshFolderCreatingTheDataFolder) {
    // Two levels are missing here besides the data folder itself, and the first write has to
    // create them.
    fs::path folder = dir_.path() / "not" / "yet";
    write_flag(folder, "workplace_ready", true);
    write_language(folder, "ru");
    // The members stand in the order they were written: the second write adds the language after
    // the flag.
    EXPECT_EQ(read_file(folder / "data" / "settings.json"),
              with_line_ends("{\n  \"workplace_ready\": true,\n  \"lang\": \"ru\"\n}"));
    EXPECT_EQ(read_language(folder), "ru");
    EXPECT_TRUE(read_flag(folder, "workplace_ready"));
}

TEST_F(Settings, AnUnknownLanguageIsRefusedBeforeAnythingIsTouched) {
    // The codes with a space or a line end show that the text is not trimmed before it is checked.
    for (std::string_view code : {"en", "RU", "", " kk", "kk\n"}) {
        try {
            write_language(dir_.path(), code);
            // Reached when no exception came; without it the case would pass unnoticed.
            ADD_FAILURE() << "no failure for " << code;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "неизвестный язык: " + std::string(code));
        }
    }
    // This must come before the save below, which creates the folder itself.
    EXPECT_FALSE(fs::exists(dir_.path() / "data"));

    // Compact on purpose: a write would lay the object out over several lines, so unchanged bytes
    // show that the file was not written again, even with the same value.
    const std::string before = "{\"lang\":\"ru\"}";
    save(before);
    EXPECT_THROW(write_language(dir_.path(), "en"), std::invalid_argument);
    EXPECT_EQ(saved(), before);
}

TEST_F(Settings, AFailedWriteReachesTheCallerAndKeepsTheOldFile) {
    struct Case {
        std::string_view name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*prepare)(const fs::path& folder);
    };
    // The obstacles stand at different steps: writing the temporary file, putting it in place of
    // the settings file, and creating the folders. In the last case the given folder is itself a
    // file.
    const Case cases[] = {
        {"temporary file is a folder",
         [](const fs::path& folder) { write_file(folder / "data" / "settings.tmp" / "keep.txt", "x"); }},
        {"settings file is a folder",
         [](const fs::path& folder) { write_file(folder / "data" / "settings.json" / "keep.txt", "x"); }},
        {"data folder is a file",
         [](const fs::path& folder) { write_file(folder / "data", "not a folder"); }},
        {"data folder below a file", [](const fs::path& folder) { write_file(folder, "not a folder"); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // One level below the temporary folder, so that a case can put a file where this folder
        // belongs.
        fs::path folder = dir / "Brenvik";
        fs::path settings = folder / "data" / "settings.json";
        c.prepare(folder);
        // False in these four cases, so the comparison below says that a failed write leaves no
        // new settings file behind.
        const bool had_file = fs::is_regular_file(settings);
        try {
            write_flag(folder, "workplace_ready", true);
            ADD_FAILURE() << "no failure: " << c.name;
        } catch (const fs::filesystem_error& e) {
            // The error must carry the system's code, and its text must contain the message for
            // that code, so that the caller can show the reason.
            EXPECT_NE(e.code().value(), 0) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(e.code().message())) << c.name;
        }
        EXPECT_EQ(fs::is_regular_file(settings), had_file) << c.name;
        EXPECT_THROW(write_language(folder, "kk"), fs::filesystem_error) << c.name;
    }
}

TEST_F(Settings, AFailedWriteLeavesTheSavedSettingsAsTheyWere) {
    const std::string before = "{\n  \"lang\": \"ru\"\n}";
    save(before);
    // Blocks the temporary file while settings.json itself could still be written. A write
    // straight into the settings file would succeed here and change it, which the checks below
    // would catch.
    write_file(dir_.path() / "data" / "settings.tmp" / "keep.txt", "x");
    EXPECT_THROW(write_language(dir_.path(), "kk"), fs::filesystem_error);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(read_language(dir_.path()), "ru");
}

TEST_F(Settings, ALeftOverTemporaryFileIsOverwritten) {
    // Far longer than the new content: writing over it without cutting it first would leave a tail
    // of z in the result.
    write_file(dir_.path() / "data" / "settings.tmp", std::string(10000, 'z'));
    write_language(dir_.path(), "kk");
    EXPECT_EQ(saved(), with_line_ends("{\n  \"lang\": \"kk\"\n}"));
    EXPECT_FALSE(fs::exists(dir_.path() / "data" / "settings.tmp"));
}

// --- Data folder and language in force ---

TEST(DataDir, IsCreatedInTheUsersDataFolderAndLeftAloneOnceThere) {
    UserFolder user;
    fs::path dir = data_dir();
    EXPECT_EQ(dir, user.expected_data_dir());
    EXPECT_TRUE(fs::is_directory(dir));
    // Gives the folder some content, so that the second call can be seen to leave it untouched.
    write_file(dir / "data" / "settings.json", "{\"lang\": \"kk\"}");
    EXPECT_EQ(data_dir(), dir);
    EXPECT_EQ(read_file(dir / "data" / "settings.json"), "{\"lang\": \"kk\"}");
}

TEST(DataDir, AFolderThatCannotBeCreatedFailsAndSoDoesTheLanguageInForce) {
    UserFolder user;
    // Uses the expected path and not data_dir, which would create the folder and leave no room for
    // the file.
    write_file(user.expected_data_dir(), "a file where the folder belongs");
    EXPECT_THROW(data_dir(), fs::filesystem_error);
    // The language in force needs the data folder, so the failure comes through instead of turning
    // into the system's language.
    EXPECT_THROW(current_language(), fs::filesystem_error);
}

TEST(CurrentLanguage, FollowsTheSavedLanguageAndElseTheSystem) {
    UserFolder user;
    // Taken from the machine running the test, so the checks hold whichever of the two languages
    // it has.
    const std::string system = system_language();
    EXPECT_EQ(current_language(), system);

    // A saved code that is not one of the two counts as nothing saved, and the system's language
    // stays in force.
    write_file(user.expected_data_dir() / "data" / "settings.json", "{\"lang\": \"en\"}");
    EXPECT_EQ(current_language(), system);

    // Differs from the system's language; saving the same one could not be told from having saved
    // nothing.
    const std::string other = system == "kk" ? "ru" : "kk";
    write_language(data_dir(), other);
    EXPECT_EQ(current_language(), other);
    // Saves the system's language explicitly, which must replace the other one.
    write_language(data_dir(), system);
    EXPECT_EQ(current_language(), system);

    // Nothing is cached: a change made by someone else shows at the next call.
    write_file(user.expected_data_dir() / "data" / "settings.json", "{\"lang\": \"" + other + "\"}");
    EXPECT_EQ(current_language(), other);
}

#ifndef _WIN32
TEST(SystemLanguage, IsRussianWhereTheSystemHasNoInterfaceLanguage) {
    EXPECT_EQ(system_language(), "ru");
}
#endif

TEST(SystemLanguage, KazakhIsTheOnlyPrimaryLanguageThatSelectsKazakh) {
    struct Case {
        std::uint32_t id;
        std::string_view expected;
    };
    // The primary language is the low ten bits, and the bits above give the region. 0xFC3F & 0x3FF
    // is 0x3F, so it is Kazakh whatever the region, while 0x013F keeps a bit within the ten and is
    // another language. 0x003E and 0x0440 lie right beside it.
    const Case cases[] = {
        {0x043F, "kk"}, {0x003F, "kk"}, {0x083F, "kk"}, {0xFC3F, "kk"}, {0x0419, "ru"}, {0x0409, "ru"},
        {0x0000, "ru"}, {0x0013, "ru"}, {0x013F, "ru"}, {0x033F, "ru"}, {0x0440, "ru"}, {0x003E, "ru"},
    };
    for (const Case& c : cases) EXPECT_EQ(language_of_ui_id(c.id), c.expected) << std::hex << c.id;
}

// The folder of the last archive merged is a member of its own, kept as UTF-8 text beside the others;
// anything but a text that names a folder reads as none.
TEST_F(Settings, TheLastArchiveFolderIsATextMemberBesideTheOthers) {
    save(R"({"lang": "kk", "trim_margins": true})");
    // Holds Kazakh and Russian letters, a space and backslashes. Where a backslash is no separator
    // this is one long name, and it must still come back the same.
    const fs::path folder = utf8_to_path("C:\\Users\\Әлия\\Downloads\\Заказы 16.12");
    write_last_archive_folder(dir_.path(), folder);
    EXPECT_EQ(read_last_archive_folder(dir_.path()), folder);
    EXPECT_EQ(read_language(dir_.path()), "kk");
    EXPECT_TRUE(read_flag(dir_.path(), "trim_margins"));
    // In the file the letters stay readable and each backslash is doubled, as JSON requires.
    EXPECT_THAT(saved(),
                HasSubstr("\"last_archive_folder\": \"C:\\\\Users\\\\Әлия\\\\Downloads\\\\Заказы 16.12\""));
    // An empty text names no folder, so it reads like a missing member or one of another type.
    for (const char* odd : {R"({"last_archive_folder": ""})", R"({"last_archive_folder": 5})",
                            R"({"last_archive_folder": ["a"]})", R"({"last_archive_folder": null})", "{}"}) {
        save(odd);
        EXPECT_EQ(read_last_archive_folder(dir_.path()), std::nullopt) << odd;
    }
}
