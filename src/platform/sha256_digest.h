#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/sha256.h"

namespace brenvik::platform {

using Sha256Digest = std::array<unsigned char, 32>;

// The raw digest; each operating system computes it with its own library.
Sha256Digest sha256_digest(std::string_view data);

std::string digest_to_hex(const Sha256Digest& digest);

}  // namespace brenvik::platform
