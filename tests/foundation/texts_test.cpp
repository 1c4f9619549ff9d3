/*
 * Checks the message tables and the lookup that fills in their placeholders. The table tests
 * compare the two languages entry by entry, since a key or placeholder lacking in one would
 * otherwise surface only when that message is shown. The lookup tests then fix the rules callers
 * depend on: a language without a table reads Russian, an empty value list returns the stored
 * text, surplus values are ignored, and an unknown key or an unfilled placeholder throws
 * std::out_of_range. The layout names at the end follow the same language fallback.
 */
#include "foundation/texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/utf8_path.h"

using namespace brenvik;
using ::testing::HasSubstr;

namespace {

// The placeholder names of a text, sorted: each language may order them as its word order needs.
std::vector<std::string> placeholders(std::string_view text) {
    std::vector<std::string> names;
    // For "{name}.exe in {folder}" this collects name and folder, and the sort below puts folder
    // first. The search goes on one character after the brace just found.
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        // Without a closing brace this is npos, and substr then takes the rest of the text:
        // "{count pages" gives "count pages", which is_name refuses because of the blank.
        size_t close = text.find('}', open);
        names.emplace_back(text.substr(open + 1, close - open - 1));
    }
    // Repeated names are kept, so two texts match only when they use each placeholder equally
    // often.
    std::sort(names.begin(), names.end());
    return names;
}

// The ranges are plain ASCII and do not depend on the locale. The empty name is refused
// explicitly, because all_of is true for an empty range.
bool is_name(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Catches out_of_range alone, so an exception of another type escapes and fails the test that
// called this.
std::string thrown_message(std::string_view key, std::string_view lang, const TextValues& values = {}) {
    try {
        t(key, lang, values);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure for " << key;
    // Reached when the lookup succeeded. The empty text then makes the caller's HasSubstr fail as
    // well.
    return {};
}

}  // namespace

TEST(TextTables, BothLanguagesHoldTheSameKeysInTheSameOrderWithTheSamePlaceholders) {
    // ASSERT and not EXPECT here and for the table sizes: the indexing that follows would run out
    // of range if the sizes were wrong.
    ASSERT_EQ(TEXTS.size(), LANGUAGES.size());
    ASSERT_EQ(TEXTS[0].lang, "ru");
    ASSERT_EQ(TEXTS[1].lang, "kk");
    const TextTable& ru = *TEXTS[0].table;
    const TextTable& kk = *TEXTS[1].table;
    ASSERT_EQ(ru.size(), kk.size());
    for (size_t i = 0; i < ru.size(); ++i) {
        // Compares by position, so one key missing in the middle is reported for the entries after
        // it too. The first reported entry is the one to look at.
        EXPECT_EQ(ru[i].first, kk[i].first) << "entry " << i;
        EXPECT_EQ(placeholders(ru[i].second), placeholders(kk[i].second)) << ru[i].first;
    }
}

TEST(TextTables, KeysAndPlaceholdersAreLowerCaseNamesAndBracesOnlyEncloseThem) {
    for (const auto& [lang, table] : TEXTS) {
        // Starts afresh for each language, since the same key is meant to occur in both tables.
        std::vector<std::string_view> seen;
        for (const auto& [key, text] : *table) {
            EXPECT_TRUE(is_name(key)) << key;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << "duplicate key " << key;
            // Added after the count, so that a key is not taken for its own duplicate.
            seen.push_back(key);
            EXPECT_FALSE(text.empty()) << key;
            // Equal counts alone would let "}{" pass. The name check below catches it, because
            // nothing follows the opening brace and the name is empty.
            EXPECT_EQ(std::count(text.begin(), text.end(), '{'), std::count(text.begin(), text.end(), '}'))
                << lang << " " << key;
            for (const std::string& name : placeholders(text))
                EXPECT_TRUE(is_name(name)) << key << ": " << name;
        }
    }
}

TEST(TextTables, TheSupportChatLineIsOneLineEndingWithTheAddress) {
    for (std::string_view lang : LANGUAGES) {
        std::string line = t("telegram_line", lang, {{"url", "https://t.me/x"}});
        EXPECT_THAT(line, HasSubstr("Telegram")) << lang;
        // The blank in front belongs to the check: the address has to stand apart from the words
        // before it, with nothing after it.
        EXPECT_TRUE(line.ends_with(" https://t.me/x")) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

struct LookupCase {
    std::string_view key;
    std::string_view lang;
    TextValues values;
    std::string expected;
};

class TextLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TextLookup, GivesTheTextOfTheLanguageWithPlaceholdersFilled) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(t(c.key, c.lang, c.values), c.expected);
}

// Values are matched by name and not by position: folder may come before name although the text
// uses them the other way round. Numbers appear as plain digits, so 1234567 gets no separators and
// -3 keeps its sign. Signed and unsigned numbers and texts are all accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLookup,
    ::testing::Values(
        LookupCase{"done_title", "kk", {}, "PDF сәтті біріктірілді"},
        LookupCase{"done_title", "ru", {}, "PDF успешно объединён"},
        // Codes without a table read Russian.
        LookupCase{"done_title", "en", {}, "PDF успешно объединён"},
        LookupCase{"done_title", "RU", {}, "PDF успешно объединён"},
        LookupCase{"done_title", "KK", {}, "PDF успешно объединён"},
        LookupCase{"done_title", "", {}, "PDF успешно объединён"},
        // No values: the stored text, braces included.
        LookupCase{"menu_root", "ru", {}, "{app} — объединить накладные"},
        LookupCase{"exe_not_found", "kk", {}, "{name}.exe файлы табылмады.\n\nҚалта:\n{folder}"},
        LookupCase{"menu_root", "kk", {{"app", "Brenvik"}}, "Brenvik — жүкқұжаттарды біріктіру"},
        LookupCase{"detail_pages", "ru", {{"count", 12}}, "Исходных страниц: 12"},
        LookupCase{"detail_pages", "ru", {{"count", 1234567}}, "Исходных страниц: 1234567"},
        LookupCase{"old_sheets_and_more", "kk", {{"count", -3}}, "және тағы -3"},
        // A value the text does not use is ignored.
        LookupCase{"choose_zip", "ru", {{"count", 5}}, "Выберите ZIP-архив с накладными"},
        LookupCase{"detail_sheets_all", "ru", {{"path", "x"}, {"count", 7u}}, "Итоговых листов со всеми: 7"},
        LookupCase{"exe_not_found",
                   "ru",
                   {{"folder", "C:\\Программы\\Brenvik"}, {"name", "Brenvik"}},
                   "Файл Brenvik.exe не найден.\n\nПапка:\nC:\\Программы\\Brenvik"},
        // Values are inserted as they are, even when they look like placeholders themselves.
        LookupCase{"menu_install_failed",
                   "ru",
                   {{"error", "доступ {запрещён}"}},
                   "Не удалось добавить пункт в меню правой кнопки:\n\nдоступ {запрещён}"},
        LookupCase{
            "menu_installed",
            "ru",
            {{"item", "Brenvik — объединить накладные"}},
            "Меню установлено.\n\nПункт «Brenvik — объединить накладные» добавлен в меню правой кнопки "
            "для ZIP-архивов.\n\nОткрыть инструкцию по использованию?"}));

