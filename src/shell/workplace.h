#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/registry.h"

namespace brenvik {

inline constexpr std::chrono::seconds SHORTCUT_TIME_LIMIT{30};
inline constexpr std::string_view MENU_SETUP_FAILED_TITLE = "Не удалось добавить пункт в меню правой кнопки";
inline constexpr std::string_view SHORTCUTS_FAILED_TITLE = "Не удалось создать ярлыки";

// Run at every normal start: when the menu does not start this program folder's executable, registers
// it and creates the shortcuts; in every case marks the workplace as set up. Shows nothing.
void set_up_workplace_if_needed(std::string_view lang,
                                platform::Registry& registry = platform::system_registry(),
                                platform::ProcessRunner& runner = platform::system_process_runner());

// Registers the menu and creates the shortcuts, logging what fails, then writes the flag.
void set_up_workplace(std::string_view lang, platform::Registry& registry = platform::system_registry(),
                      platform::ProcessRunner& runner = platform::system_process_runner());

// Creates or saves over Brenvik.lnk on the desktop and in the Start menu's programs folder, pointing at
// the running executable. True when PowerShell succeeded in time; failures are logged.
bool make_shortcuts(platform::ProcessRunner& runner = platform::system_process_runner());

// A PowerShell single-quoted string literal holding `value` exactly.
std::string powershell_quote(std::string_view value);

// The one-line script that writes both shortcuts.
std::string shortcut_script(const std::filesystem::path& target, const std::filesystem::path& working_folder,
                            std::string_view description);

}  // namespace brenvik
