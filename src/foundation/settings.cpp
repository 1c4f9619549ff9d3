/*
 * Keeps the user's choices as members of one JSON object in a single file below the given folder.
 * Reading turns the file into that object, and an unreadable or damaged file becomes an empty one,
 * so readers fall back to their defaults. A setter loads the whole object, changes one member and
 * writes everything back, which lets the other members, even ones unknown here, survive in their
 * order. The text layout is produced by the append functions rather than by the JSON library. For
 * the language, a saved choice comes first and the system's after it.
 */
#include "foundation/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/texts.h"
#include "platform/file_access.h"
#include "platform/ui_language.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

namespace brenvik {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Deeper nesting than any settings file needs; such a file counts as damaged rather than being
// walked through by the recursive writer.
constexpr int MAX_DEPTH = 512;

constexpr std::uint32_t PRIMARY_LANGUAGE_MASK = 0x3FF;
constexpr std::uint32_t LANG_KAZAKH = 0x3F;

fs::path settings_dir(const fs::path& folder) {
    return folder / FOLDER_NAME;
}

// --- Reading ---

ordered_json parse_object(const std::string& text) {
    // The parser would skip a byte-order mark and stop at a NUL byte; neither belongs in the file.
    if (text.starts_with(UTF8_BOM) || text.find('\0') != std::string::npos) return ordered_json::object();
    // Returning false from the callback drops the value at hand but does not stop the parser, so
    // the flag records the excess for the test after the parse.
    bool too_deep = false;
    auto watch_depth = [&too_deep](int depth, ordered_json::parse_event_t, ordered_json&) {
        if (depth > MAX_DEPTH) too_deep = true;
        return !too_deep;
    };
    // With exceptions switched off, bad syntax yields a discarded value, which is not an object
    // and so ends as an empty one, like a file holding just an array or a number.
    ordered_json value = ordered_json::parse(text, watch_depth, false);
    if (too_deep || !value.is_object()) return ordered_json::object();
    return value;
}

// Lets a flag be stored as something other than a boolean: null, zero, an empty string and an
// empty container count as off. Text is judged by length alone, so the string "false" is on.
bool truthy(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::null:
            return false;
        case ordered_json::value_t::boolean:
            return value.get<bool>();
        case ordered_json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case ordered_json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case ordered_json::value_t::number_float:
            return value.get<double>() != 0.0;
        case ordered_json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case ordered_json::value_t::array:
        case ordered_json::value_t::object:
            return !value.empty();
        default:
            return true;
    }
}

// --- Writing ---
// The file is laid out with two-space indentation, one member or element per line, "{}" and "[]"
// for empty containers, non-ASCII characters as themselves and floating-point numbers in their
// shortest form that reads back exactly.

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::array<char, 8> escape{};
                    std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
                    out += escape.data();
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// `digits` stand for 0.d1d2… × 10^point. Plain notation for 1e-4 <= |x| < 1e16 with at least one
// digit after the point, exponent notation with a signed two-digit (or longer) exponent otherwise.
std::string place_point(const std::string& digits, int point) {
    // The first digit weighs 10^(point-1), so the exponent is one less than point. Digits 1 with
    // point -3 stay plain as 0.0001, with point -4 they become 1e-05; digits 15 with point 17 give
    // 1.5e+16.
    if (point <= -4 || point > 16) {
        std::string out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        int exponent = point - 1;
        std::array<char, 16> tail{};
        std::snprintf(tail.data(), tail.size(), "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + tail.data();
    }
    if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    auto whole = static_cast<size_t>(point);
    // Digits 12 with point 4 give 1200.0; the trailing .0 makes the number read back as
    // floating-point instead of integer.
    if (whole >= digits.size()) return digits + std::string(whole - digits.size(), '0') + ".0";
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string float_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    // Shortest round-trip digits, as d.ddde±x.
    std::array<char, 64> buffer{};
    // Without a precision to_chars gives the shortest exact form, whatever the locale. It needs at
    // most 24 characters for a double, so the buffer cannot run out.
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), d, std::chars_format::scientific);
    std::string_view scientific(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()));
    std::string sign;
    if (scientific.front() == '-') {
        sign = "-";
        scientific.remove_prefix(1);
    }
    size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e + 1);
    // from_chars takes a leading minus but refuses a plus.
    if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    // Moving the point before the first digit raises the exponent by one: 12.5 arrives as
    // 1.25e+01, leaves digits 125 and exponent 1, and place_point gets point 2. Zero arrives as
    // 0e+00 and comes out as 0.0.
    return sign + place_point(digits, exponent + 1);
}

void append_value(std::string& out, const ordered_json& value, int depth);

// Calls append_value for the elements, which calls back here for nested containers; depth counts
// the levels around this one. At depth 0 members are indented by two spaces and the closing
// bracket by none.
void append_container(std::string& out, const ordered_json& value, int depth) {
    bool is_object = value.is_object();
    if (value.empty()) {
        out += is_object ? "{}" : "[]";
        return;
    }
    out += is_object ? '{' : '[';
    const std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ',';
        out += platform::text_line_end();
        out += indent;
        if (is_object) {
            append_string(out, it.key());
            out += ": ";
        }
        append_value(out, *it, depth + 1);
    }
    out += platform::text_line_end();
    out.append(static_cast<size_t>(2 * depth), ' ');
    out += is_object ? '}' : ']';
}

