/*
 * Turns the system library's 32-byte digest into text, one shared step for all platforms.
 */
#include "platform/sha256_digest.h"

namespace brenvik::platform {

std::string digest_to_hex(const Sha256Digest& digest) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // High half first: 0xA3 gives 'a', then '3'.
        hex += HEX[byte >> 4];
        hex += HEX[byte & 0x0F];
    }
    return hex;
}

std::string sha256_hex(std::string_view data) {
    return digest_to_hex(sha256_digest(data));
}

}  // namespace brenvik::platform
