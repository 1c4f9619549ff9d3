/*
 * Passes on the language identifier Windows reports, so the optional is always filled.
 */
#include "platform/ui_language.h"

#include <windows.h>

namespace brenvik::platform {

std::optional<std::uint16_t> user_ui_language() {
    return static_cast<std::uint16_t>(::GetUserDefaultUILanguage());
}

}  // namespace brenvik::platform
