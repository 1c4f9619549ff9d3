/*
 * Pins down how the waybill history behaves: how a waybill's key is derived from name, content and
 * layout, which date-time forms are read, and what the CSV file looks like after loading, saving
 * and recording. Tests on the History fixture work in a temporary program folder with a fixed zone
 * and clock, so they can compare whole files byte for byte. Typically a test writes a CSV, merges
 * or loads it into a WaybillHistory, then checks both the map and the file left on disk. Later
 * tests cover failed writes, exchange with Python's csv module, and two processes recording at
 * once.
 */
#include "merge/history.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "merge/history_datetime.h"
#include "platform/app_path.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;
using namespace std::chrono;

namespace brenvik {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// HistoryEntry. The formatted time stops at whole seconds; the remainder is printed separately, so
// entries that differ only by microseconds look different in a failure message. A time ending in
// 09.25 shows as 14:07:09 +250000us.
void PrintTo(const HistoryEntry& e, std::ostream* out) {
    *out << "{" << e.file_name << ", " << format_history_datetime(e.processed_at) << " +"
         << (e.processed_at - floor<seconds>(e.processed_at)).count() << "us, " << e.nup << "}";
}
}  // namespace brenvik

namespace {

// The UTF-8 byte order mark, which stands once at the very start of the files the history writes.
const std::string BOM = "\xEF\xBB\xBF";
const std::string HEADER = "Имя PDF;Дата и время обработки;Признак;Раскладка\r\n";
// Expected keys for the name abc.pdf with the content abc, in layout 4 here and layout 1 below.
const std::string ABC_KEY_4 = "0e01ee9883c8a7bc037aac276fad9ef9590384e7631a64ae4064a7430344e972";
const std::string ABC_KEY_1 = "9f2149fc2ff0bcafa5ea084c39da18cd8c71bbd8014bc3b0851455c85d223367";

LocalDateTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
    return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + microseconds{us};
}

// A whole second on purpose: the CSV stores no fractions, so an entry stamped NOW comes back from
// the file equal to what was saved.
const LocalDateTime NOW = at(2025, 3, 5, 14, 7, 9);

// Local time is UTC+5 (no tzdata needed), and the history's clock stands at NOW.
class History : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        // POSIX counts the offset west of Greenwich, so the minus sign puts this zone five hours
        // ahead of UTC.
        setenv("TZ", "XYZ-5", 1);
        tzset();
        platform::set_app_dir_for_testing(dir_.path());
        // The lambda reads now_ at each call, so a test can move the clock by assigning now_ after
        // SetUp.
        set_history_clock_for_testing([this] { return now_; });
    }
    // Undoes SetUp. The clock has to be cleared because its lambda points at this fixture object,
    // which is destroyed after the test.
    void TearDown() override {
        set_history_clock_for_testing({});
        platform::set_app_dir_for_testing({});
        if (saved_tz_) {
            setenv("TZ", saved_tz_->c_str(), 1);
        } else {
            // An unset TZ is not the same as an empty one: unset means the system's default zone,
            // so the variable is removed rather than blanked.
            unsetenv("TZ");
        }
        // Makes the C library take up the restored zone; changing the environment alone need not
        // do so.
        tzset();
    }

    fs::path csv() const { return dir_ / "waybill_history.csv"; }
    void write_history(const std::string& text) { testutil::write_file(csv(), text); }
    std::string history_file() const { return testutil::read_file(csv()); }

    // A waybill as the job holds it: a file of a name of its own, and the name the archive gave it.
    PdfMember pdf(const std::string& name, const std::string& content) {
        // The counter gives each file its own path, so two waybills may share an archive name, and
        // a name with slashes such as x/ABC.pdf creates no folders here.
        fs::path path = dir_ / "pdfs" / (std::to_string(++pdfs_) + ".pdf");
        testutil::write_file(path, content);
        return {path, name};
    }

    int pdfs_ = 0;

    testutil::TempDir dir_;
    LocalDateTime now_ = NOW;
    // Empty when TZ was not set before the test, which tells TearDown to unset it.
    std::optional<std::string> saved_tz_;
};

// True only if the shell could start python3 and it exited with 0; a missing interpreter gives a
// non-zero status.
bool have_python() {
    return std::system("python3 -c pass >/dev/null 2>&1") == 0;
}

}  // namespace

