#include "common/unicode_text.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <utf8proc.h>

namespace brenvik {

namespace {

// Length of the well-formed UTF-8 sequence starting at pos, or 0 when the bytes there are not one.
std::size_t sequence_length(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) return 1;
    std::size_t len;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Decodes one well-formed sequence of the given length.
char32_t decode(std::string_view s, std::size_t pos, std::size_t len) {
    static constexpr unsigned char lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(s[pos]) & lead_mask[len];
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return cp;
}

std::string map_valid(std::string_view text, utf8proc_option_t options) {
    auto src = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto len = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t count = utf8proc_decompose(src, len, nullptr, 0, options);
    if (count < 0) throw std::runtime_error(utf8proc_errmsg(count));
    std::vector<utf8proc_int32_t> buffer(static_cast<std::size_t>(count) + 1);
    count = utf8proc_decompose(src, len, buffer.data(), count, options);
    if (count < 0) throw std::runtime_error(utf8proc_errmsg(count));
    count = utf8proc_normalize_utf32(buffer.data(), count, options);
    if (count < 0) throw std::runtime_error(utf8proc_errmsg(count));
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 2);
    utf8proc_uint8_t encoded[4];
    for (utf8proc_ssize_t i = 0; i < count; ++i) {
        utf8proc_ssize_t n = utf8proc_encode_char(buffer[static_cast<std::size_t>(i)], encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
    }
    return out;
}

// Applies the mapping to every run of well-formed UTF-8 and copies the other bytes as they are.
std::string map_text(std::string_view text, utf8proc_option_t options) {
    std::string out;
    std::size_t run = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t len = sequence_length(text, pos);
        if (len > 0) {
            pos += len;
            continue;
        }
        out += map_valid(text.substr(run, pos - run), options);
        out += text[pos];
        run = ++pos;
    }
    out += map_valid(text.substr(run), options);
    return out;
}

bool is_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Length of the white-space character that ends at end, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        std::size_t pos = end - len;
        if (sequence_length(s, pos) == len) return is_space(decode(s, pos, len)) ? len : 0;
    }
    return 0;
}

}  // namespace

std::string nfkc(std::string_view utf8) {
    return map_text(utf8,
                    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
}

std::string casefold(std::string_view utf8) {
    return map_text(utf8, UTF8PROC_CASEFOLD);
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t len = sequence_length(bytes, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string_view trim_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t len = sequence_length(utf8, begin);
        if (len == 0 || !is_space(decode(utf8, begin, len))) break;
        begin += len;
    }
    std::size_t end = utf8.size();
    while (end > begin) {
        std::size_t len = space_before(utf8, end);
        if (len == 0) break;
        end -= len;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace brenvik
