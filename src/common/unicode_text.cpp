/*
 * Normalises, folds, checks, converts and trims text held as UTF-8 bytes. Most of it rests on
 * sequence_length, which tells where a well-formed character ends: map_text uses it to cut out the
 * runs it can give to utf8proc, is_valid_utf8 to find a bad byte, and trim_space to step over
 * characters from both ends. The functions share no changing state. They return new strings,
 * except trim_space, whose result is a view into its argument.
 */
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
    // The second byte settles what the lead leaves open: E0 9F BF would spell U+07FF, which fits
    // in two bytes, so 9F is below the limit A0 and the sequence is refused.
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
        // A continuation byte, C0 or C1 (overlong forms only) and F5 upwards (above U+10FFFF)
        // begin no sequence.
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text is refused
    // without reading past it.
    if (pos + len > s.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Decodes one well-formed sequence of the given length.
char32_t decode(std::string_view s, std::size_t pos, std::size_t len) {
    // Indexed by the sequence's length, this keeps the lead's own bits: for D0 90, 0x10 << 6 |
    // 0x10 gives U+0410.
    static constexpr unsigned char lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(s[pos]) & lead_mask[len];
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    return cp;
}

// Asks utf8proc for the number of code points first, decomposes into a buffer of that size, then
// composes in place if the options say so. A negative count is an error code and becomes a
// runtime_error.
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
        // For a, FF, b this maps "a", copies FF and starts the next run at "b". A letter and its
        // accent on either side of such a byte are therefore not composed.
        out += map_valid(text.substr(run, pos - run), options);
        out += text[pos];
        run = ++pos;
    }
    out += map_valid(text.substr(run), options);
    return out;
}

// Code page 866 from 0x80 on: Cyrillic capitals, small letters, box drawing, Ё and a few signs.
constexpr char16_t CP866_HIGH[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// U+200B (zero width space) and U+FEFF are not in this set, so trim_space keeps them.
bool is_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Length of the white-space character that ends at end, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
    // White space takes at most three bytes in UTF-8, so no longer sequence is tried. For U+3000
    // (E3 80 80) lengths 1 and 2 start on a continuation byte and do not match; length 3 does.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        std::size_t pos = end - len;
        if (sequence_length(s, pos) == len) return is_space(decode(s, pos, len)) ? len : 0;
    }
    return 0;
}

}  // namespace

// Compatibility forms are replaced as well as letters composed: the ligature U+FB01 becomes "fi",
// and и followed by U+0306 becomes й.
std::string nfkc(std::string_view utf8) {
    return map_text(utf8,
                    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
}

// Letters spelled with a separate accent stay so: й and и followed by U+0306 remain different
// until nfkc joins them.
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

std::string cp866_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    utf8proc_uint8_t encoded[4];
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x80 is entry 0 (U+0410) and 0xFF is entry 127 (U+00A0), so no byte is without a
        // character.
        const utf8proc_int32_t cp = byte < 0x80 ? byte : CP866_HIGH[byte - 0x80];
        out.append(reinterpret_cast<const char*>(encoded),
                   static_cast<std::size_t>(utf8proc_encode_char(cp, encoded)));
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Bytes from 0x80 up fall outside A-Z whether char is signed or not, so UTF-8 sequences
        // stay whole.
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
    // Text of white space alone has already moved begin to the end, so this loop does not run and
    // the result is empty.
    while (end > begin) {
        std::size_t len = space_before(utf8, end);
        if (len == 0) break;
        end -= len;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace brenvik