// Letter case, full-width letters, surrounding blanks and a leading folder path must not change
// the key, while the layout must: the first four cases share one key and the last has another. The
// two checks after the loop change a single letter of the content, then of the name, and expect a
// different key each time.
TEST(HistoryKey, FollowsTheWorkedExample) {
    struct Case {
        std::string name, content;
        int nup;
        std::string key;
    };
    const Case cases[] = {
        {"abc.pdf", "abc", 4, ABC_KEY_4},
        {"ABC.PDF", "abc", 4, ABC_KEY_4},
        {"  \xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3.PDF ", "abc", 4, ABC_KEY_4},
        {"C:\\orders\\abc.pdf", "abc", 4, ABC_KEY_4},
        {"abc.pdf", "abc", 1, ABC_KEY_1},
    };
    for (const auto& c : cases) EXPECT_EQ(history_key(c.name, c.content, c.nup), c.key) << c.name;
    EXPECT_NE(history_key("abc.pdf", "abd", 4), ABC_KEY_4);
    EXPECT_NE(history_key("abd.pdf", "abc", 4), ABC_KEY_4);
}

// The name is cut after the last slash, backslash or drive colon, trimmed of blanks including the
// ideographic one, and folded for both case and compatibility forms. Folding can change the
// length: the sharp s becomes ss, and the fi ligature becomes two letters.
TEST(HistoryKey, NormalisesTheLastComponentOfTheName) {
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // written together, \x80 followed by abc would be read as one oversized escape.
    const std::pair<std::string, std::string> cases[] = {
        {"  \xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3.PDF  ", "abc.pdf"},
        {"\xE3\x80\x80"
         "abc.pdf\t",
         "abc.pdf"},  // ideographic space
        {"C:\\Users\\Seller\\Downloads\\Order 17.PDF", "order 17.pdf"},
        {"archive/sub dir/Stra\xC3\x9F"
         "e.pdf",
         "strasse.pdf"},
        {"D:Name.pdf", "name.pdf"},
        {"mixed\\sep/Last.PDF", "last.pdf"},
        {"\xD0\x9D\xD0\x90\xD0\x9A\xD0\x9B\xD0\x90\xD0\x94\xD0\x9D\xD0\x90\xD0\xAF.pdf",
         "\xD0\xBD\xD0\xB0\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBD\xD0\xB0\xD1\x8F.pdf"},  // НАКЛАДНАЯ
        {"\xEF\xAC\x81le.pdf", "file.pdf"},                                                // ligature fi
    };
    for (const auto& [name, normalised] : cases) EXPECT_EQ(normalize_waybill_name(name), normalised) << name;
}

// On disk these files are called 1.pdf and 2.pdf, so matching keys prove that the archive name is
// the one used. A missing file and a folder in place of a file both throw instead of giving a key
// for empty content.
TEST_F(History, KeyForFileTakesTheNameInTheArchiveAndTheFilesContent) {
    EXPECT_EQ(key_for_file(pdf("ABC.PDF", "abc"), 4), ABC_KEY_4);
    EXPECT_EQ(key_for_file(pdf("sub/folder/abc.pdf", "abc"), 1), ABC_KEY_1);
    EXPECT_THROW(key_for_file({dir_ / "pdfs" / "missing.pdf", "abc.pdf"}, 4), fs::filesystem_error);
    EXPECT_THROW(key_for_file({dir_ / "pdfs", "abc.pdf"}, 4), fs::filesystem_error);
}

