/*
 * Checks that the program folder is the canonical parent of the running executable and that a test
 * can point it elsewhere.
 */
#include "platform/app_path.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;

TEST(AppPath, ProgramFolderHoldsTheRunningExecutable) {
    fs::path exe = platform::executable_path();
    ASSERT_TRUE(fs::is_regular_file(exe)) << exe;
    EXPECT_EQ(platform::app_dir(), fs::canonical(exe).parent_path());
}

TEST(AppPath, TestsCanRedirectTheProgramFolder) {
    testutil::TempDir dir;
    platform::set_app_dir_for_testing(dir.path());
    EXPECT_EQ(platform::app_dir(), dir.path());
    // An empty path ends the redirection, which would otherwise outlast this test.
    platform::set_app_dir_for_testing({});
    EXPECT_NE(platform::app_dir(), dir.path());
}
