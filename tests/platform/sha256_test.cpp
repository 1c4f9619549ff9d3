/*
 * Compares the hexadecimal SHA-256 digest of inputs of different lengths and contents with known
 * values.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvik::platform {
namespace {

struct Vector {
    // A std::string carries its length, so an input may contain NUL bytes.
    std::string input;
    const char* hex;
};

// Published SHA-256 test vectors, lengths at the 64-byte block and its padding limit, UTF-8 text
// and bytes that are not text.
TEST(Sha256, MatchesKnownDigests) {
    // Padding adds one byte and an eight-byte length. With 55 bytes that gives 55 + 1 + 8 = 64,
    // exactly one block, while 64 bytes of input need a second block for the padding alone.
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"Айгерим", "c865561aad6d5ce5b263ae7454bb981e56039b9c602bba37682310e3b95dceb4"},
        {std::string("\0\xff\x80", 3), "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(sha256_hex(v.input), v.hex) << "input of " << v.input.size() << " bytes";
    }
}

}  // namespace
}  // namespace brenvik::platform
