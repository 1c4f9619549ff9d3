/*
 * Checks that addresses reach the desktop's opener unchanged and that paths are turned into file
 * addresses. The fixture puts a script named xdg-open at the front of PATH; it records its first
 * argument in a file, which the test waits for and compares.
 */
#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/utf8_path.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

// Puts a recording xdg-open first on the search path for the length of a test.
class ShellOpen : public testing::Test {
protected:
    void SetUp() override {
        // PATH may be unset, and a string must not be built from a null pointer.
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        fs::path bin = dir_ / "bin";
        // The script writes to a .tmp name and then renames it, so a record that exists is already
        // complete.
        testutil::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + path_to_utf8(record()) +
                                                   ".tmp\"\nmv \"" + path_to_utf8(record()) + ".tmp\" \"" +
                                                   path_to_utf8(record()) + "\"\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        ::setenv("PATH", (path_to_utf8(bin) + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    fs::path record() const { return dir_ / "opened.txt"; }

    // The viewer runs detached, so its record appears some time after the call returns.
    std::string wait_for_record() const {
        // Sleeps at most 500 times 10 ms, about five seconds; without a record the result is empty
        // and the comparison fails.
        for (int i = 0; i < 500 && !fs::exists(record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(record()) ? testutil::read_file(record()) : std::string();
    }

    testutil::TempDir dir_;
    std::string saved_path_;
};

TEST_F(ShellOpen, HandsAnAddressToTheDesktopsOpener) {
    const std::string page = platform::file_url(dir_ / utf8_to_path("Инструкция O'Brien.html"));
    EXPECT_TRUE(platform::shell_open_url(page));
    EXPECT_EQ(wait_for_record(), page);
    // Otherwise the next wait would end at once with the first address.
    fs::remove(record());
    EXPECT_TRUE(platform::shell_open_url("https://t.me/brenvik_support"));
    EXPECT_EQ(wait_for_record(), "https://t.me/brenvik_support");
}

TEST_F(ShellOpen, ReportsFalseWhenNoOpenerCanBeStarted) {
    ::setenv("PATH", path_to_utf8(dir_ / "empty").c_str(), 1);
    // PATH now names a single folder that was never created, so an installed opener is not found
    // either.
    EXPECT_FALSE(platform::shell_open_url("https://t.me/brenvik_support"));
}

}  // namespace

TEST(FileUrl, AbsolutePathsBecomeFileAddressesWithTheirBytesEscaped) {
    EXPECT_EQ(platform::file_url("/tmp/help/Instruction.html"), "file:///tmp/help/Instruction.html");
    // Slashes stay, while other special characters and each UTF-8 byte of a letter are escaped:
    // the first letter, А, becomes %D0%90. A bare # would start a fragment.
    EXPECT_EQ(
        platform::file_url(utf8_to_path("/home/Айгерим/Мои накладные/a&b#1%.html")),
        "file:///home/%D0%90%D0%B9%D0%B3%D0%B5%D1%80%D0%B8%D0%BC/"
        "%D0%9C%D0%BE%D0%B8%20%D0%BD%D0%B0%D0%BA%D0%BB%D0%B0%D0%B4%D0%BD%D1%8B%D0%B5/a%26b%231%25.html");
}
