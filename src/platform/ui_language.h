#pragma once

#include <cstdint>
#include <optional>

namespace brenvik::platform {

// The user's interface language as Windows reports it (a 16-bit language identifier), or nothing
// where the system offers no such setting.
std::optional<std::uint16_t> user_ui_language();

}  // namespace brenvik::platform
