/*
 * Checks how merged sheets past the age limit are found in a folder, described in a question and
 * deleted after a yes. The tests that need files write small ones into a temporary folder with a
 * chosen modification time, then either pass old_sheets a moment to compare with or let it use the
 * present. The clean-up tests hand clean_old_sheets a scripted dialogs object: its answers must be
 * set before the call, and its boxes afterwards hold what was shown, in order. The functions that
 * just build text are tested with made-up paths.
 */
#include "foundation/old_sheets.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "foundation/texts.h"

#include "platform/local_clock.h"
#include "platform/utf8_path.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;
using namespace std::chrono;
using brenvik::testutil::FakeDialogs;
using brenvik::testutil::TempDir;

namespace {

// A moment with whole microseconds, so file times and local times compare exactly.
const sys_time<microseconds> kWritten = time_point_cast<microseconds>(sys_days{2025y / 3 / 1} + 9h + 30min);

// Gives back the full path, so that a test can check later whether the file is still there.
fs::path make_file(const fs::path& folder, const std::string& name,
                   sys_time<microseconds> written = kWritten) {
    fs::path path = folder / utf8_to_path(name);
    testutil::write_file(path, "%PDF-1.4\n");
    // The time is set after the content, since writing would move it to the present. The file
    // clock may count from another epoch than the system clock, hence the conversion.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(written));
    return path;
}

// Gives the kind of time old_sheets compares with. The result is dereferenced at once, so the
// moment must be one that converts.
SheetTime local(sys_time<microseconds> moment) {
    return *platform::to_local_time(moment);
}

// Keeps the order of the paths, so comparing the result with a list also checks the order in which
// they were found.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> result;
    for (const auto& p : paths) result.push_back(path_to_utf8(p.filename()));
    return result;
}

}  // namespace

TEST(OldSheets, AgeLimitIsStrictAtExactlyThreeDays) {
    TempDir dir;
    make_file(dir.path(), "orders_Brenvik_MERGED_4up.pdf");
    // The same local clock time three days on: a file written on 1 March 2025 is then exactly at
    // the limit and does not count yet. One second more makes it old.
    const SheetTime edge_now = local(kWritten) + days(3);
    EXPECT_TRUE(old_sheets(dir.path(), edge_now).empty());
    EXPECT_EQ(names(old_sheets(dir.path(), edge_now + seconds(1))),
              std::vector<std::string>{"orders_Brenvik_MERGED_4up.pdf"});
}

TEST(OldSheets, OnlyOurOutputNamesInTheFolderItselfCount) {
    TempDir dir;
    // The two marks may stand in either order but must match in letter case, while the extension
    // may be in capitals. A name that merely contains .pdf before another ending does not count.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"orders_Brenvik_MERGED.PDF", true},
        {"orders_Brenvik_NEW_MERGED_4up (2).pdf", true},
        {"x_MERGED_y_Brenvik.pdf", true},
        {"orders_brenvik_merged.pdf", false},
        {"orders_Brenvik_MERGED.pdf.bak", false},
        {"orders.zip", false},
        {"waybill_0001.pdf", false},
        {"waybill_history.csv", false},
        {"orders_Brenvik.pdf", false},
    };
    for (const auto& [name, _] : cases) make_file(dir.path(), name);
    // As old as the files beside it, so it is left out for lying one level down and not for its
    // age.
    make_file(dir.path() / "sub", "deep_Brenvik_MERGED.pdf");
    fs::create_directory(dir / "folder_Brenvik_MERGED.pdf");

    std::vector<std::string> expected;
    for (const auto& [name, old] : cases)
        if (old) expected.push_back(name);
    // Four days after the writing the files are past the limit, so a file missing from the result
    // was turned down by its name or place.
    std::vector<std::string> found = names(old_sheets(dir.path(), local(kWritten) + days(4)));
    // The order has a test of its own; here both lists are sorted the same way and just their
    // content counts.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(OldSheets, FreshFilesAndMissingFoldersGiveNothing) {
    TempDir dir;
    make_file(dir.path(), "fresh_Brenvik_MERGED.pdf", time_point_cast<microseconds>(system_clock::now()));
    EXPECT_TRUE(old_sheets(dir.path()).empty());
    // A folder that does not exist, and a path that is a file, give an empty list and no
    // exception.
    EXPECT_TRUE(old_sheets(dir / "missing").empty());
    EXPECT_TRUE(old_sheets(dir / "fresh_Brenvik_MERGED.pdf").empty());
}

TEST(OldSheets, OrderIgnoresLetterCase) {
    TempDir dir;
    // Byte order would give B, C, a, because capitals sort before small letters. The files are
    // also created in an order that differs from the expected one.
    for (const char* name : {"B_Brenvik_MERGED.pdf", "a_Brenvik_MERGED.pdf", "C_Brenvik_MERGED.pdf"})
        make_file(dir.path(), name);
    EXPECT_EQ(
        names(old_sheets(dir.path(), local(kWritten) + days(4))),
        (std::vector<std::string>{"a_Brenvik_MERGED.pdf", "B_Brenvik_MERGED.pdf", "C_Brenvik_MERGED.pdf"}));
}

