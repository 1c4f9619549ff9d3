#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/dialogs.h"
#include "merge/archive_job.h"
#include "ui/print_preview.h"

class wxWindow;

namespace brenvik {

// Log title when the Explorer menu could not be written again after a change of language.
inline constexpr std::string_view MENU_LANGUAGE_FAILED_TITLE = "Не удалось обновить язык меню правой кнопки";
// Log title when one of the window's actions fails on its own (for instance the settings cannot be saved).
inline constexpr std::string_view RESULT_ACTION_FAILED_TITLE =
    "Не удалось выполнить действие окна результата";

// What the result window asks of the rest of the program, so that every action can be driven in tests.
struct ResultServices {
    // Message boxes and opening files, folders and the support chat.
    Dialogs& dialogs;
    // The language window as a child of the result window; nothing when it was closed without a choice.
    std::function<std::optional<std::string>(wxWindow* parent)> choose_language;
    // Writes the Explorer menu in the language just saved; throws when that fails.
    std::function<void()> install_menu;
    // Prints a merged file through the system's print dialog (print_sheets).
    PrintFunction print;
};

// Shows what a finished run wrote and offers what to do next; returns when the window has been closed.
void show_done(const MergeResult& result);
void show_done(const MergeResult& result, const ResultServices& services);

}  // namespace brenvik
