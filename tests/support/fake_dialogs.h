#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dialogs.h"

namespace brenvik::testutil {

// A scripted desktop: records every box and opening, answers from queues.
class FakeDialogs : public Dialogs {
public:
    struct Box {
        std::string kind;  // "info", "error" or "question"
        std::string text;
    };

    std::vector<Box> boxes;
    std::vector<std::filesystem::path> opened_paths;
    std::vector<std::string> opened_urls;
    std::deque<bool> answers;                                       // for ask_yes_no; empty means "no"
    std::deque<std::optional<std::filesystem::path>> chosen_files;  // for choose_file; empty means cancel
    struct FileQuestion {
        std::string title, filter_label, filter_pattern;
        std::filesystem::path folder;
    };
    std::vector<FileQuestion> file_questions;
    // Serves paths and URLs alike; an opening that fails is still recorded.
    bool open_succeeds = true;

    void show_info(std::string_view text) override { boxes.push_back({"info", std::string(text)}); }
    void show_error(std::string_view text) override { boxes.push_back({"error", std::string(text)}); }
    bool ask_yes_no(std::string_view text) override {
        boxes.push_back({"question", std::string(text)});
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> choose_file(std::string_view title, std::string_view filter_label,
                                                     std::string_view filter_pattern,
                                                     const std::filesystem::path& folder) override {
        file_questions.push_back(
            {std::string(title), std::string(filter_label), std::string(filter_pattern), folder});
        if (chosen_files.empty()) return std::nullopt;
        auto file = chosen_files.front();
        chosen_files.pop_front();
        return file;
    }
    bool open_path(const std::filesystem::path& path) override {
        opened_paths.push_back(path);
        return open_succeeds;
    }
    bool open_url(std::string_view url) override {
        opened_urls.emplace_back(url);
        return open_succeeds;
    }
};

}  // namespace brenvik::testutil
