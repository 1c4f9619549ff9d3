#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brenvik {

inline constexpr std::string_view APP_ID = "Brenvik";
inline constexpr std::string_view FOLDER_NAME = "data";
inline constexpr std::string_view FILE_NAME = "settings.json";

// The per-user data folder (…/Brenvik), created when missing.
std::filesystem::path data_dir();

std::optional<std::string> read_language(const std::filesystem::path& folder);
void write_language(const std::filesystem::path& folder, std::string_view lang);
bool read_flag(const std::filesystem::path& folder, std::string_view name);
void write_flag(const std::filesystem::path& folder, std::string_view name, bool value);

// "kk" when the Windows interface language is Kazakh, otherwise "ru".
std::string system_language();
// The saved language, else the system's. Reads the settings file at every call.
std::string current_language();

nlohmann::ordered_json _read_all(const std::filesystem::path& folder);
void _write_all(const std::filesystem::path& folder, const nlohmann::ordered_json& object);

}  // namespace brenvik
