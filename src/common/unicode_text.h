#pragma once

#include <string>
#include <string_view>

namespace brenvik {

// Unicode normalisation form NFKC of UTF-8 text. Bytes that are not valid UTF-8 pass through unchanged.
std::string nfkc(std::string_view utf8);

// Full Unicode case folding (ß -> ss), without any recomposition afterwards.
// Bytes that are not valid UTF-8 pass through unchanged.
std::string casefold(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Bytes in code page 866, in which Windows' own ZIP writer on a Russian or Kazakh system stores
// member names, as UTF-8.
std::string cp866_to_utf8(std::string_view bytes);

// The text with A-Z turned into a-z and every other byte as it was.
std::string ascii_lower(std::string_view text);

// The text without Unicode white space (the same set as Python's str.isspace) at both ends.
std::string_view trim_space(std::string_view utf8);

}  // namespace brenvik