TEST_F(History, ReadsTheAcceptedDateTimeForms) {
    struct Case {
        std::string text;
        std::optional<LocalDateTime> expected;
    };
    // The dotted form allows one-digit parts and repeated blanks but needs a four-digit year and
    // the seconds. Fractions beyond microseconds are cut, not rounded: .1234567 gives 123456.
    // Offsets are subtracted to reach UTC and then five hours are added: 16:37:09+0730 is 09:07:09
    // UTC, hence 14:07:09 here. Week dates count ISO weeks from Monday, so day 7 of 2020-W53 falls
    // on 3 January 2021. An unpadded dashed date such as 2025-3-5 is accepted only with a time
    // after it.
    const Case cases[] = {
        {"05.03.2025 14:07:09", NOW},
        {"5.3.2025 4:7:9", at(2025, 3, 5, 4, 7, 9)},
        {"  05.03.2025   14:07:09 ", NOW},
        {"2025-03-05 14:07:09", NOW},
        {"2025-3-5 14:07:09", NOW},
        {"2025-03-05T14:07:09", NOW},
        {"2025-03-05t14:07:09", NOW},
        {"2025-03-05T14:07:09.5", at(2025, 3, 5, 14, 7, 9, 500000)},
        {"2025-03-05T14:07:09.000123", at(2025, 3, 5, 14, 7, 9, 123)},
        {"2025-03-05T14:07:09.1234567", at(2025, 3, 5, 14, 7, 9, 123456)},
        // ISO 8601 with a zone goes to local time (UTC+5 here); without one it stays as it is.
        {"2025-03-05T09:07:09Z", NOW},
        {"2025-03-05T09:07:09.25Z", at(2025, 3, 5, 14, 7, 9, 250000)},
        {"2025-03-05T09:07:09+00:00", NOW},
        {"2025-03-05T12:07:09+03:00", NOW},
        {"2025-03-05T14:07:09+05", NOW},
        {"2025-03-05T16:37:09+0730", at(2025, 3, 5, 14, 7, 9)},
        {"2025-03-04T23:07:09-10:00", NOW},
        {"20250305T090709Z", NOW},
        {"2025-03-05 14:07", at(2025, 3, 5, 14, 7, 0)},
        {"2025-03-05T14", at(2025, 3, 5, 14, 0, 0)},
        {"2025-03-05", at(2025, 3, 5, 0, 0, 0)},
        {"20250305", at(2025, 3, 5, 0, 0, 0)},
        {"2025-W10-3", at(2025, 3, 5, 0, 0, 0)},
        {"2025W103T14:07:09", NOW},
        {"2020-W53-7", at(2021, 1, 3, 0, 0, 0)},
        {"29.02.2024 00:00:00", at(2024, 2, 29, 0, 0, 0)},
        // Not a date-time in any accepted form.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"yesterday", std::nullopt},
        {"29.02.2025 10:00:00", std::nullopt},
        {"32.01.2025 10:00:00", std::nullopt},
        {"05.13.2025 10:00:00", std::nullopt},
        {"05.03.25 14:07:09", std::nullopt},
        {"05.03.2025 24:00:00", std::nullopt},
        {"05.03.2025 14:07:60", std::nullopt},
        {"05.03.2025 14:07", std::nullopt},
        {"05.03.2025", std::nullopt},
        {"2025-3-5", std::nullopt},
        {"2025-03-05T14:07:09+24:00", std::nullopt},
        {"2025-03-05T14:07:09 +05:00", std::nullopt},
        {"2025-03-05T14:07:09.", std::nullopt},
        {"2025-W54-1", std::nullopt},
        {"2025-W10-8", std::nullopt},
        {"2025-03-0514:07:09", std::nullopt},
        {"0000-01-01", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_history_datetime(c.text), c.expected) << '"' << c.text << '"';
}

// Fractions are dropped rather than rounded, so 9.999999 seconds is still written as 09, and years
// below 1000 are padded to four digits.
TEST(HistoryTime, IsWrittenToTheWholeSecond) {
    EXPECT_EQ(format_history_datetime(at(2025, 3, 5, 14, 7, 9, 999999)), "05.03.2025 14:07:09");
    EXPECT_EQ(format_history_datetime(at(987, 12, 31, 0, 0, 0)), "31.12.0987 00:00:00");
}

// Removing the test clock brings back the real one. The expected value takes the UTC count as if
// it were local and adds the zone's five hours; the five-second tolerance covers the time that
// passes between the two clock readings.
TEST_F(History, DefaultClockIsTheSystemsLocalTime) {
    set_history_clock_for_testing({});
    auto utc = floor<microseconds>(system_clock::now());
    LocalDateTime expected = LocalDateTime{utc.time_since_epoch()} + hours{5};  // the zone is UTC+5
    EXPECT_LT(abs(history_now() - expected), seconds{5});
}

// A record needs a non-empty name and a readable time, otherwise it is skipped without an error.
// Without a key, the normalised name serves as the key, while the entry keeps the original letter
// case and loses only the folder. A layout that is blank, has trailing letters or overflows
// becomes 0, whereas a signed number is kept, so +6 gives 6 and -1 stays -1. Fields after the
// fourth are ignored.
TEST_F(History, ReadsRecordsOfEveryKind) {
    write_history(BOM + HEADER + "abc.pdf;05.03.2025 14:07:09;" + ABC_KEY_4 +
                  ";4\r\n"
                  "dir\\Old Name.PDF;04.03.2025 10:00:00\r\n"                    // earlier version: no key
                  "blank key.pdf;04.03.2025 10:00:00; ;\r\n"                     // blank key and layout
                  "layout.pdf;04.03.2025 10:00:00;k-plus; +6 ;extra;fields\r\n"  // sign and blanks
                  "neg.pdf;04.03.2025 10:00:00;k-neg;-1\r\n"
                  "junk.pdf;04.03.2025 10:00:00;k-junk;4x\r\n"
                  "huge.pdf;04.03.2025 10:00:00;k-huge;99999999999\r\n"
                  "\"semi;quote\"\".pdf\";04.03.2025 10:00:00;k-quoted;9\r\n"
                  "file_name;date\r\n"  // header rows anywhere are skipped
                  "FileName;05.03.2025 14:07:09\r\n"
                  "\xD0\x98\xD0\x9C\xD0\xAF pdf;05.03.2025 14:07:09\r\n"
                  ";05.03.2025 14:07:09;k-empty-name;1\r\n"  // empty name
                  "bad.pdf;someday;k-bad-time;1\r\n"         // unreadable time
                  "single field\r\n"
                  "\r\n");
    WaybillHistory history;
    // The result tells whether the merge changed the map.
    EXPECT_TRUE(_merge_history_csv(csv(), history));
    std::vector<std::pair<std::string, HistoryEntry>> expected = {
        {ABC_KEY_4, {"abc.pdf", NOW, 4}},
        {"old name.pdf", {"Old Name.PDF", at(2025, 3, 4, 10, 0, 0), 0}},
        {"blank key.pdf", {"blank key.pdf", at(2025, 3, 4, 10, 0, 0), 0}},
        {"k-plus", {"layout.pdf", at(2025, 3, 4, 10, 0, 0), 6}},
        {"k-neg", {"neg.pdf", at(2025, 3, 4, 10, 0, 0), -1}},
        {"k-junk", {"junk.pdf", at(2025, 3, 4, 10, 0, 0), 0}},
        {"k-huge", {"huge.pdf", at(2025, 3, 4, 10, 0, 0), 0}},
        {"k-quoted", {"semi;quote\".pdf", at(2025, 3, 4, 10, 0, 0), 9}},
    };
    // Compared as a sequence, so this also checks that entries stand in the order in which the
    // file lists them.
    EXPECT_EQ(std::vector(history.begin(), history.end()), expected);
    // A name key never marks a waybill as processed.
    EXPECT_FALSE(history.contains(history_key("Old Name.PDF", "", 0)));
}

// For k1 the 11:00 record replaces the 10:00 one and the 09:00 record is then ignored. For k2 both
// times are equal, so b.pdf stays. A replaced entry keeps its place, which is why k1 still comes
// first. The text also has no header and bare line feeds, and both are accepted.
TEST_F(History, AmongRecordsWithOneKeyTheLatestTimeWinsAndTheFirstAtATie) {
    write_history(
        "a.pdf;05.03.2025 10:00:00;k1;1\n"
        "b.pdf;05.03.2025 10:00:00;k2;1\n"
        "a-later.pdf;05.03.2025 11:00:00;k1;4\n"
        "a-earlier.pdf;05.03.2025 09:00:00;k1;6\n"
        "b-tie.pdf;05.03.2025 10:00:00;k2;9\n");
    WaybillHistory history;
    EXPECT_TRUE(_merge_history_csv(csv(), history));
    std::vector<std::pair<std::string, HistoryEntry>> expected = {
        {"k1", {"a-later.pdf", at(2025, 3, 5, 11, 0, 0), 4}},
        {"k2", {"b.pdf", at(2025, 3, 5, 10, 0, 0), 1}},
    };
    EXPECT_EQ(std::vector(history.begin(), history.end()), expected);
    // Merging again into the same map changes nothing.
    EXPECT_FALSE(_merge_history_csv(csv(), history));
}

// A missing file is no error and reports no change, but a damaged one throws. Each broken text
// starts with a good record, k2, which must not reach the map either: a merge takes the whole file
// or nothing.
TEST_F(History, MergeOfAMissingOrBrokenFileLeavesTheMapAlone) {
    WaybillHistory history;
    history.set("k", {"x.pdf", NOW, 1});
    EXPECT_FALSE(_merge_history_csv(dir_ / "none.csv", history));
    const std::string broken[] = {
        "ok.pdf;05.03.2025 10:00:00;k2;1\r\nbad\xFF.pdf;05.03.2025 10:00:00;k3;1\r\n",  // not UTF-8
        "ok.pdf;05.03.2025 10:00:00;k2;1\r\n\"open.pdf;05.03.2025 10:00:00;k3;1\r\n",   // open quote
    };
    for (const auto& text : broken) {
        write_history(text);
        EXPECT_ANY_THROW(_merge_history_csv(csv(), history));
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(*history.find("k"), (HistoryEntry{"x.pdf", NOW, 1}));
    }
}

TEST(WaybillHistoryMap, KeepsTheOrderOfFirstInsertion) {
    WaybillHistory history;
    history.set("b", {"b.pdf", NOW, 1});
    history.set("a", {"a.pdf", NOW, 1});
    history.set("c", {"c.pdf", NOW, 1});
    history.set("b", {"b2.pdf", NOW, 4});  // keeps its place
    // The return value is the number of entries removed.
    EXPECT_EQ(history.erase_if([](const std::string& key, const HistoryEntry&) { return key == "a"; }), 1u);
    history.set("a", {"a2.pdf", NOW, 1});  // inserted anew: last
    std::vector<std::string> keys;
    for (const auto& [key, entry] : history) keys.push_back(key + "=" + entry.file_name);
    EXPECT_EQ(keys, (std::vector<std::string>{"b=b2.pdf", "c=c.pdf", "a=a2.pdf"}));
    EXPECT_TRUE(history.contains("c"));
    EXPECT_FALSE(history.contains("d"));
    // An absent key gives a null pointer, so a caller has to check before dereferencing.
    EXPECT_EQ(history.find("d"), nullptr);
    EXPECT_EQ(history.find("a")->file_name, "a2.pdf");
    EXPECT_EQ(history.size(), 3u);
}

// Sorting uses the full time, so beta, one microsecond later, comes first although its written
// time is the same. The rest of that second follows by folded name from z down to a, with alpha
// before ALPHA because it was inserted first. Layout 0 is written as an empty field, and a name
// holding a semicolon or quotes is quoted with its inner quotes doubled.
TEST_F(History, SavesHeaderAndEntriesNewestFirstThenByFoldedNameDescending) {
    WaybillHistory history;
    history.set("k-old", {"old.pdf", NOW - hours{1}, 1});
    history.set("k-alpha", {"alpha.pdf", NOW, 4});
    history.set("k-zeta", {"Zeta.pdf", NOW, 4});    // Z sorts after a only once folded
    history.set("k-ALPHA", {"ALPHA.pdf", NOW, 4});  // same folded name: map order
    history.set("k-beta", {"beta.pdf", NOW + microseconds{1}, 4});
    history.set("k-name", {"semi;\"quoted\".pdf", NOW, 0});
    save_waybill_history(history);
    EXPECT_EQ(history_file(), BOM + HEADER +
                                  "beta.pdf;05.03.2025 14:07:09;k-beta;4\r\n"
                                  "Zeta.pdf;05.03.2025 14:07:09;k-zeta;4\r\n"
                                  "\"semi;\"\"quoted\"\".pdf\";05.03.2025 14:07:09;k-name;\r\n"
                                  "alpha.pdf;05.03.2025 14:07:09;k-alpha;4\r\n"
                                  "ALPHA.pdf;05.03.2025 14:07:09;k-ALPHA;4\r\n"
                                  "old.pdf;05.03.2025 13:07:09;k-old;1\r\n");
    // A save goes through this temporary file, which must not remain afterwards.
    EXPECT_FALSE(fs::exists(dir_ / "waybill_history.tmp"));
    WaybillHistory back;
    _merge_history_csv(csv(), back);
    EXPECT_EQ(*back.find("k-name"), (HistoryEntry{"semi;\"quoted\".pdf", NOW, 0}));
}

TEST_F(History, FirstLoadCreatesAFileWithTheHeaderAlone) {
    WaybillHistory history = load_waybill_history();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history_file(), BOM + HEADER);
}

