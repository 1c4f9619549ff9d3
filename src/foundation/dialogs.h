#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvik {

// Everything the program's flows ask of the desktop: message boxes, the archive picker and opening
// files, folders and web addresses. The windows supply the real one; tests supply a scripted one.
// Message boxes are titled with the program's title.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void show_info(std::string_view text) = 0;
    virtual void show_error(std::string_view text) = 0;
    virtual bool ask_yes_no(std::string_view text) = 0;

    // A file-open dialog with one filter (label, pattern such as "*.zip"), centred, opening in `folder`
    // (the system's choice when empty); nothing when cancelled.
    virtual std::optional<std::filesystem::path> choose_file(std::string_view title,
                                                             std::string_view filter_label,
                                                             std::string_view filter_pattern,
                                                             const std::filesystem::path& folder) = 0;

    // Opening with the associated program; false when it could not be started. Callers ignore failures.
    virtual bool open_path(const std::filesystem::path& path) = 0;
    virtual bool open_url(std::string_view url) = 0;
};

}  // namespace brenvik
