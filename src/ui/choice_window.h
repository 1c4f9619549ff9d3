#pragma once

#include <optional>
#include <string_view>

class wxWindow;

namespace brenvik {

// Log title when the sheet options chosen with a layout could not be saved in the settings.
inline constexpr std::string_view SHEET_OPTIONS_NOT_SAVED_TITLE = "Не удалось сохранить настройки листов";

// Asks for the layout in a small window owned by `root`: one button per layout, and under them the sheet
// options' check boxes as the settings hold them. Nothing when the window was closed without a choice.
// A choice saves the boxes' state in the settings, where every run takes it from, the Explorer menu's
// too; closed without a choice, the window changes nothing.
std::optional<int> simple_choice(wxWindow* root);

}  // namespace brenvik
