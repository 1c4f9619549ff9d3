#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/program_name.h"
#include "foundation/dialogs.h"
#include "platform/registry.h"

namespace brenvik {

// The two class keys below HKEY_CURRENT_USER that carry the menu: Windows' own ZIP folders and the
// .zip extension whatever program it is associated with.
inline constexpr std::array<std::string_view, 2> MENU_ROOTS = {
    "Software\\Classes\\CompressedFolder",
    "Software\\Classes\\SystemFileAssociations\\.zip",
};
// The menu's key below each root: \shell\MergeBrenvik.
inline const std::string MENU_KEY = "\\shell\\Merge" + std::string(APP_TITLE);

// The refusal where there is no registry; a fixed text, not translated.
inline constexpr std::string_view MENU_WINDOWS_ONLY = "Установка меню поддерживается только в Windows.";

// Brenvik.exe in the program folder: what the menu starts, whatever the running file is called.
std::filesystem::path menu_executable();

// Writes the menu below both roots in the current language, replacing any earlier one.
// Throws with a message for the user; the first refused write ends it.
void install_context_menu_silent(platform::Registry& registry = platform::system_registry());

// Writes the keys and values of the menu below one root.
void set_menu(platform::Registry& registry, std::string_view root_path, const std::filesystem::path& exe_path,
              const std::filesystem::path& help_path, std::string_view lang);

// Removes both menu trees; reports nothing.
void uninstall_context_menu_silent(platform::Registry& registry = platform::system_registry());

// The command of the first layout item below the .zip root; empty when there is none.
std::string context_menu_command(platform::Registry& registry = platform::system_registry());

// Whether the menu starts this program folder's Brenvik.exe. Never throws.
bool context_menu_installed(platform::Registry& registry = platform::system_registry());

// The --install and --uninstall modes: register or remove the menu and tell the user. Exit status 0 or 1.
// Answered yes, the install mode opens the language's page beside the executable, else help_file().
int run_install_mode(Dialogs& dialogs, platform::Registry& registry = platform::system_registry());
int run_uninstall_mode(Dialogs& dialogs, platform::Registry& registry = platform::system_registry());

// The instruction's page that opens on the part in `lang`: Instruction.html on the Russian part,
// Instruction-kk.html (the same page, made from it by the build) on the Kazakh one.
std::filesystem::path instruction_page(std::string_view lang);

// The language's page in help\ of the program folder, else of its resource folder; where neither holds
// it, Instruction.html found the same way; where that is missing too, the program folder's path of the
// language's page. The menu's instruction item names it, so the menu is written again on every change
// of language.
std::filesystem::path help_file(std::string_view lang);

// Opens the instruction in `lang`, or the support chat when the instruction is missing. Reports nothing.
void open_help(Dialogs& dialogs, std::string_view lang);

// Registry writes below HKEY_CURRENT_USER that create missing keys; they throw what the registry reports.
void _set_reg_value(platform::Registry& root_key, std::string_view subkey, std::string_view name,
                    std::string_view value);
void _set_reg_default(platform::Registry& root_key, std::string_view subkey, std::string_view value);

// Removes a key with everything below it, depth first, as far as the registry allows. Reports nothing.
void _delete_reg_tree(platform::Registry& root_key, std::string_view subkey);

}  // namespace brenvik
