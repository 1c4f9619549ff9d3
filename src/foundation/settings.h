#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/program_name.h"
#include "merge/sheet_options.h"

namespace brenvik {

// The name of the program's per-user data folder.
inline constexpr std::string_view APP_ID = APP_TITLE;
inline constexpr std::string_view FOLDER_NAME = "data";
inline constexpr std::string_view FILE_NAME = "settings.json";

// The per-user data folder (…/Brenvik), created when missing.
std::filesystem::path data_dir();

// The language could not be written to the settings file: the system's failure, unchanged, and the
// settings file it was meant for.
class LanguageNotSaved : public std::filesystem::filesystem_error {
public:
    LanguageNotSaved(const std::filesystem::filesystem_error& failure, std::filesystem::path settings_file)
        : std::filesystem::filesystem_error(failure), settings_file_(std::move(settings_file)) {}
    const std::filesystem::path& settings_file() const { return settings_file_; }

private:
    std::filesystem::path settings_file_;
};

// The saved language when it is exactly one of LANGUAGES, else nothing.
std::optional<std::string> read_language(const std::filesystem::path& folder);
// Saves a code of LANGUAGES; any other code throws std::invalid_argument before the file is touched.
// A file that cannot be written throws LanguageNotSaved.
void write_language(const std::filesystem::path& folder, std::string_view lang);
// Whether the member holds a true value: anything but false, null, 0, "", [] and {}.
bool read_flag(const std::filesystem::path& folder, std::string_view name);
void write_flag(const std::filesystem::path& folder, std::string_view name, bool value);
// The seller's choices for the sheets, each a flag of its own (read_flag): absent or false is the plain rule.
inline constexpr std::string_view TRIM_MARGINS_FLAG = "trim_margins";
inline constexpr std::string_view CUT_GUIDES_FLAG = "cut_guides";
// The sheet options saved in the settings; never fails, as read_flag.
SheetOptions read_sheet_options(const std::filesystem::path& folder);
// The layout of the last run that went through, when one was saved as a whole number; nothing else.
std::optional<int> read_last_layout(const std::filesystem::path& folder);
void write_last_layout(const std::filesystem::path& folder, int nup);

// The folder of the last archive merged, when one was saved as a text; nothing else. The member is one
// that earlier versions of the program never wrote, and they leave it as it is.
std::optional<std::filesystem::path> read_last_archive_folder(const std::filesystem::path& folder);
void write_last_archive_folder(const std::filesystem::path& folder,
                               const std::filesystem::path& archive_folder);

// "kk" when the Windows interface language is Kazakh, otherwise "ru".
std::string system_language();
// The language code a Windows language identifier stands for: "kk" for Kazakh, "ru" for the rest.
std::string language_of_ui_id(std::uint32_t language_id);
// The saved language, else the system's. Reads the settings file at every call.
std::string current_language();

// The settings object; missing, unreadable or malformed files read as the empty object.
nlohmann::ordered_json _read_all(const std::filesystem::path& folder);
// Writes through settings.tmp beside the file and one replace step (platform::write_file_atomically);
// failures reach the caller with the system's message and leave the old file as it was.
void _write_all(const std::filesystem::path& folder, const nlohmann::ordered_json& object);

}  // namespace brenvik