// With the clock at 5 March 14:07:09 the limit is 2 March 14:07:09. An entry exactly at the limit
// stays, and one a second older goes.
TEST_F(History, LoadDropsEntriesOlderThanThreeDays) {
    write_history(BOM + HEADER +
                  "young.pdf;02.03.2025 14:07:10;k-young;4\r\n"
                  "cutoff.pdf;02.03.2025 14:07:09;k-cutoff;4\r\n"
                  "old.pdf;02.03.2025 14:07:08;k-old;4\r\n"
                  "Legacy.PDF;2025-03-04T09:07:09Z\r\n");
    WaybillHistory history = load_waybill_history();
    EXPECT_TRUE(history.contains("k-young"));
    EXPECT_TRUE(history.contains("k-cutoff"));
    EXPECT_FALSE(history.contains("k-old"));
    EXPECT_EQ(history.size(), 3u);
    // The removal rewrites the file; other time forms come out in the day.month.year form and a name key
    // stays in the key column with an empty layout.
    EXPECT_EQ(history_file(), BOM + HEADER +
                                  "Legacy.PDF;04.03.2025 14:07:09;legacy.pdf;\r\n"
                                  "young.pdf;02.03.2025 14:07:10;k-young;4\r\n"
                                  "cutoff.pdf;02.03.2025 14:07:09;k-cutoff;4\r\n");
}

