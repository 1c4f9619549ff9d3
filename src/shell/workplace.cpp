/*
 * Sets up the right-click menu and the shortcuts when the registered menu does not start this
 * folder's executable. Menu and shortcuts are separate steps: a failure in either is logged and
 * does not stop the other.
 */
#include "shell/workplace.h"

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "platform/app_path.h"
#include "shell/context_menu.h"

namespace brenvik {
namespace {

constexpr std::string_view WORKPLACE_FLAG = "workplace_ready";

}  // namespace

bool make_shortcuts(platform::ShortcutWriter& writer) {
    try {
        // The shortcuts start the running file, whatever its name, while the menu starts
        // menu_executable().
        std::filesystem::path target = platform::executable_path();
        std::string description = t("shortcut_description", current_language());
        for (platform::SpecialFolder folder : SHORTCUT_FOLDERS)
            writer.save({folder, std::string(APP_TITLE) + ".lnk", target, target.parent_path(), description});
        return true;
    } catch (const std::exception&) {
        write_error_log(SHORTCUTS_FAILED_TITLE, std::current_exception());
        return false;
    }
}

void set_up_workplace(std::string_view, platform::Registry& registry, platform::ShortcutWriter& shortcuts) {
    // The texts follow current_language(), which on this path is the language passed in.
    try {
        install_context_menu_silent(registry);
    } catch (const std::exception&) {
        write_error_log(MENU_SETUP_FAILED_TITLE, std::current_exception());
    }
    make_shortcuts(shortcuts);
    // Written even after a logged failure. It stands outside the try block, so an exception from
    // here reaches the caller.
    write_flag(data_dir(), WORKPLACE_FLAG, true);
}

void set_up_workplace_if_needed(std::string_view lang, platform::Registry& registry,
                                platform::ShortcutWriter& shortcuts) {
    std::filesystem::path folder = data_dir();
    // The registry decides, not the flag, so a failed registration is tried again on the next
    // call. While the menu is in place, deleted shortcuts are not created again.
    if (context_menu_installed(registry)) {
        write_flag(folder, WORKPLACE_FLAG, true);
        return;
    }
    set_up_workplace(lang, registry, shortcuts);
}

}  // namespace brenvik
