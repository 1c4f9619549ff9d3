/*
 * Checks the details text that build_details makes from the result of a merge, in Russian and
 * Kazakh. No merge is run: one helper fills a result with fixed values and the tests change the
 * fields they are about. Another helper splits the text into lines, which are then compared as a
 * whole or by position, so a line that is added, dropped or moved shows up as a failure. Positions
 * in the checks count from zero, so lines[4] is the fifth line.
 */
#include "foundation/result_details.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/texts.h"

namespace brenvik {
namespace {

// The counts do not follow nup: 24 pages on 6 sheets suits four to a sheet, yet 6 is also given
// for the other layouts. The tests thus show that the stored values are printed, not worked out
// anew. Without new waybills the new file stays unset and its counts are 0.
MergeResult orders_result(int nup, bool with_new) {
    MergeResult r;
    r.out_pdf_all = "/data/Orders/orders_Brenvik_MERGED_4up.pdf";
    if (with_new) r.out_pdf_new = std::filesystem::path("/data/Orders/orders_Brenvik_NEW_MERGED_4up.pdf");
    r.nup = nup;
    r.file_count_all = 23;
    r.file_count_new = with_new ? 5 : 0;
    r.total_pages_all = 24;
    r.final_sheets_all = 6;
    r.final_sheets_new = with_new ? 2 : 0;
    return r;
}

// Splits at line feeds and keeps empty pieces, so a line end after the last line would show as one
// more, empty line. An empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // For the last line `end` is npos, and the length is then larger than what remains; substr
        // cuts it to the end of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

TEST(BuildDetails, TenLinesInRussianForAFourUpRunWithNewWaybills) {
    const std::vector<std::string> expected = {
        "Версия программы: 2.00",
        "Файл со всеми: /data/Orders/orders_Brenvik_MERGED_4up.pdf",
        "Файл с новыми: /data/Orders/orders_Brenvik_NEW_MERGED_4up.pdf",
        "Режим: 4 на лист (2x2)",
        "Белые поля накладных: не обрезаны",
        "Взято файлов из архива: 23",
        "Новых накладных: 5",
        "Исходных страниц: 24",
        "Итоговых листов со всеми: 6",
        "Итоговых листов с новыми: 2",
    };
    const std::string text = build_details(orders_result(4, true), "ru");
    EXPECT_EQ(lines_of(text), expected);
    EXPECT_NE(text.back(), '\n');
}

TEST(BuildDetails, KazakhTextsWithTheSameValues) {
    // Nine lines: without a new file the third says that there are no new waybills, and the line
    // counting new sheets is left out. The count of new waybills stays and reads 0.
    const std::vector<std::string> expected = {
        "Бағдарлама нұсқасы: 2.00",
        "Барлығы бар файл: /data/Orders/orders_Brenvik_MERGED_4up.pdf",
        "Жаңалары бар файл: жаңа жүкқұжат жоқ",
        "Режимі: Параққа 9 (3x3)",
        "Жүкқұжаттардың ақ жиектері: кесілмеді",
        "Мұрағаттан алынған файлдар: 23",
        "Жаңа жүкқұжаттар: 0",
        "Бастапқы беттер: 24",
        "Барлығымен шыққан парақтар: 6",
    };
    EXPECT_EQ(lines_of(build_details(orders_result(9, false), "kk")), expected);
}

// Which of the last lines appear, by layout and whether a file with new waybills was written.
struct LineCase {
    int nup;
    bool with_new;
    std::size_t lines;
    std::string third_line;
    std::string last_line;
};

TEST(BuildDetails, SheetLinesFollowTheLayoutAndTheNewFile) {
    // With one waybill to a sheet there are eight lines and no sheet counts, even when a new file
    // exists. The other layouts add the count of sheets with everything, making 9, and a new file
    // adds its own count, making 10.
    const std::vector<LineCase> cases = {
        {1, true, 8, "Файл с новыми: /data/Orders/orders_Brenvik_NEW_MERGED_4up.pdf", "Исходных страниц: 24"},
        {1, false, 8, "Файл с новыми: новых накладных нет", "Исходных страниц: 24"},
        {4, false, 9, "Файл с новыми: новых накладных нет", "Итоговых листов со всеми: 6"},
        {6, true, 10, "Файл с новыми: /data/Orders/orders_Brenvik_NEW_MERGED_4up.pdf",
         "Итоговых листов с новыми: 2"},
        {9, false, 9, "Файл с новыми: новых накладных нет", "Итоговых листов со всеми: 6"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("nup " + std::to_string(c.nup) + (c.with_new ? " with new" : " without new"));
        const std::vector<std::string> lines =
            lines_of(build_details(orders_result(c.nup, c.with_new), "ru"));
        // Ends the test if the count is wrong, before a line is read by its position.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines[2], c.third_line);
        EXPECT_EQ(lines.back(), c.last_line);
    }
}

TEST(BuildDetails, EveryWaybillNewShowsTheSamePathAndCountTwice) {
    MergeResult r = orders_result(4, true);
    // A result may give the same file for both, with equal sheet counts; both lines are still
    // shown.
    r.out_pdf_new = r.out_pdf_all;
    r.final_sheets_new = r.final_sheets_all;
    const std::vector<std::string> lines = lines_of(build_details(r, "ru"));
    ASSERT_EQ(lines.size(), 10u);
    // The labels differ, so the lines are compared from the first colon on, which leaves the
    // value.
    EXPECT_EQ(lines[1].substr(lines[1].find(':')), lines[2].substr(lines[2].find(':')));
    EXPECT_EQ(lines[8].substr(lines[8].find(':')), lines[9].substr(lines[9].find(':')));
}

// The line about the archive's files that were not taken comes after the files taken, only when there
// are some, with at most five names.
TEST(BuildDetails, FilesNotTakenAreCountedAndNamedInBothLanguages) {
    struct Case {
        std::vector<std::string> not_taken;
        std::string lang;
        std::string line;  // empty: no such line
    };
    // Seven names, two over the limit of five. Among them are a name without an extension, an
    // unfinished download and a file called just .pdf in a subfolder, and they are printed as
    // given.
    const std::vector<std::string> seven = {
        "batch2.zip", "123456", "123457.pdf.download", "sub/.pdf", "a.txt", "b.txt", "c.txt"};
    // Exactly the limit: five names are listed without a count of the rest. With seven, the line
    // ends in a count of 7 - 5 = 2.
    const std::vector<std::string> five(seven.begin(), seven.begin() + 5);
    const std::vector<Case> cases = {
        {{}, "ru", ""},
        {{"batch2.zip"}, "ru", "Не взяты из архива (не PDF): 1: batch2.zip"},
        {five, "ru",
         "Не взяты из архива (не PDF): 5: batch2.zip, 123456, 123457.pdf.download, sub/.pdf, a.txt"},
        {seven, "ru",
         "Не взяты из архива (не PDF): 7: batch2.zip, 123456, 123457.pdf.download, sub/.pdf, a.txt, и ещё 2"},
        {seven, "kk",
         "Мұрағаттан алынбаған файлдар (PDF емес): 7: batch2.zip, 123456, 123457.pdf.download, sub/.pdf, "
         "a.txt, "
         "және тағы 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang + " " + std::to_string(c.not_taken.size()));
        MergeResult r = orders_result(1, false);
        r.not_taken = c.not_taken;
        std::vector<std::string> lines = lines_of(build_details(r, c.lang));
        // The same result without skipped files serves as the base. The layout of one to a sheet
        // without new waybills gives it eight lines.
        const std::vector<std::string> without = lines_of(build_details(orders_result(1, false), c.lang));
        if (c.line.empty()) {
            EXPECT_EQ(lines, without);
            continue;
        }
        ASSERT_EQ(lines.size(), without.size() + 1);
        // Index 6 is the place right after the line of files taken. With this line removed, the
        // rest must equal the base, so nothing else in the text may change.
        EXPECT_EQ(lines[6], c.line);
        lines.erase(lines.begin() + 6);
        EXPECT_EQ(lines, without);
    }
}

// The fifth line says whether margins were trimmed. Where they were not and the waybills fill less than
// half of their cells, a last line says so and names the layout choice window's check box as it reads.
TEST(BuildDetails, MarginsLineAndTheHintForSmallWaybills) {
    struct Case {
        std::string lang;
        bool trimmed;
        std::optional<double> fill;
        std::string margins;
        std::string hint;  // empty: no hint, the sheet counts end the details
    };
    const std::string ru_hint =
        "Накладные в среднем занимают меньше половины ячейки: отметьте «Крупнее: обрезать белые поля» в "
        "окне выбора режима (при запуске с ярлыка).";
    const std::string kk_hint =
        "Жүкқұжаттар ұяшықтың орта есеппен жартысынан азын алады: режим таңдау терезесінде «Үлкенірек: ақ "
        "жиектерді кесу» құсбелгісін қойыңыз (жарлықпен іске қосқанда).";
    // The limit is strict: 0.499 brings the hint and 0.5 does not. A result without a fill value
    // gives no hint either.
    const std::vector<Case> cases = {
        {"ru", true, std::nullopt, "Белые поля накладных: обрезаны", ""},
        // A fill beside trimming cannot come from a job, and is not taken for small waybills.
        {"ru", true, 0.3, "Белые поля накладных: обрезаны", ""},
        {"ru", false, 0.3, "Белые поля накладных: не обрезаны", ru_hint},
        {"ru", false, 0.499, "Белые поля накладных: не обрезаны", ru_hint},
        {"ru", false, 0.5, "Белые поля накладных: не обрезаны", ""},
        {"ru", false, 0.7, "Белые поля накладных: не обрезаны", ""},
        {"ru", false, std::nullopt, "Белые поля накладных: не обрезаны", ""},
        {"kk", true, std::nullopt, "Жүкқұжаттардың ақ жиектері: кесілді", ""},
        {"kk", false, 0.3, "Жүкқұжаттардың ақ жиектері: кесілмеді", kk_hint},
        {"kk", false, 0.7, "Жүкқұжаттардың ақ жиектері: кесілмеді", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang + (c.trimmed ? " trimmed" : " not trimmed") + " fill " +
                     (c.fill ? std::to_string(*c.fill) : "none"));
        MergeResult r = orders_result(4, true);
        r.margins_trimmed = c.trimmed;
        r.content_fill = c.fill;
        const std::vector<std::string> lines = lines_of(build_details(r, c.lang));
        // Four to a sheet with new waybills gives ten lines; the hint is the eleventh.
        ASSERT_EQ(lines.size(), c.hint.empty() ? 10u : 11u);
        EXPECT_EQ(lines[4], c.margins);
        // Without a hint the details end with the count of new sheets, which is 2 in the result
        // built above.
        EXPECT_EQ(lines.back(), c.hint.empty() ? t("detail_sheets_new", c.lang, {{"count", 2}}) : c.hint);
    }
}

}  // namespace
}  // namespace brenvik