// Loading rewrites the file only when something expires. Here the duplicate, the two unusable
// rows, the bare line feeds and the missing header all survive on disk, while the map holds just
// k1 and legacy.pdf.
TEST_F(History, LoadWithNothingExpiredLeavesTheFileAsItIs) {
    const std::string text =
        "first.pdf;05.03.2025 10:00:00;k1;4\n"
        "dupe.pdf;05.03.2025 09:00:00;k1;4\n"
        "no-time.pdf;later;k2;4\n"
        ";05.03.2025 10:00:00;k3;4\n"
        "legacy.pdf;2025-03-05 10:00:00\n";
    write_history(text);
    // A temporary file left by an interrupted save is removed by the load, even though this load
    // saves nothing.
    testutil::write_file(dir_ / "waybill_history.tmp", "left over");
    WaybillHistory history = load_waybill_history();
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history_file(), text);
    EXPECT_FALSE(fs::exists(dir_ / "waybill_history.tmp"));
}

TEST_F(History, UnreadableFileCountsAsEmptyAndIsKeptAside) {
    // The first text has a lead byte without its continuation byte, which is invalid UTF-8; the
    // second never closes its quote.
    const std::string unreadable[] = {
        BOM + HEADER + "bad\xC3.pdf;05.03.2025 10:00:00;" + ABC_KEY_4 + ";4\r\n",
        BOM + HEADER + "\"open.pdf;05.03.2025 10:00:00;" + ABC_KEY_4 + ";4\r\n",
    };
    // The aside name carries the history clock's time. That clock stands still, so the second file
    // would get the same name and receives the suffix -2 instead.
    const fs::path first_aside = dir_ / "waybill_history.unreadable-20250305-140709.csv";
    const fs::path second_aside = dir_ / "waybill_history.unreadable-20250305-140709-2.csv";
    for (const auto& text : unreadable) {
        write_history(text);
        WaybillHistory history = load_waybill_history();
        EXPECT_TRUE(history.empty());
        EXPECT_EQ(history_file(), BOM + HEADER);
    }
    // Both unreadable files survive, the second beside the first rather than over it.
    EXPECT_EQ(testutil::read_file(first_aside), unreadable[0]);
    EXPECT_EQ(testutil::read_file(second_aside), unreadable[1]);
}

