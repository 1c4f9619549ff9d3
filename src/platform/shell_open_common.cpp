/*
 * Builds the address byte by byte from the path's UTF-8 text.
 */
#include "platform/shell_open.h"

#include "platform/utf8_path.h"

namespace brenvik::platform {

std::string file_url(const std::filesystem::path& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const std::string text = path_to_utf8(path);
    // C:/x has no leading slash, so the third one is added here; /tmp brings its own.
    std::string url = text.starts_with('/') ? "file://" : "file:///";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == ':';
        // Where the backslash is no separator, it is an ordinary file name character and becomes
        // %5C.
        const bool separator = c == '/' || (c == '\\' && std::filesystem::path::preferred_separator == L'\\');
        if (plain) {
            url += c;
        } else if (separator) {
            url += '/';
        } else {
            url += '%';
            // A space, 0x20, gives '2' and then '0'.
            url += HEX[byte >> 4];
            url += HEX[byte & 0xF];
        }
    }
    return url;
}

}  // namespace brenvik::platform
