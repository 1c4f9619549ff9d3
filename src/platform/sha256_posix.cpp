/*
 * Computes the digest with a single OpenSSL call and throws when it fails or reports a length
 * other than 32 bytes.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256_digest.h"

namespace brenvik::platform {

Sha256Digest sha256_digest(std::string_view data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

}  // namespace brenvik::platform
