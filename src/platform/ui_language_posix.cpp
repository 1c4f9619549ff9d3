#include "platform/ui_language.h"

namespace brenvik::platform {

// Only Windows has a per-user interface language identifier.
std::optional<std::uint16_t> user_ui_language() {
    return std::nullopt;
}

}  // namespace brenvik::platform
