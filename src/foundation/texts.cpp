/*
 * Looks up interface texts by key and language and puts values in place of their {name}
 * placeholders. A lookup picks the language's table, scans it for the key and then fills the text.
 * An unknown language falls back to Russian, but an unknown key or a placeholder without a value
 * throws. The list and layout names are built on the same lookup.
 */
#include "foundation/texts.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/lang_tables.h"
#include "merge/layouts.h"
#include "platform/utf8_path.h"

namespace brenvik {

// Holds only the addresses of the tables, so it is initialised at compile time and does not depend
// on the order in which units start up.
constinit const std::array<LanguageTexts, LANGUAGES.size()> TEXTS = {{
    {"ru", &TEXTS_RU},
    {"kk", &TEXTS_KK},
}};

TextValue::TextValue(const std::filesystem::path& p) : text(path_to_utf8(p)) {}

namespace {

std::string_view stored_text(std::string_view key, std::string_view lang) {
    for (const auto& [k, text] : text_table(lang)) {
        if (k == key) return text;
    }
    throw std::out_of_range("no text with the key \"" + std::string(key) + "\"");
}

// The result refers into values, so it is valid only as long as the caller's list.
const std::string& value_for(std::string_view name, std::string_view key, const TextValues& values) {
    for (const auto& [n, value] : values) {
        if (n == name) return value.text;
    }
    throw std::out_of_range("no value for the placeholder {" + std::string(name) + "} of the text \"" +
                            std::string(key) + "\"");
}

// Texts hold braces only around placeholder names, so every "{" opens a name that the next "}" closes.
std::string fill(std::string_view text, std::string_view key, const TextValues& values) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t open = text.find('{', pos);
        size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        out.append(value_for(text.substr(open + 1, close - open - 1), key, values));
        // The search resumes after the placeholder in the stored text, not in the output, so
        // braces inside a value, such as a path, are never taken for placeholders.
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

// Without values a text comes back as stored.
std::string filled(std::string_view text, std::string_view key, const TextValues& values) {
    return values.empty() ? std::string(text) : fill(text, key, values);
}

}  // namespace

const TextTable& text_table(std::string_view lang) {
    for (const auto& entry : TEXTS) {
        if (entry.lang == lang) return *entry.table;
    }
    return TEXTS_RU;
}

std::string t(std::string_view key, std::string_view lang, const TextValues& values) {
    return filled(stored_text(key, lang), key, values);
}

std::pair<std::string, std::string> t_parts(std::string_view key, std::string_view lang,
                                            const TextValues& values) {
    const std::string_view text = stored_text(key, lang);
    const std::size_t cut = text.find("\n\n");
    if (cut == std::string_view::npos) return {filled(text, key, values), {}};
    // Skips both line feeds: "A\n\nB" is cut at 1 and the second part starts at 3. Each part is
    // filled with the full set of values, so a placeholder may stand in either.
    return {filled(text.substr(0, cut), key, values), filled(text.substr(cut + 2), key, values)};
}

std::string list_names(const std::vector<std::string>& names, std::string_view lang, std::size_t limit,
                       std::string_view separator) {
    std::string text;
    const std::size_t shown = std::min(limit, names.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += separator;
        text += names[i];
    }
    // Seven names with a limit of 5 give five names and a count of 2. With a limit of 0 only the
    // count appears, without a separator before it.
    if (names.size() > limit) {
        if (!text.empty()) text += separator;
        text += t("old_sheets_and_more", lang,
                  {{"count", static_cast<unsigned long long>(names.size() - limit)}});
    }
    return text;
}

std::string mode_name(int nup, std::string_view lang) {
    for (int supported : SUPPORTED_NUP) {
        // The key is built only for supported numbers, 2 giving "mode_2up"; for others t() could
        // throw over a missing key.
        if (nup == supported) return t("mode_" + std::to_string(nup) + "up", lang);
    }
    return t("mode_1up", lang);
}

}  // namespace brenvik