TEST_F(History, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    write_history(BOM + HEADER + "abc.pdf;05.03.2025 14:07:09;k;4\r\n");
    WaybillHistory history;
    history.set("k2", {"new.pdf", NOW, 4});
    // The temporary file cannot be written: a folder with content stands in its place.
    testutil::write_file(dir_ / "waybill_history.tmp" / "blocker", "x");
    // The save fails before it reaches the history, so the old content is still complete.
    EXPECT_THROW(save_waybill_history(history), fs::filesystem_error);
    EXPECT_EQ(history_file(), BOM + HEADER + "abc.pdf;05.03.2025 14:07:09;k;4\r\n");
    // Cleared so that the next save can write its temporary file and fails only at the replacing
    // step.
    fs::remove_all(dir_ / "waybill_history.tmp");

    // The history cannot be replaced: a folder with content stands in its place.
    fs::remove(csv());
    testutil::write_file(csv() / "blocker", "x");
    EXPECT_THROW(save_waybill_history(history), fs::filesystem_error);
    EXPECT_TRUE(fs::is_regular_file(csv() / "blocker"));
    // Here the temporary file had been written, so the failed save has to clean it up itself.
    EXPECT_FALSE(fs::exists(dir_ / "waybill_history.tmp"));
}

// The program folder is placed beneath a regular file, where no folder can be created. Unlike
// permission bits, this also stops a test run as root.
TEST_F(History, LoadAndRecordFailWhenTheProgramFolderCannotBeWritten) {
    testutil::write_file(dir_ / "file", "x");
    platform::set_app_dir_for_testing(dir_ / "file" / "sub");
    EXPECT_THROW(load_waybill_history(), fs::filesystem_error);
    const PdfMember file = pdf("a.pdf", "a");
    EXPECT_THROW(record_waybill_keys({file}, {key_for_file(file, 4)}, 4), fs::filesystem_error);
}