// Signed and unsigned integers are printed through their own types, so a value above the signed
// 64-bit maximum keeps its digits.
void append_value(std::string& out, const ordered_json& value, int depth) {
    switch (value.type()) {
        case ordered_json::value_t::object:
        case ordered_json::value_t::array:
            append_container(out, value, depth);
            break;
        case ordered_json::value_t::string:
            append_string(out, value.get_ref<const std::string&>());
            break;
        case ordered_json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case ordered_json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case ordered_json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case ordered_json::value_t::number_float:
            out += float_text(value.get<double>());
            break;
        default:
            out += "null";
    }
}

}  // namespace

// --- The settings file ---

ordered_json _read_all(const fs::path& folder) {
    try {
        return parse_object(platform::read_whole_file(settings_dir(folder) / FILE_NAME));
    } catch (const std::exception&) {
        // Reading never fails: whatever cannot be read counts as nothing saved.
        return ordered_json::object();
    }
}

void _write_all(const fs::path& folder, const ordered_json& object) {
    fs::path dir = settings_dir(folder);
    fs::create_directories(dir);
    fs::path target = dir / FILE_NAME;
    // The text is complete in memory before the file is handed over, so a failure while building
    // it leaves the saved settings untouched.
    std::string text;
    append_value(text, object, 0);
    platform::write_file_atomically(target, fs::path(target).replace_extension(".tmp"), text);
}

std::optional<std::string> read_language(const fs::path& folder) {
    ordered_json settings = _read_all(folder);
    auto it = settings.find("lang");
    if (it == settings.end() || !it->is_string()) return std::nullopt;
    const std::string& lang = it->get_ref<const std::string&>();
    // A language the program does not list counts as not saved, which sends current_language to
    // the system's choice.
    if (std::find(LANGUAGES.begin(), LANGUAGES.end(), lang) == LANGUAGES.end()) return std::nullopt;
    return lang;
}

void write_language(const fs::path& folder, std::string_view lang) {
    if (std::find(LANGUAGES.begin(), LANGUAGES.end(), lang) == LANGUAGES.end()) {
        throw std::invalid_argument("неизвестный язык: " + std::string(lang));
    }
    ordered_json settings = _read_all(folder);
    settings["lang"] = std::string(lang);
    // File system errors are rethrown with the path of the settings file; other exceptions pass
    // through unchanged.
    try {
        _write_all(folder, settings);
    } catch (const fs::filesystem_error& e) {
        throw LanguageNotSaved(e, settings_dir(folder) / FILE_NAME);
    }
}

bool read_flag(const fs::path& folder, std::string_view name) {
    ordered_json settings = _read_all(folder);
    auto it = settings.find(std::string(name));
    return it != settings.end() && truthy(*it);
}

void write_flag(const fs::path& folder, std::string_view name, bool value) {
    ordered_json settings = _read_all(folder);
    settings[std::string(name)] = value;
    _write_all(folder, settings);
}

SheetOptions read_sheet_options(const fs::path& folder) {
    SheetOptions options;
    options.trim_margins = read_flag(folder, TRIM_MARGINS_FLAG);
    options.cut_guides = read_flag(folder, CUT_GUIDES_FLAG);
    return options;
}

namespace {
constexpr std::string_view LAST_LAYOUT = "last_layout";
}  // namespace

std::optional<int> read_last_layout(const fs::path& folder) {
    const ordered_json settings = _read_all(folder);
    const auto it = settings.find(std::string(LAST_LAYOUT));
    if (it == settings.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    // A number above the signed 64-bit maximum turns negative in the conversion and is refused
    // here too. 0 and 1000 are accepted, 1001 is not.
    if (value < 0 || value > 1000) return std::nullopt;
    return static_cast<int>(value);
}

void write_last_layout(const fs::path& folder, int nup) {
    ordered_json settings = _read_all(folder);
    settings[std::string(LAST_LAYOUT)] = nup;
    _write_all(folder, settings);
}

constexpr std::string_view LAST_ARCHIVE_FOLDER = "last_archive_folder";

std::optional<fs::path> read_last_archive_folder(const fs::path& folder) {
    const ordered_json settings = _read_all(folder);
    const auto it = settings.find(std::string(LAST_ARCHIVE_FOLDER));
    // An empty string counts as no folder. Whether the saved folder still exists is not looked at
    // here.
    if (it == settings.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return utf8_to_path(it->get<std::string>());
}

void write_last_archive_folder(const fs::path& folder, const fs::path& archive_folder) {
    ordered_json settings = _read_all(folder);
    settings[std::string(LAST_ARCHIVE_FOLDER)] = path_to_utf8(archive_folder);
    _write_all(folder, settings);
}

// --- Folders and language ---

fs::path data_dir() {
    // Runs on each call, so callers can rely on the folder being there; failure to create it
    // throws.
    fs::path dir = platform::local_data_folder() / APP_ID;
    fs::create_directories(dir);
    return dir;
}

// 0x043F masked with 0x3FF leaves 0x3F and gives kk; 0x0419 leaves 0x19 and gives ru, as does any
// other language.
std::string language_of_ui_id(std::uint32_t language_id) {
    return (language_id & PRIMARY_LANGUAGE_MASK) == LANG_KAZAKH ? "kk" : "ru";
}

std::string system_language() {
    std::optional<std::uint16_t> id = platform::user_ui_language();
    return id ? language_of_ui_id(*id) : "ru";
}

std::string current_language() {
    if (std::optional<std::string> saved = read_language(data_dir())) return *saved;
    return system_language();
}

}  // namespace brenvik
