#pragma once

#include <string>
#include <string_view>

#include "common/program_name.h"

// The version is defined once, as the CMake project's version, and handed to the compiler.
#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION must be defined by the build (the CMake project version)"
#endif

namespace brenvik {

inline constexpr std::string_view APP_VERSION = BRENVIK_VERSION;

// The built-in address of the program's news and support chat.
inline constexpr std::string_view DEFAULT_TELEGRAM_URL = "https://t.me/brenvik_support";

// The support chat address in force: BRENVIK_BOT_URL when it is set (even to nothing), else the default.
std::string telegram_url();

}  // namespace brenvik
