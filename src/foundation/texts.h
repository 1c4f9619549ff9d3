#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvik {

inline constexpr std::array<std::string_view, 2> LANGUAGES = {"ru", "kk"};

// One value for a placeholder: text, a whole number or a path, kept as the text that replaces it.
struct TextValue {
    TextValue(std::string_view s) : text(s) {}
    TextValue(const char* s) : text(s) {}
    TextValue(const std::string& s) : text(s) {}
    TextValue(int n) : text(std::to_string(n)) {}
    TextValue(long n) : text(std::to_string(n)) {}
    TextValue(long long n) : text(std::to_string(n)) {}
    TextValue(unsigned n) : text(std::to_string(n)) {}
    TextValue(unsigned long n) : text(std::to_string(n)) {}
    TextValue(unsigned long long n) : text(std::to_string(n)) {}
    // The full path as UTF-8 text.
    TextValue(const std::filesystem::path& p);
    std::string text;
};

using TextValues = std::vector<std::pair<std::string, TextValue>>;

// One language table: keys and texts in the order the catalogue lists them. The tables are
// constants, usable at any time, also while other units are being initialised.
using TextEntry = std::pair<std::string_view, std::string_view>;
using TextTable = std::span<const TextEntry>;

struct LanguageTexts {
    std::string_view lang;
    const TextTable* table;
};

// The language tables by code, in the order of LANGUAGES.
extern const std::array<LanguageTexts, LANGUAGES.size()> TEXTS;

// The translated text of `key` in `lang` (any other code reads Russian), with placeholders filled.
// Without values the stored text comes back unchanged. A missing key or a placeholder without a
// value throws std::out_of_range naming it; values the text does not use are ignored.
std::string t(std::string_view key, std::string_view lang, const TextValues& values = {});

// The text of `key` as t() gives it, in two parts: before and after its first blank line. The stored text
// is cut before the placeholders are filled, so a value holding a blank line cannot move the cut. A text
// without a blank line is all first part.
std::pair<std::string, std::string> t_parts(std::string_view key, std::string_view lang,
                                            const TextValues& values = {});

// The display name of a layout; unsupported numbers get the name of layout 1.
std::string mode_name(int nup, std::string_view lang);

// The first `limit` names one per line, then an "and N more" line (`old_sheets_and_more`) when
// there are more; with another separator, in one line with it between them.
std::string list_names(const std::vector<std::string>& names, std::string_view lang, std::size_t limit,
                       std::string_view separator = "\n");

// The table of `lang`; the Russian one for a code without a table of its own.
const TextTable& text_table(std::string_view lang);

}  // namespace brenvik
