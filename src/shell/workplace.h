#pragma once

#include <array>
#include <string_view>

#include "platform/registry.h"
#include "platform/shortcut.h"

namespace brenvik {

inline constexpr std::string_view MENU_SETUP_FAILED_TITLE = "Не удалось добавить пункт в меню правой кнопки";
inline constexpr std::string_view SHORTCUTS_FAILED_TITLE = "Не удалось создать ярлыки";
// Where Brenvik.lnk goes, in this order: the desktop, then the Start menu's programs folder.
inline constexpr std::array<platform::SpecialFolder, 2> SHORTCUT_FOLDERS = {
    platform::SpecialFolder::desktop, platform::SpecialFolder::programs};

// Run at every normal start: when the menu does not start this program folder's executable, registers
// it and creates the shortcuts; in every case marks the workplace as set up. Shows nothing.
void set_up_workplace_if_needed(std::string_view lang,
                                platform::Registry& registry = platform::system_registry(),
                                platform::ShortcutWriter& shortcuts = platform::system_shortcut_writer());

// Registers the menu and creates the shortcuts, logging what fails, then writes the flag.
void set_up_workplace(std::string_view lang, platform::Registry& registry = platform::system_registry(),
                      platform::ShortcutWriter& shortcuts = platform::system_shortcut_writer());

// Creates or saves over Brenvik.lnk on the desktop and in the Start menu's programs folder, pointing at
// the running executable and starting in its folder. True when both were saved; the first failure ends
// it and is logged.
bool make_shortcuts(platform::ShortcutWriter& shortcuts = platform::system_shortcut_writer());

}  // namespace brenvik
