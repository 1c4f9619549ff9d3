#pragma once
// A program folder of its own for each test (with Cyrillic letters and an apostrophe in its path),
// a private home for the settings, an in-memory registry and a shortcut writer that records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "platform/app_path.h"
#include "platform/memory_registry.h"
#include "platform/shortcut.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"
#include "support/temp_dir.h"

namespace brenvik::testutil {

// Records the shortcuts it is asked to save; `outcome` may throw to stand for a refusal.
class FakeShortcuts : public platform::ShortcutWriter {
public:
    std::vector<platform::Shortcut> saved;
    size_t attempts = 0;
    std::function<void(const platform::Shortcut&)> outcome = [](const platform::Shortcut&) {};

    void save(const platform::Shortcut& shortcut) override {
        ++attempts;
        outcome(shortcut);
        saved.push_back(shortcut);
    }
};

class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (home) saved_home_ = home;
        ::setenv("HOME", path_to_utf8(dir_ / "home").c_str(), 1);
        folder_ = dir_ / utf8_to_path("Программа Kaspi's");
        std::filesystem::create_directories(folder_);
        platform::set_app_dir_for_testing(folder_);
        write_file(exe(), "program");
        write_language(data_dir(), "ru");
    }

    void TearDown() override {
        platform::set_app_dir_for_testing({});
        // An unset HOME and an empty one are both saved as an empty string; either way the
        // variable ends up unset.
        if (saved_home_.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", saved_home_.c_str(), 1);
    }

    std::filesystem::path exe() const { return folder_ / "Brenvik.exe"; }
    std::string exe_text() const { return path_to_utf8(exe()); }
    static std::string menu_key(size_t root) { return std::string(MENU_ROOTS[root]) + std::string(MENU_KEY); }

    std::string error_log() const {
        std::filesystem::path log = folder_ / "logs" / "error.log";
        return std::filesystem::exists(log) ? read_file(log) : std::string();
    }

    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        // Moves on by one character, so overlapping matches count: "aa" in "aaa" gives 2.
        for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
        return n;
    }

    TempDir dir_;
    std::filesystem::path folder_;
    std::string saved_home_;
    platform::MemoryRegistry registry_;
};

}  // namespace brenvik::testutil