TEST(DescribeOldSheets, FiveNamesThenACountLine) {
    std::vector<fs::path> paths;
    for (int i = 1; i <= 6; ++i)
        paths.push_back(fs::path("/x") / ("s" + std::to_string(i) + "_Brenvik_MERGED.pdf"));
    std::vector<fs::path> five(paths.begin(), paths.begin() + 5);
    // Exactly five names fill the limit, so no count line follows. The folder /x does not appear
    // in the text.
    EXPECT_EQ(describe_old_sheets(five, "ru"),
              "s1_Brenvik_MERGED.pdf\ns2_Brenvik_MERGED.pdf\ns3_Brenvik_MERGED.pdf\ns4_Brenvik_MERGED.pdf\n"
              "s5_Brenvik_MERGED.pdf");
    // With six paths the sixth is counted instead of named: 6 - 5 = 1.
    EXPECT_EQ(describe_old_sheets(paths, "ru"),
              "s1_Brenvik_MERGED.pdf\ns2_Brenvik_MERGED.pdf\ns3_Brenvik_MERGED.pdf\ns4_Brenvik_MERGED.pdf\n"
              "s5_Brenvik_MERGED.pdf\nи ещё 1");
    // The third argument replaces the limit of five: two names are shown and 6 - 2 = 4 are
    // counted.
    EXPECT_EQ(describe_old_sheets(paths, "kk", 2),
              "s1_Brenvik_MERGED.pdf\ns2_Brenvik_MERGED.pdf\nжәне тағы 4");
}

class CleanOldSheets : public ::testing::Test {
protected:
    TempDir dir;
    FakeDialogs dialogs;
    // Counted back from the present because clean_old_sheets is given no moment to compare with.
    // Four days leave a whole day past the limit, so a clock change of an hour cannot make the
    // files fresh.
    const sys_time<microseconds> old_time = time_point_cast<microseconds>(system_clock::now() - days(4));
};

TEST_F(CleanOldSheets, NothingOldShowsTheNoneBox) {
    // Old enough but not a sheet by its name, so no question is asked and the single box is the
    // information one.
    make_file(dir.path(), "orders.zip", old_time);
    EXPECT_EQ(clean_old_sheets(dir.path(), "ru", dialogs), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "info");
    EXPECT_EQ(dialogs.boxes[0].text, "Старых листов нет.");
}

TEST_F(CleanOldSheets, YesDeletesEveryListedFileIncludingUnnamedOnes) {
    // Six sheets, one more than the question names, so that the deletion can be seen to go by the
    // whole list and not by the names shown.
    for (int i = 1; i <= 6; ++i)
        make_file(dir.path(), "s" + std::to_string(i) + "_Brenvik_MERGED.pdf", old_time);
    fs::path keep = make_file(dir.path(), "waybill.pdf", old_time);
    dialogs.answers = {true};
    EXPECT_EQ(clean_old_sheets(dir.path(), "ru", dialogs), 6);
    // Stops the test here if a box is missing; the lines below would otherwise read past the end
    // of the list.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].kind, "question");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Удалить готовые листы старше трёх суток?\n\ns1_Brenvik_MERGED.pdf\ns2_Brenvik_MERGED.pdf\n"
              "s3_Brenvik_MERGED.pdf\ns4_Brenvik_MERGED.pdf\ns5_Brenvik_MERGED.pdf\nи ещё 1\n\n"
              "Исходные архивы и история накладных не пострадают.");
    // Counts the entries left in the folder; the one that remains is the waybill checked on the
    // next line.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(keep));
    // Here files are deleted, there being no Recycle Bin.
    EXPECT_EQ(dialogs.boxes[1].kind, "info");
    EXPECT_EQ(dialogs.boxes[1].text, "Удалено файлов: 6.");
}

TEST_F(CleanOldSheets, NoKeepsEverything) {
    fs::path sheet = make_file(dir.path(), "a_Brenvik_MERGED.pdf", old_time);
    dialogs.answers = {false};
    EXPECT_EQ(clean_old_sheets(dir.path(), "kk", dialogs), 0);
    EXPECT_TRUE(fs::exists(sheet));
    // The question is the single box: after a no there is no report.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Үш тәуліктен ескі"), std::string::npos);
}

