/*
 * Reads the environment on each call, so no address is cached here.
 */
#include "foundation/app_info.h"

#include <cstdlib>

namespace brenvik {

std::string telegram_url() {
    if (const char* value = std::getenv("BRENVIK_BOT_URL")) return value;
    return std::string(DEFAULT_TELEGRAM_URL);
}

}  // namespace brenvik
