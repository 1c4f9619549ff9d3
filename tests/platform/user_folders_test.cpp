/*
 * Checks how the Windows local data folder is chosen from the variable's text and a callback that
 * supplies the home folder. Both are passed in, so the rules can be tested without touching the
 * environment.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/utf8_path.h"

namespace fs = std::filesystem;
using namespace brenvik;

TEST(WindowsLocalDataFolder, TakesTheTrimmedVariableElseTheHomeFolder) {
    const fs::path home = utf8_to_path("C:\\Users\\Әлия");
    struct Case {
        std::string_view variable;
        fs::path expected;
    };
    const Case cases[] = {
        {"C:\\Users\\a\\AppData\\Local", utf8_to_path("C:\\Users\\a\\AppData\\Local")},
        {"  D:\\Data \t\r\n", utf8_to_path("D:\\Data")},
        {"C:\\Users\\Әлия\\AppData\\Local", utf8_to_path("C:\\Users\\Әлия\\AppData\\Local")},
        {"D:\\My Data", utf8_to_path("D:\\My Data")},
        {"", home / "AppData" / "Local"},
        {" \t \r\n ", home / "AppData" / "Local"},
    };
    for (const Case& c : cases) {
        // Surrounding whitespace is trimmed but inner blanks stay, as in D:\My Data; text that is
        // blank throughout counts as empty.
        EXPECT_EQ(platform::windows_local_data_folder(c.variable, [&] { return home; }), c.expected)
            << c.variable;
    }
}

TEST(WindowsLocalDataFolder, AsksForTheHomeFolderOnlyWhenTheVariableGivesNothing) {
    // Throws when called, so a normal result proves that the callback was not used.
    auto no_home = []() -> fs::path { throw std::runtime_error("Could not determine home directory."); };
    EXPECT_EQ(platform::windows_local_data_folder("E:\\Local", no_home), utf8_to_path("E:\\Local"));
    EXPECT_THROW(platform::windows_local_data_folder(" ", no_home), std::runtime_error);
}
