#include <windows.h>

#include <bcrypt.h>

#include <limits>
#include <stdexcept>

#include "platform/sha256_digest.h"

namespace brenvik::platform {

namespace {

void check(NTSTATUS status) {
    if (status < 0) throw std::runtime_error("SHA-256 failed");
}

// The provider is opened once and kept for the life of the process; CNG providers are thread-safe.
BCRYPT_ALG_HANDLE sha256_provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        check(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
        return handle;
    }();
    return provider;
}

// Hashes the data in pieces: BCryptHashData takes a 32-bit length.
void hash_data(BCRYPT_HASH_HANDLE hash, std::string_view data) {
    constexpr std::size_t PIECE = std::numeric_limits<ULONG>::max() / 2;
    while (!data.empty()) {
        std::string_view piece = data.substr(0, PIECE);
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));
        check(BCryptHashData(hash, bytes, static_cast<ULONG>(piece.size()), 0));
        data.remove_prefix(piece.size());
    }
}

}  // namespace

Sha256Digest sha256_digest(std::string_view data) {
    Sha256Digest digest{};
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Without a buffer of our own, CNG keeps the hash object itself (Windows 7 and later).
    check(BCryptCreateHash(sha256_provider(), &hash, nullptr, 0, nullptr, 0, 0));
    try {
        hash_data(hash, data);
        check(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    } catch (...) {
        BCryptDestroyHash(hash);
        throw;
    }
    BCryptDestroyHash(hash);
    return digest;
}

}  // namespace brenvik::platform