// The three recorded files share one stamp, so they are ordered by folded name descending: C, b,
// ABC. The old abc.pdf record has the same key as x/ABC.pdf and is replaced by it, name included,
// while gone.pdf is past the three days and no longer appears.
TEST_F(History, RecordingStampsEveryFileWithOneTime) {
    write_history(BOM + HEADER +
                  "keep.pdf;04.03.2025 10:00:00;k-keep;1\r\n"
                  "abc.pdf;03.03.2025 10:00:00;" +
                  ABC_KEY_4 +
                  ";4\r\n"
                  "gone.pdf;01.03.2025 10:00:00;k-gone;1\r\n");
    now_ = at(2025, 3, 5, 14, 7, 9, 250000);
    std::vector<PdfMember> files = {pdf("b.pdf", "b"), pdf("x/ABC.pdf", "abc"), pdf("C.pdf", "c")};
    LocalDateTime stamp = record_waybill_keys(files, keys_for_files(files, 4), 4);
    // The returned stamp keeps its quarter second, but the file does not, so the entry loaded
    // below equals the stamp floored to seconds.
    EXPECT_EQ(stamp, now_);
    WaybillHistory history = load_waybill_history();
    EXPECT_EQ(*history.find(ABC_KEY_4), (HistoryEntry{"ABC.pdf", floor<seconds>(now_), 4}));
    EXPECT_TRUE(history.contains(key_for_file(files[0], 4)));
    // The same file in another layout counts as not yet processed.
    EXPECT_FALSE(history.contains(key_for_file(files[0], 1)));
    EXPECT_EQ(history_file(), BOM + HEADER + "C.pdf;05.03.2025 14:07:09;" + key_for_file(files[2], 4) +
                                  ";4\r\n" + "b.pdf;05.03.2025 14:07:09;" + key_for_file(files[0], 4) +
                                  ";4\r\n" + "ABC.pdf;05.03.2025 14:07:09;" + ABC_KEY_4 + ";4\r\n" +
                                  "keep.pdf;04.03.2025 10:00:00;k-keep;1\r\n");
}

// Two files arrive with only one key. The call refuses them with invalid_argument, and nothing is
// recorded for the first file either.
TEST_F(History, FailedRecordingKeepsTheEarlierHistory) {
    const std::string text = BOM + HEADER + "keep.pdf;04.03.2025 10:00:00;k-keep;1\r\n";
    write_history(text);
    const PdfMember file = pdf("a.pdf", "a");
    EXPECT_THROW(
        record_waybill_keys({file, {dir_ / "missing.pdf", "missing.pdf"}}, {key_for_file(file, 4)}, 4),
        std::invalid_argument);
    EXPECT_EQ(history_file(), text);
}

