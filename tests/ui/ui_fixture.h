#pragma once
// A fresh home folder (where the settings live) and program folder (history, logs) for each window test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/settings.h"
#include "platform/app_path.h"
#include "support/temp_dir.h"

namespace brenvik::testutil {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("HOME")) old_home = old;
        setenv("HOME", home.path().c_str(), 1);
        platform::set_app_dir_for_testing(program.path());
    }
    void TearDown() override {
        platform::set_app_dir_for_testing({});
        if (old_home) {
            setenv("HOME", old_home->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    void use_language(const std::string& lang) { write_language(data_dir(), lang); }

    TempDir home;
    TempDir program;
    std::optional<std::string> old_home;
};

}  // namespace brenvik::testutil
