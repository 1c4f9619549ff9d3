#pragma once

#include <string>
#include <string_view>

namespace brenvik::platform {

// SHA-256 of the bytes, as 64 lowercase hexadecimal digits. Throws std::runtime_error when the
// system's hashing facility fails.
std::string sha256_hex(std::string_view data);

}  // namespace brenvik::platform