TEST_F(History, PythonReadsTheFileWeWriteAndWeReadItsFile) {
    if (!have_python()) GTEST_SKIP() << "python3 is not available";
    WaybillHistory history;
    history.set("k1", {"semi;colon \"q\".pdf", NOW, 4});
    history.set("k2",
                {"\xD0\x9D\xD0\xB0\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBD\xD0\xB0\xD1\x8F.pdf", NOW, 0});
    save_waybill_history(history);
    // The utf-8-sig codec strips the byte order mark, which would otherwise stick to the first
    // column name, and newline='' leaves line ends to the csv module. The rows come back as JSON
    // so that quotes and semicolons can be compared without parsing CSV again.
    std::string read =
        "python3 -c \"import csv, json, sys; "
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig'), "
        "delimiter=';')); json.dump(rows, open(sys.argv[2], 'w'))\" " +
        csv().string() + " " + (dir_ / "rows.json").string();
    ASSERT_EQ(std::system(read.c_str()), 0);
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(nlohmann::json::parse(testutil::read_file(dir_ / "rows.json")).get<Rows>(),
              (Rows{{"Имя PDF", "Дата и время обработки", "Признак", "Раскладка"},
                    {"\xD0\x9D\xD0\xB0\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBD\xD0\xB0\xD1\x8F.pdf",
                     "05.03.2025 14:07:09", "k2", ""},
                    {"semi;colon \"q\".pdf", "05.03.2025 14:07:09", "k1", "4"}}));

    // The escapes pass through C++, the shell and Python in turn, so the name ends up with a real
    // line break and plain quotes. Reading it back shows that a quoted field may span lines.
    std::string write =
        "python3 -c \"import csv, sys; "
        "f = open(sys.argv[1], 'w', newline='', encoding='utf-8-sig'); "
        "w = csv.writer(f, delimiter=';'); "
        "w.writerow(['Имя PDF', 'Дата и время обработки', 'Признак', 'Раскладка']); "
        "w.writerow(['line\\nbreak;\\\"q\\\".pdf', '05.03.2025 14:07:09', 'k9', 6]); "
        "f.close()\" " +
        csv().string();
    ASSERT_EQ(std::system(write.c_str()), 0);
    WaybillHistory theirs;
    EXPECT_TRUE(_merge_history_csv(csv(), theirs));
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(*theirs.find("k9"), (HistoryEntry{"line\nbreak;\"q\".pdf", NOW, 6}));
}

// Two processes record different waybills at the same moment, many times over; the lock around each
// read-change-replace means no process replaces the file with a copy that misses the other's entries.
TEST_F(History, TwoProcessesRecordingAtOnceLoseNothing) {
    // Gives 20 x 2 x 40 = 1600 keys, all kept in one history file that grows from round to round.
    // The fixed clock is inherited by the children, so no entry expires meanwhile.
    const int rounds = 20, files_per_process = 40;
    std::vector<std::string> keys;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::vector<PdfMember>> batches(2);
        for (int p = 0; p < 2; ++p) {
            for (int i = 0; i < files_per_process; ++i) {
                // Round, process and index are all part of the name, so no two waybills share a
                // key and the final count can be exact.
                std::string name =
                    "r" + std::to_string(round) + "p" + std::to_string(p) + "f" + std::to_string(i);
                batches[p].push_back(pdf(name + ".pdf", name + std::string(8192, 'x')));
                keys.push_back(key_for_file(batches[p].back(), 4));
            }
        }
        // A starting signal: both children block on reading this pipe until no write end is open,
        // so they begin recording at nearly the same moment.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (const auto& batch : batches) {
            pid_t pid = fork();
            ASSERT_NE(pid, -1);
            if (pid == 0) {
                // Each child inherits its own copy of the write end; if one stayed open, read
                // would never see the end of the pipe.
                close(go[1]);
                char c;
                (void)!read(go[0], &c, 1);  // waits until the parent closes the pipe
                try {
                    record_waybill_keys(batch, keys_for_files(batch, 4), 4);
                    // Ends the child at once. Returning would carry on the test run in a second
                    // process, and _exit also skips exit handlers and the flushing of output
                    // buffered by the parent.
                    _exit(0);
                } catch (...) {
                    _exit(1);
                }
            }
            children.push_back(pid);
        }
        close(go[0]);
        // Releases the children. It has to come before waitpid, or the parent and the children
        // would wait for each other forever.
        close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    WaybillHistory history = load_waybill_history();
    std::size_t missing = 0;
    // Counted rather than checked one by one, so lost entries show up as a single number instead
    // of a failure for each key.
    for (const auto& key : keys) missing += history.contains(key) ? 0 : 1;
    EXPECT_EQ(missing, 0u);
    // With none missing, equal sizes also rule out stray extra entries.
    EXPECT_EQ(history.size(), keys.size());
}
