#include "platform/process.h"

namespace brenvik::platform {

std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there they are doubled and the quote escaped.
        size_t copies = c == '"' ? backslashes * 2 + 1 : backslashes;
        out.append(copies, '\\');
        out += c;
        backslashes = 0;
    }
    // The closing quote follows, so trailing backslashes are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    // The program name is read up to the next quote, without escapes, so plain quotes suffice.
    bool blank = program.find_first_of(" \t") != std::string_view::npos;
    std::string line;
    if (blank) line += '"';
    line += program;
    if (blank) line += '"';
    for (const std::string& arg : args) line += " " + quote_windows_argument(arg);
    return line;
}

}  // namespace brenvik::platform