// A file that cannot be deleted is skipped and not counted; the others still go, and the report names it.
TEST_F(CleanOldSheets, FailedDeletionIsSkippedAndNamed) {
    make_file(dir.path(), "a_Brenvik_MERGED.pdf", old_time);
    make_file(dir.path(), "c_Brenvik_MERGED.pdf", old_time);
    fs::path stuck = make_file(dir.path(), "b_Brenvik_MERGED.pdf", old_time);
    // Swap the listed file for a non-empty folder once the user has been asked: removing it then fails.
    struct SwappingDialogs : FakeDialogs {
        fs::path target;
        // Runs between the listing and the deletion, as the question is asked once the list is
        // made. The base class then records the box and gives the scripted answer.
        bool ask_yes_no(std::string_view text) override {
            fs::remove(target);
            fs::create_directories(target / "inside");
            return FakeDialogs::ask_yes_no(text);
        }
    } swapping;
    swapping.target = stuck;
    swapping.answers = {true};
    EXPECT_EQ(clean_old_sheets(dir.path(), "ru", swapping), 2);
    EXPECT_TRUE(fs::exists(stuck));
    ASSERT_EQ(swapping.boxes.size(), 2u);
    EXPECT_EQ(swapping.boxes[1].text,
              "Удалено файлов: 2.\n\nОстались на месте:\nb_Brenvik_MERGED.pdf — не удалось удалить");
}

// What the seller reads after a yes: how many went, and each file that stayed with its reason, in both
// languages; a file gone meanwhile is neither counted nor named.
TEST_F(CleanOldSheets, TheReportNamesWhatStayedAndWhy) {
    using platform::FileErrorKind;
    // No value stands for a file that went, so a and g make the count of 2. The missing file d
    // appears nowhere in the report, and b, c, e and f are named.
    const std::map<std::string, std::optional<FileErrorKind>> fates = {
        {"a_Brenvik_MERGED.pdf", std::nullopt},
        {"b_Brenvik_MERGED_4up.pdf", FileErrorKind::in_use},
        {"c_Brenvik_MERGED.pdf", FileErrorKind::access_denied},
        {"d_Brenvik_MERGED.pdf", FileErrorKind::not_found},
        {"e_Brenvik_MERGED.pdf", FileErrorKind::read_only},
        {"f_Brenvik_MERGED.pdf", FileErrorKind::other},
        {"g_Brenvik_MERGED.pdf", std::nullopt},
    };
    for (const auto& [name, fate] : fates) make_file(dir.path(), name, old_time);
    // Takes the place of the real deletion and leaves the files on disk, so the same folder serves
    // both languages. A name outside the table makes at() throw.
    const auto discard = [&](const fs::path& path) { return fates.at(path_to_utf8(path.filename())); };
    struct Case {
        std::string lang, text;
    };
    // Denied access and a read-only file share one wording. The closing advice is there because b
    // is open in another program. The Kazakh text takes the button's label from the catalogue.
    const std::vector<Case> cases = {
        {"ru",
         "Удалено файлов: 2.\n\nОстались на месте:\nb_Brenvik_MERGED_4up.pdf — открыт в другой программе\n"
         "c_Brenvik_MERGED.pdf — нет прав на удаление\ne_Brenvik_MERGED.pdf — нет прав на удаление\n"
         "f_Brenvik_MERGED.pdf — не удалось удалить\n\nЗакройте эти файлы в других программах и нажмите "
         "«Удалить PDF старше 3 дней» ещё раз."},
        {"kk",
         "Жойылған файлдар: 2.\n\nОрнында қалғандары:\nb_Brenvik_MERGED_4up.pdf — басқа бағдарламада ашық\n"
         "c_Brenvik_MERGED.pdf — жоюға рұқсат жоқ\ne_Brenvik_MERGED.pdf — жоюға рұқсат жоқ\n"
         "f_Brenvik_MERGED.pdf — жою мүмкін болмады\n\nБұл файлдарды басқа бағдарламаларда жауып, «" +
             t("clean_old_sheets", "kk") + "» түймесін қайта басыңыз."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // A new object for each language, so that boxes and answers do not carry over.
        FakeDialogs asked;
        asked.answers = {true};
        EXPECT_EQ(clean_old_sheets(dir.path(), c.lang, asked, discard), 2);
        ASSERT_EQ(asked.boxes.size(), 2u);
        EXPECT_EQ(asked.boxes[1].kind, "info");
        EXPECT_EQ(asked.boxes[1].text, c.text);
    }
}

TEST(DescribeCleanup, NamesFiveThatStayedAndCountsTheRestWithoutTheAdviceWhenNoneIsHeld) {
    std::vector<KeptSheet> kept;
    for (int i = 1; i <= 7; ++i)
        kept.push_back({fs::path("s" + std::to_string(i) + ".pdf"), platform::FileErrorKind::access_denied});
    // Five of the seven are named and 7 - 5 = 2 are counted. No file is in use, so the advice to
    // close files is missing.
    EXPECT_EQ(describe_cleanup(0, kept, "ru"),
              "Удалено файлов: 0.\n\nОстались на месте:\ns1.pdf — нет прав на удаление\n"
              "s2.pdf — нет прав на удаление\ns3.pdf — нет прав на удаление\ns4.pdf — нет прав на удаление\n"
              "s5.pdf — нет прав на удаление\nи ещё 2");
    // With nothing kept, the count line stands alone, without a heading for files that stayed.
    EXPECT_EQ(describe_cleanup(3, {}, "kk"), "Жойылған файлдар: 3.");
}
