#include "shell/workplace.h"

#include <array>
#include <stdexcept>

#include "foundation/app_info.h"
#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "foundation/texts.h"
#include "platform/app_path.h"
#include "platform/special_folders.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"

namespace brenvik {
namespace {

constexpr std::string_view WORKPLACE_FLAG = "workplace_ready";

// PowerShell takes the ASCII apostrophe and the four typographic single quotation marks
// (U+2018, U+2019, U+201A, U+201B) alike as quotes; each is escaped by doubling it.
constexpr std::array<std::string_view, 5> SINGLE_QUOTES = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

size_t quote_length_at(std::string_view text, size_t pos) {
    for (std::string_view quote : SINGLE_QUOTES)
        if (text.substr(pos, quote.size()) == quote) return quote.size();
    return 0;
}

}  // namespace

std::string powershell_quote(std::string_view value) {
    std::string out = "'";
    for (size_t pos = 0; pos < value.size();) {
        size_t quote = quote_length_at(value, pos);
        if (quote) {
            out.append(value.substr(pos, quote)).append(value.substr(pos, quote));
            pos += quote;
        } else {
            out += value[pos++];
        }
    }
    return out + "'";
}

std::string shortcut_script(const std::filesystem::path& target, const std::filesystem::path& working_folder,
                            std::string_view description) {
    std::string name = powershell_quote(std::string(APP_TITLE) + ".lnk");
    return "$ErrorActionPreference = 'Stop'; $shell = New-Object -ComObject WScript.Shell; "
           "foreach ($folder in 'Desktop', 'Programs') { "
           "$link = $shell.CreateShortcut((Join-Path $shell.SpecialFolders.Item($folder) " +
           name + ")); $link.TargetPath = " + powershell_quote(path_to_utf8(target)) +
           "; $link.WorkingDirectory = " + powershell_quote(path_to_utf8(working_folder)) +
           "; $link.Description = " + powershell_quote(description) + "; $link.Save() }";
}

bool make_shortcuts(platform::ProcessRunner& runner) {
    try {
        std::filesystem::path target = platform::executable_path();
        std::string description = t("shortcut_description", current_language());
        std::string script = shortcut_script(target, target.parent_path(), description);
        platform::ProcessResult result =
            runner.run(path_to_utf8(platform::windows_powershell()),
                       {"-NoProfile", "-NonInteractive", "-Command", script},
                       std::chrono::duration_cast<std::chrono::milliseconds>(SHORTCUT_TIME_LIMIT));
        if (result.timed_out)
            throw std::runtime_error("PowerShell did not finish within " +
                                     std::to_string(SHORTCUT_TIME_LIMIT.count()) + " seconds and was ended.");
        if (result.exit_code != 0)
            throw std::runtime_error("PowerShell ended with exit status " + std::to_string(result.exit_code) +
                                     ".");
        return true;
    } catch (const std::exception&) {
        write_error_log(SHORTCUTS_FAILED_TITLE, std::current_exception());
        return false;
    }
}

void set_up_workplace(std::string_view, platform::Registry& registry, platform::ProcessRunner& runner) {
    // The texts follow current_language(), which on this path is the language passed in.
    try {
        install_context_menu_silent(registry);
    } catch (const std::exception&) {
        write_error_log(MENU_SETUP_FAILED_TITLE, std::current_exception());
    }
    make_shortcuts(runner);
    write_flag(data_dir(), WORKPLACE_FLAG, true);
}

void set_up_workplace_if_needed(std::string_view lang, platform::Registry& registry,
                                platform::ProcessRunner& runner) {
    std::filesystem::path folder = data_dir();
    if (context_menu_installed(registry)) {
        write_flag(folder, WORKPLACE_FLAG, true);
        return;
    }
    set_up_workplace(lang, registry, runner);
}

}  // namespace brenvik
