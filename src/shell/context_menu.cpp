/*
 * Registers and removes the Explorer right-click menu for ZIP archives and finds the instruction
 * page that the menu opens. Installing settles the executable, the language and the help path
 * first, then clears and rewrites the tree below each root through set_menu. The check for an
 * installed menu reads one command back from that tree, so the key names built by menu_key and
 * item_key are shared by writer and reader. A failed installation throws, while deleting a tree
 * and reading the command back swallow standard exceptions.
 */
#include "shell/context_menu.h"

#include <cstdio>
#include <optional>
#include <system_error>

#include "common/unicode_text.h"
#include "foundation/app_info.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/layouts.h"
#include "platform/app_path.h"
#include "platform/shell_open.h"
#include "platform/utf8_path.h"

namespace brenvik {
namespace {

std::string menu_key(std::string_view root) {
    return std::string(root) + std::string(MENU_KEY);
}

// "01_1up", "02_4up", … and "05_help" after the last layout.
std::string item_key(size_t position, std::string_view suffix) {
    // Explorer lists the items by key name, so the two digits keep them in the order of
    // SUPPORTED_NUP: position 0 gives "01", and position 9 gives "10", which sorts after "09".
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", position + 1);
    return std::string(number) + "_" + std::string(suffix);
}

// The quotes keep a path with spaces one argument on the command line. Windows file names cannot
// contain a quote, so nothing is escaped.
std::string quoted(const std::filesystem::path& path) {
    return "\"" + path_to_utf8(path) + "\"";
}

std::string menu_item_text(std::string_view lang) {
    return t("menu_root", lang, {{"app", APP_TITLE}});
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The language for the mode's own messages; a settings folder that cannot be made still leaves the system's.
std::string mode_language() {
    // Both run modes call this ahead of their own try block, so an exception from
    // current_language() has to be handled here.
    try {
        return current_language();
    } catch (const std::exception&) {
        return system_language();
    }
}

// The instruction the install mode offers: the copy right beside the running executable, else the
// one in the help folder, where the portable package keeps it; either in the language's page.
std::optional<std::filesystem::path> install_mode_instruction(std::string_view lang) {
    std::filesystem::path beside = platform::executable_path().parent_path() / instruction_page(lang);
    if (file_exists(beside)) return beside;
    std::filesystem::path help = help_file(lang);
    if (file_exists(help)) return help;
    return std::nullopt;
}

}  // namespace

std::filesystem::path menu_executable() {
    return platform::app_dir() / (std::string(APP_TITLE) + ".exe");
}

void _set_reg_value(platform::Registry& root_key, std::string_view subkey, std::string_view name,
                    std::string_view value) {
    root_key.set_string(subkey, name, value);
}

void _set_reg_default(platform::Registry& root_key, std::string_view subkey, std::string_view value) {
    root_key.set_string(subkey, "", value);
}

void _delete_reg_tree(platform::Registry& root_key, std::string_view subkey) {
    try {
        if (!root_key.can_open(subkey)) return;
        size_t index = 0;
        // Deleting the subkey at `index` moves the next one into its place, so `index` advances
        // only past one that stayed. With subkeys A and B, where A is refused, it goes to 1 and
        // A's sibling B is still deleted. Each recursive call catches its own failures, so a
        // refused child does not stop the walk.
        while (std::optional<std::string> name = root_key.subkey_at(subkey, index)) {
            _delete_reg_tree(root_key, std::string(subkey) + "\\" + *name);
            // A subkey that stayed is still at this index; step past it so the walk ends.
            if (root_key.subkey_at(subkey, index) == name) ++index;
        }
        root_key.delete_key(subkey);
    } catch (const std::exception&) {
        // Removal is best effort: what could not be removed stays.
    }
}

void set_menu(platform::Registry& registry, std::string_view root_path, const std::filesystem::path& exe_path,
              const std::filesystem::path& help_path, std::string_view lang) {
    std::string key = menu_key(root_path);
    _set_reg_value(registry, key, "MUIVerb", menu_item_text(lang));
    _set_reg_value(registry, key, "SubCommands", "");
    _set_reg_value(registry, key, "Icon", quoted(exe_path));
    for (size_t i = 0; i < SUPPORTED_NUP.size(); ++i) {
        int nup = SUPPORTED_NUP[i];
        std::string item = key + "\\shell\\" + item_key(i, std::to_string(nup) + "up");
        _set_reg_value(registry, item, "MUIVerb", mode_name(nup, lang));
        // Explorer runs the default value of the command key with the clicked archive's path in
        // place of %1, quoted so that spaces do not split it. Layout 4 ends the command with "%1"
        // 4: archive first, layout second.
        _set_reg_default(registry, item + "\\command", quoted(exe_path) + " \"%1\" " + std::to_string(nup));
    }
    // The size of SUPPORTED_NUP is the first position after the layouts, which puts the help item
    // last.
    std::string help = key + "\\shell\\" + item_key(SUPPORTED_NUP.size(), "help");
    _set_reg_value(registry, help, "MUIVerb", t("menu_help", lang, {{"app", APP_TITLE}}));
    _set_reg_default(registry, help + "\\command", "cmd.exe /c start \"\" " + quoted(help_path));
}

void install_context_menu_silent(platform::Registry& registry) {
    if (!registry.available()) throw std::runtime_error(std::string(MENU_WINDOWS_ONLY));
    std::filesystem::path folder = platform::app_dir();
    std::filesystem::path exe_path = menu_executable();
    std::string lang = current_language();
    std::filesystem::path help_path = help_file(lang);
    // Checked before any key is deleted, so a missing executable leaves an earlier menu as it was.
    if (!file_exists(exe_path))
        throw std::runtime_error(t("exe_not_found", lang, {{"name", APP_TITLE}, {"folder", folder}}));
    for (std::string_view root : MENU_ROOTS) {
        // Writing alone would leave item keys of an earlier set of layouts in the menu. If
        // set_menu then throws, this root stays partly written and the roots after it are not
        // touched.
        _delete_reg_tree(registry, menu_key(root));
        set_menu(registry, root, exe_path, help_path, lang);
    }
}

void uninstall_context_menu_silent(platform::Registry& registry) {
    if (!registry.available()) return;
    for (std::string_view root : MENU_ROOTS) _delete_reg_tree(registry, menu_key(root));
}

std::string context_menu_command(platform::Registry& registry) {
    if (!registry.available()) return {};
    try {
        // Has to spell the key as set_menu does, such as 01_1up for the first layout; otherwise
        // the menu counts as not installed and set_up_workplace_if_needed registers it again.
        std::string key =
            menu_key(MENU_ROOTS[1]) + "\\shell\\" + item_key(0, std::to_string(SUPPORTED_NUP[0]) + "up");
        return registry.read_string(key + "\\command", "").value_or("");
    } catch (const std::exception&) {
        return {};
    }
}

bool context_menu_installed(platform::Registry& registry) {
    try {
        std::string command = context_menu_command(registry);
        if (command.empty()) return false;
        // The command also holds the archive argument and the layout, so the path is searched for
        // within it, ignoring letter case as Windows does. A menu that starts a copy in another
        // folder gives false.
        return casefold(command).find(casefold(path_to_utf8(menu_executable()))) != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

int run_install_mode(Dialogs& dialogs, platform::Registry& registry) {
    std::string lang = mode_language();
    try {
        install_context_menu_silent(registry);
        if (dialogs.ask_yes_no(t("menu_installed", lang, {{"item", menu_item_text(lang)}}))) {
            if (std::optional<std::filesystem::path> found = install_mode_instruction(lang))
                dialogs.open_url(platform::file_url(std::filesystem::absolute(*found)));
        }
        return 0;
    } catch (const std::exception& e) {
        dialogs.show_error(t("menu_install_failed", lang, {{"error", e.what()}}));
        return 1;
    }
}

int run_uninstall_mode(Dialogs& dialogs, platform::Registry& registry) {
    std::string lang = mode_language();
    try {
        // Trees that are not there are skipped, so this mode also succeeds when no menu was
        // registered.
        uninstall_context_menu_silent(registry);
        dialogs.show_info(t("menu_removed", lang, {{"item", menu_item_text(lang)}}));
        return 0;
    } catch (const std::exception& e) {
        dialogs.show_error(t("menu_remove_failed", lang, {{"error", e.what()}}));
        return 1;
    }
}

// Every language but "kk" gets Instruction.html; help_file relies on this when it passes "ru" for
// its fallback.
std::filesystem::path instruction_page(std::string_view lang) {
    return lang == "kk" ? "Instruction-kk.html" : "Instruction.html";
}

std::filesystem::path help_file(std::string_view lang) {
    const std::filesystem::path own =
        platform::shipped_file(std::filesystem::path("help") / instruction_page(lang));
    if (file_exists(own)) return own;
    // A folder without the language's page still has the instruction, which opens on its Russian part.
    const std::filesystem::path russian =
        platform::shipped_file(std::filesystem::path("help") / instruction_page("ru"));
    // The result may name a file that does not exist, so callers that open the page test it again.
    return file_exists(russian) ? russian : own;
}

void open_help(Dialogs& dialogs, std::string_view lang) {
    try {
        std::filesystem::path path = help_file(lang);
        if (file_exists(path))
            dialogs.open_url(platform::file_url(std::filesystem::absolute(path)));
        else
            dialogs.open_url(telegram_url());
    } catch (const std::exception&) {
        // Opening is best effort.
    }
}

}  // namespace brenvik