TEST(TextLookup, APathValueIsTheWholePathAsUtf8) {
    std::filesystem::path zip = utf8_to_path("/home/продавец/Қойма/заказы 01.zip");
    // The value is a path object, and its text has to come out as it went into utf8_to_path:
    // folders, blank and Cyrillic letters unchanged, with no quotes around it.
    EXPECT_EQ(t("zip_not_found", "ru", {{"path", zip}}),
              "ZIP-файл не найден:\n/home/продавец/Қойма/заказы 01.zip");
    EXPECT_EQ(t("detail_file_all", "kk", {{"path", zip}}),
              "Барлығы бар файл: /home/продавец/Қойма/заказы 01.zip");
}

TEST(TextLookup, AnUnknownKeyFailsNamingItInEveryLanguage) {
    // "en" and the empty code have no table of their own, so here the Russian one is searched in
    // vain. Both calls are needed because a lookup without values returns the stored text
    // unfilled.
    for (std::string_view lang : {"ru", "kk", "en", ""}) {
        EXPECT_THAT(thrown_message("no_such_key", lang), HasSubstr("no_such_key")) << lang;
        EXPECT_THAT(thrown_message("no_such_key", lang, {{"count", 1}}), HasSubstr("no_such_key")) << lang;
    }
    // Keys are matched exactly.
    EXPECT_THAT(thrown_message("Done_Title", "ru"), HasSubstr("Done_Title"));
}

TEST(TextLookup, APlaceholderWithoutAValueFailsNamingIt) {
    // At least one value has to be given: an empty list would return the text with its braces.
    // Here {name} is filled and {folder} is the one reported.
    EXPECT_THAT(thrown_message("exe_not_found", "ru", {{"name", "Brenvik"}}), HasSubstr("{folder}"));
    EXPECT_THAT(thrown_message("exe_not_found", "kk", {{"folder", "C:\\x"}}), HasSubstr("{name}"));
    // Value names are matched with their case, so "Path" leaves {path} without a value.
    EXPECT_THAT(thrown_message("zip_not_found", "ru", {{"Path", "x"}}), HasSubstr("{path}"));
}

struct ModeCase {
    int nup;
    std::string_view lang;
    std::string_view expected;
};

TEST(ModeName, NamesTheSupportedLayoutsAndFallsBackToLayoutOne) {
    // The layouts 2, 0, -4 and 16 have no name of their own and get that of layout 1, in the
    // language asked for.
    const ModeCase cases[] = {
        {1, "ru", "1 на лист (обычно)"},    {4, "ru", "4 на лист (2x2)"},
        {6, "ru", "6 на лист (2x3)"},       {9, "ru", "9 на лист (3x3)"},
        {1, "kk", "Параққа 1 (әдеттегі)"},  {4, "kk", "Параққа 4 (2x2)"},
        {6, "kk", "Параққа 6 (2x3)"},       {9, "kk", "Параққа 9 (3x3)"},
        {4, "en", "4 на лист (2x2)"},       {2, "ru", "1 на лист (обычно)"},
        {0, "ru", "1 на лист (обычно)"},    {-4, "ru", "1 на лист (обычно)"},
        {16, "kk", "Параққа 1 (әдеттегі)"},
    };
    for (const ModeCase& c : cases) EXPECT_EQ(mode_name(c.nup, c.lang), c.expected) << c.nup << " " << c.lang;
}
