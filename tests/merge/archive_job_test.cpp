/*
 * Runs process_zip on archives of small generated PDFs and checks what it leaves behind: the
 * merged files beside the archive, the waybill history, the returned record or the failure.
 * JobTest points the program folder, HOME and TMPDIR into one test folder, so a test may run
 * several jobs in a row and see the later ones meet the history of the earlier ones. Process-wide
 * hooks replace the clock, the merge and the history reader; a test sets one, runs the job and
 * takes it out again before the locals it captured go away. Two smaller groups check the naming of
 * outputs and the extraction of PDF members without running a job.
 */
#include "merge/archive_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "merge/history.h"
#include "merge/job_failure.h"
#include "merge/job_progress.h"
#include "merge/zip_extract.h"
#include "platform/app_path.h"
#include "platform/file_access.h"
#include "platform/file_lock.h"
#include "platform/utf8_path.h"
#include "support/name_meetings.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using brenvik::testutil::make_raw_zip;
using brenvik::testutil::make_zip;
using brenvik::testutil::minimal_pdf;
using brenvik::testutil::TempDir;
using brenvik::testutil::ZipMember;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace brenvik {
namespace {

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
public:
    // Keeps the pointer to the name and not a copy, so the name must outlive the object; the
    // string literals passed in this document do. The value itself is handed to setenv, which
    // copies it.
    ScopedEnv(const char* name, const fs::path& value) : name_(name) {
        // The old value is copied at once, because the memory getenv returns may change with the
        // setenv call that follows.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An unset variable and one set to an empty text are different states: with no old value
        // the variable is removed, not set to nothing.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Lists one folder level, not its subfolders. With the default empty text each name matches, since
// find returns 0 for it.
std::vector<std::string> names_in(const fs::path& folder, std::string_view containing = "") {
    std::vector<std::string> names;
    // A missing folder counts as an empty one, where directory_iterator would throw.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = path_to_utf8(entry.path().filename());
        if (name.find(containing) != std::string::npos) names.push_back(name);
    }
    // Directories are listed in no fixed order, so the names are sorted by their bytes to let
    // tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The program folder, the user's home and the system's temporary folder all point into one test folder.
class JobTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and as members are destroyed
    // in reverse order the folder outlives the rest of the fixture.
    TempDir root_;
    fs::path app_ = root_ / "app";
    fs::path home_ = root_ / "home";
    fs::path tmp_ = root_ / "tmp";
    fs::path work_ = root_ / "work";
    // Empty until SetUp, so that the variable changes only once its folder exists, and TearDown
    // can restore it at a chosen moment.
    std::optional<ScopedEnv> home_env_;
    std::optional<ScopedEnv> tmp_env_;
    // 5 March 2025, 14:00 local time. A test moves the job's clock by changing this value, as the
    // clock hook reads it at each call.
    LocalDateTime now_ = std::chrono::local_days{std::chrono::year{2025} / 3 / 5} + std::chrono::hours{14};
    // Names of the temporary folders seen while jobs were recording. As it is a set, two runs
    // sharing one folder name would count once, which is how a test proves that runs don't share.
    std::set<std::string> scratch_seen_;
    std::set<fs::perms> scratch_perms_;

    void SetUp() override {
        for (const auto& dir : {app_, home_, tmp_, work_}) fs::create_directories(dir);
        home_env_.emplace("HOME", home_);
        tmp_env_.emplace("TMPDIR", tmp_);
        platform::set_app_dir_for_testing(app_);
        // The clock is read while recording, when the job's temporary folder still exists.
        set_history_clock_for_testing([this] {
            // This lambda writes to the fixture through its this pointer, and so may run only
            // while the fixture is alive; TearDown takes it out again. A job on another thread
            // also comes through here.
            for (const auto& name : names_in(tmp_, "brenvik_")) {
                scratch_seen_.insert(name);
                scratch_perms_.insert(fs::status(tmp_ / name).permissions());
            }
            return now_;
        });
    }

    // Runs after each JobTest, also one whose job failed, so the check for left temporary folders
    // covers the error paths without a line in each test. The hooks go back to empty because they
    // belong to the process and would otherwise reach the next test.
    void TearDown() override {
        EXPECT_THAT(names_in(tmp_), ElementsAre()) << "temporary folders left behind";
        set_history_clock_for_testing({});
        platform::set_app_dir_for_testing({});
        tmp_env_.reset();
        home_env_.reset();
    }

    fs::path archive(const std::string& name, const std::vector<ZipMember>& members) {
        fs::path path = work_ / utf8_to_path(name);
        make_zip(path, members);
        return path;
    }

    // The archives lie in the same folder as the outputs; the marker in the output names keeps the
    // inputs out of the list.
    std::vector<std::string> outputs() { return names_in(work_, "_Brenvik"); }

    // The waybills recorded in the history, as "name@layout".
    std::multiset<std::string> recorded() {
        // A multiset, so two history entries with the same file name and layout stay two. That
        // matters for different waybills that share a name, and it would also reveal a waybill
        // recorded twice.
        std::multiset<std::string> result;
        for (const auto& [key, entry] : load_waybill_history()) {
            result.insert(entry.file_name + "@" + std::to_string(entry.nup));
        }
        return result;
    }

    // Gives the text of whatever standard exception the job throws. A job that succeeds marks the
    // test as failed and yields an empty text, so the caller still reaches the line that takes its
    // hook out.
    std::string message_of(const fs::path& zip, int nup) {
        try {
            process_zip(zip, nup);
        } catch (const std::exception& e) {
            return e.what();
        }
        ADD_FAILURE() << "process_zip did not fail for " << zip;
        return {};
    }
};

// A job's record as expected, with the share of the cells that the waybills fill taken from `actual`: that
// share has tests of its own (JobTest.ContentFill...).
MergeResult filled_as(MergeResult expected, const MergeResult& actual) {
    expected.content_fill = actual.content_fill;
    return expected;
}

// Makes w01.pdf, w02.pdf and so on. The leading zero makes text order equal number order up to 99,
// and since the content is made from the name, no two waybills of one call are copies of each
// other.
std::vector<ZipMember> waybills(int count, const std::string& prefix = "w") {
    std::vector<ZipMember> members;
    for (int i = 1; i <= count; ++i) {
        std::string name = prefix + (i < 10 ? "0" : "") + std::to_string(i) + ".pdf";
        members.push_back({name, minimal_pdf(name)});
    }
    return members;
}

// What recorded() should return for these members. It takes the member name whole while the
// history keeps the file name without folders, so it fits members at the top level of an archive.
std::multiset<std::string> stamped(const std::vector<ZipMember>& members, int nup) {
    std::multiset<std::string> result;
    for (const auto& m : members) result.insert(m.name + "@" + std::to_string(nup));
    return result;
}

// Layout 1 adds no suffix, while the others add their number. Just the last extension is dropped,
// in either case of letters, so orders.2025.zip keeps its 2025.
TEST(ReserveOutputPath, NamesFollowTheArchiveAndTheLayout) {
    TempDir dir;
    struct Case {
        std::string zip;
        int nup;
        bool new_only;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"orders.zip", 1, false, "orders_Brenvik_MERGED.pdf"},
        {"orders.zip", 1, true, "orders_Brenvik_NEW_MERGED.pdf"},
        {"orders.zip", 4, false, "orders_Brenvik_MERGED_4up.pdf"},
        {"orders.zip", 4, true, "orders_Brenvik_NEW_MERGED_4up.pdf"},
        {"orders.zip", 6, false, "orders_Brenvik_MERGED_6up.pdf"},
        {"orders.zip", 6, true, "orders_Brenvik_NEW_MERGED_6up.pdf"},
        {"orders.zip", 9, false, "orders_Brenvik_MERGED_9up.pdf"},
        {"orders.zip", 9, true, "orders_Brenvik_NEW_MERGED_9up.pdf"},
        {"orders.2025.zip", 4, false, "orders.2025_Brenvik_MERGED_4up.pdf"},
        {"ORDERS.ZIP", 1, false, "ORDERS_Brenvik_MERGED.pdf"},
        {"Заказы 5 марта.zip", 6, true, "Заказы 5 марта_Brenvik_NEW_MERGED_6up.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reserve_output_path(dir / utf8_to_path(c.zip), c.nup, c.new_only),
                  dir / utf8_to_path(c.expected))
            << c.zip << " " << c.nup;
    }
    // A bare archive name stays relative: the output goes beside it, wherever that is.
    TempDir elsewhere;
    // The current folder belongs to the whole process. It is put back before the end of the test,
    // where the temporary folder it pointed to is deleted.
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path());
    EXPECT_EQ(reserve_output_path("orders.zip", 4, false), fs::path("orders_Brenvik_MERGED_4up.pdf"));
    fs::current_path(before);
}

// The unnumbered name and (1) exist, so the first free one is (2). The name for new waybills is a
// different name and is still free, so it gets no number.
TEST(ReserveOutputPath, ATakenNameGetsTheFirstFreeNumber) {
    TempDir dir;
    testutil::write_file(dir / "orders_Brenvik_MERGED_4up.pdf", "x");
    testutil::write_file(dir / "orders_Brenvik_MERGED_4up (1).pdf", "x");
    EXPECT_EQ(reserve_output_path(dir / "orders.zip", 4, false), dir / "orders_Brenvik_MERGED_4up (2).pdf");
    EXPECT_EQ(reserve_output_path(dir / "orders.zip", 4, true), dir / "orders_Brenvik_NEW_MERGED_4up.pdf");
}

// Tests extract_pdfs alone, without history or merging. run() builds the archive and extracts it,
// and the result stays in contents_ for the checks that follow.
class ExtractPdfs : public ::testing::Test {
protected:
    TempDir work_;
    fs::path zip_ = work_ / "in.zip";
    fs::path dest_ = work_ / "out";

    void SetUp() override { fs::create_directory(dest_); }

    // The names of the PDF members taken, in their order.
    std::vector<std::string> run(const std::vector<ZipMember>& members) {
        make_zip(zip_, members);
        contents_ = extract_pdfs(zip_, dest_);
        return names_of(contents_.pdfs);
    }

    // Reads the extracted files in the order of the listed members, so entry i here belongs to
    // entry i of what run() returned.
    std::vector<std::string> contents() {
        std::vector<std::string> data;
        for (const PdfMember& pdf : contents_.pdfs) data.push_back(testutil::read_file(pdf.file));
        return data;
    }

    ArchiveContents contents_;
};

// The order is that of text and not of numbers, so 10.pdf comes before 2.pdf. Folders don't count:
// sub/deep/A.pdf stands between 2.pdf and b.PDF because of its A, and case is ignored. Letters
// outside ASCII follow z.
TEST_F(ExtractPdfs, OrdersByCaseFoldedFileNameAcrossFolders) {
    auto found = run({{"2.pdf", "a"},
                      {"b.PDF", "b"},
                      {"10.pdf", "c"},
                      {"sub/deep/A.pdf", "d"},
                      {"Я.pdf", "e"},
                      {"z.pdf", "f"},
                      {"Ä.pdf", "g"},
                      {"notes.txt", "h"},
                      {"scan.pdf.txt", "i"},
                      {"pdf", "j"},
                      {"folder.pdf/", ""},
                      {"folder.pdf/inner.Pdf", "k"}});
    EXPECT_THAT(found, ElementsAre("10.pdf", "2.pdf", "sub/deep/A.pdf", "b.PDF", "folder.pdf/inner.Pdf",
                                   "z.pdf", "Ä.pdf", "Я.pdf"));
    // Files of other kinds are listed in archive order. The entry folder.pdf/ is a folder despite
    // its ending, so it is neither taken nor listed.
    EXPECT_THAT(contents_.not_taken, ElementsAre("notes.txt", "scan.pdf.txt", "pdf"));
    // Only the PDF members were written.
    EXPECT_EQ(testutil::file_names(dest_).size(), found.size());
}

TEST_F(ExtractPdfs, LeavesOutOnlyCopiesOfAWaybillKeptUnderTheSameNormalisedName) {
    auto found = run({{"deep/er/a.pdf", "first"},
                      {"sub/A.PDF", "first"},
                      {"a.pdf", "other"},
                      {"other/ａ.pdf", "first"},
                      {"other/ b.pdf", "blank"},
                      {"b.pdf", "blank"},
                      {"x/a.pdf", "other"},
                      {"c.pdf", "first"}});
    // The blank is ignored when looking for copies but still counts in sorting, which puts the b
    // file first. The two kept a.pdf files stand in archive order.
    EXPECT_THAT(found, ElementsAre("other/ b.pdf", "deep/er/a.pdf", "a.pdf", "c.pdf"));
    EXPECT_THAT(contents(), ElementsAre("blank", "first", "other", "first"));
}

// Parent steps, a drive letter and a leading slash are dropped from the names, and backslashes
// count as folder separators.
TEST_F(ExtractPdfs, HostileNamesAreFoundInsideTheFolder) {
    auto found = run({{"../x.pdf", "1"}, {"C:/x/y.pdf", "2"}, {"/abs/path.pdf", "3"}, {"c\\d\\e.pdf", "4"}});
    EXPECT_THAT(found, ElementsAre("c/d/e.pdf", "abs/path.pdf", "x.pdf", "x/y.pdf"));
    // The files lie directly in the target folder, without subfolders; the folder part survives
    // only in the member's name.
    for (const PdfMember& pdf : contents_.pdfs) EXPECT_EQ(pdf.file.parent_path(), dest_) << pdf.name;
}

// Three runs over one archive: all waybills new, none new, and all new again because the layout
// differs. The record is compared as a whole; its six counts are files, pages and sheets, each as
// a pair of all and new.
TEST_F(JobTest, FirstRunThenTheSameArchiveThenAnotherLayout) {
    auto members = waybills(23);
    fs::path zip = archive("orders.zip", members);

    MergeResult first = process_zip(zip, 4);
    fs::path all = work_ / "orders_Brenvik_MERGED_4up.pdf";
    // 23 one-page waybills at 4 to a sheet need 6 sheets, the last one holding 3. When all are
    // new, one file serves both purposes and both paths name it.
    EXPECT_EQ(first, filled_as(MergeResult{all, all, 23, 23, 23, 23, 6, 6, 4, {}, false, {}}, first));
    EXPECT_EQ(testutil::count_pdf_pages(all), 6);
    EXPECT_THAT(outputs(), ElementsAre("orders_Brenvik_MERGED_4up.pdf"));
    EXPECT_EQ(recorded(), stamped(members, 4));
    EXPECT_EQ(scratch_seen_.size(), 1u);

    // Moves the clock the job will read, so that the second run's stamps can be told from the
    // first's.
    now_ += std::chrono::hours{1};
    MergeResult again = process_zip(zip, 4);
    fs::path numbered = work_ / "orders_Brenvik_MERGED_4up (1).pdf";
    // Nothing is new, so there is no path for a second file, and the new counts are 0. The full
    // file is still written, under the next free name.
    EXPECT_EQ(again,
              filled_as(MergeResult{numbered, std::nullopt, 23, 0, 23, 0, 6, 0, 4, {}, false, {}}, again));
    EXPECT_EQ(testutil::count_pdf_pages(numbered), 6);
    EXPECT_EQ(outputs().size(), 2u);
    // Known waybills are stamped again with the time of the latest run, although none of them was
    // new.
    for (const auto& [key, entry] : load_waybill_history())
        EXPECT_EQ(entry.processed_at, now_) << entry.file_name;

    MergeResult six = process_zip(zip, 6);
    fs::path all6 = work_ / "orders_Brenvik_MERGED_6up.pdf";
    // The history tells layouts apart: the 23 waybills known in layout 4 are all new in layout 6,
    // and need 4 sheets, as 23 = 3 x 6 + 5.
    EXPECT_EQ(six, filled_as(MergeResult{all6, all6, 23, 23, 23, 23, 4, 4, 6, {}, false, {}}, six));
    auto both = stamped(members, 4);
    both.merge(stamped(members, 6));
    // The stamps of the new layout are added beside the old ones and don't replace them.
    EXPECT_EQ(recorded(), both);
    // Each run had a folder of its own, closed to other users.
    EXPECT_EQ(scratch_seen_.size(), 3u);
    EXPECT_EQ(scratch_perms_, std::set<fs::perms>{fs::perms::owner_all});
}

// Layout 1 puts each waybill on a page of its own, so the labels read from the pages show the
// exact order of the merge.
TEST_F(JobTest, OnlyTheNewWaybillsGoIntoTheSecondFileInTheirOrder) {
    std::vector<std::string> labels;
    std::vector<ZipMember> members;
    for (int i = 0; i < 8; ++i) {
        // Builds waybilla to waybillh; the names sort in the order in which they are made, so the
        // labels also give the expected page order.
        std::string label = "waybill" + std::string(1, static_cast<char>('a' + i));
        labels.push_back(label);
        members.push_back({label + ".pdf", testutil::labelled_pdf(root_.path(), label)});
    }
    // b, d, e and h come later: the first archive holds the other four.
    std::vector<ZipMember> early = {members[0], members[2], members[5], members[6]};
    // The history is shared between archives: what morning.zip recorded makes the same four
    // waybills known in evening.zip.
    process_zip(archive("morning.zip", early), 1);

    fs::path zip = archive("evening.zip", members);
    MergeResult result = process_zip(zip, 1);
    fs::path all = work_ / "evening_Brenvik_MERGED.pdf";
    fs::path fresh = work_ / "evening_Brenvik_NEW_MERGED.pdf";
    EXPECT_EQ(result, filled_as(MergeResult{all, fresh, 8, 4, 8, 4, 8, 4, 1, {}, false, {}}, result));
    EXPECT_THAT(testutil::page_labels(all, labels), ElementsAreArray(labels));
    EXPECT_THAT(testutil::page_labels(fresh, labels),
                ElementsAre("waybillb", "waybilld", "waybille", "waybillh"));
    EXPECT_EQ(recorded(), stamped(members, 1));
}

// The count goes over every waybill once, also when a second file of the new ones is merged after it.
TEST_F(JobTest, TellsItsProgressOverEveryWaybillOnce) {
    auto members = waybills(7);
    // Three of the seven are known beforehand, so the next job merges 7 waybills and then the 4
    // new ones. A count per merge would reach 11, where 7 is expected.
    process_zip(archive("first.zip", std::vector<ZipMember>(members.begin(), members.begin() + 3)), 4);
    JobProgress progress;
    const MergeResult result = process_zip(archive("orders.zip", members), 4, &progress);
    ASSERT_EQ(result.file_count_new, 4);
    EXPECT_EQ(progress.total(), 7);
    EXPECT_EQ(progress.done(), 7);
    EXPECT_EQ(progress.stage(), JobStage::saving);
}

// Another run that holds the history keeps the job waiting before it merges, and the progress says so.
TEST_F(JobTest, WaitsForAnotherRunsHoldOnTheHistoryAndSaysSo) {
    const fs::path zip = archive("orders.zip", waybills(5));
    JobProgress progress;
    // Declared outside the block that holds the lock, and after the archive path and the progress
    // the job uses. A future from std::async waits for its thread when destroyed, so inside the
    // block a failed test could wait for a job that itself waits for the lock.
    std::future<MergeResult> job;
    {
        // Taken before the job starts, so that the job is certain to find it held. The end of the
        // block releases it.
        platform::FileLock other_run(app_ / "waybill_history.lock");
        job = std::async(std::launch::async, [&] { return process_zip(zip, 4, &progress); });
        // Ends the polling after a minute, so a job that never reports the stage fails the check
        // below and doesn't hang the test.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (progress.stage() != JobStage::waiting_for_history &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(progress.stage(), JobStage::waiting_for_history);
        // The waybills are already counted when the job starts to wait, but none is done yet.
        EXPECT_EQ(progress.total(), 5);
        EXPECT_EQ(progress.done(), 0);
        // A timeout is the wanted result: the job must still be running after another 50
        // milliseconds with the lock held.
        EXPECT_EQ(job.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
            << "the job went on while another run held the history";
    }
    // The lock is free by now, so get() can return; it would also rethrow a failure from the job's
    // thread.
    EXPECT_EQ(job.get().file_count_all, 5);
    EXPECT_EQ(progress.done(), 5);
    EXPECT_EQ(progress.stage(), JobStage::saving);
    EXPECT_EQ(recorded(), stamped(waybills(5), 4));
}

TEST_F(JobTest, SomeNewInLayoutFourCountsSheetsPerFile) {
    auto members = waybills(23);
    process_zip(archive("first.zip", std::vector<ZipMember>(members.begin(), members.begin() + 18)), 4);
    MergeResult result = process_zip(archive("orders.zip", members), 4);
    fs::path all = work_ / "orders_Brenvik_MERGED_4up.pdf";
    fs::path fresh = work_ / "orders_Brenvik_NEW_MERGED_4up.pdf";
    // Sheets are rounded up for each file on its own: 23 waybills give 6 sheets, and the 5 new
    // ones give 2, one full and one with a single waybill.
    EXPECT_EQ(result, filled_as(MergeResult{all, fresh, 23, 5, 23, 5, 6, 2, 4, {}, false, {}}, result));
    EXPECT_EQ(testutil::count_pdf_pages(fresh), 2);
}

// Trimmed, both files of a run are made so: the minimal waybill's diagonal line (100 points on a page of
// 595 x 842) fills its cell, where the plain rule draws it 47 points long in a corner.
TEST_F(JobTest, TrimmedMarginsGoIntoBothFilesAndTheRecordSaysSo) {
    auto members = waybills(6);
    // Makes three of the six waybills known, so that the job writes two different files and the
    // trimming can be checked in both.
    process_zip(archive("first.zip", std::vector<ZipMember>(members.begin(), members.begin() + 3)), 4);
    SheetOptions options;
    options.trim_margins = true;
    const MergeResult result = process_zip(archive("orders.zip", members), 4, nullptr, options);
    EXPECT_TRUE(result.margins_trimmed);
    EXPECT_EQ(result.content_fill, std::nullopt) << "nothing to measure where margins were trimmed";
    ASSERT_TRUE(result.out_pdf_new);
    ASSERT_NE(*result.out_pdf_new, result.out_pdf_all);
    // The top left cell of layout 4 in points: it starts 12 from each edge and is 282.14 wide and
    // 405.44 high, which gives the far corner at 294.14 and 417.44.
    const testutil::Box first_cell = {12, 12, 294.14, 417.44};
    for (const fs::path& output : {result.out_pdf_all, *result.out_pdf_new}) {
        const std::optional<testutil::Box> line = testutil::dark_bounds(output, 0, 2, first_cell);
        ASSERT_TRUE(line) << output;
        // 200 points lies far above the 47 of the untrimmed drawing and below the cell's width, so
        // it separates the two without fixing the exact size.
        EXPECT_GT(line->width(), 200) << output;
        EXPECT_GT(line->height(), 200) << output;
    }
}

TEST_F(JobTest, CutGuidesGoIntoTheFiles) {
    SheetOptions options;
    options.cut_guides = true;
    const MergeResult result = process_zip(archive("orders.zip", waybills(4)), 4, nullptr, options);
    EXPECT_FALSE(result.margins_trimmed);
    // Down the middle of the gap between the two columns, at x = 12 + 282.14 + 3.5 points.
    const double zoom = 4;
    const testutil::Raster sheet = testutil::render_page(result.out_pdf_all, 0, zoom);
    // The position in points times the zoom gives the pixel column: 297.64 x 4 = 1190.56, cut to
    // 1190.
    const int column = static_cast<int>(297.64 * zoom);
    int marked = 0;
    // Pixels are stored row after row with one value each. Anything darker than 250 counts as
    // marked, so a thin or pale line is found too.
    for (int row = 0; row < sheet.height; ++row) marked += sheet.pixels[row * sheet.width + column] < 250;
    // A line with gaps passes as well, as long as it marks more than 40 percent of the rows; a few
    // stray marks don't.
    EXPECT_GT(marked, sheet.height * 0.4);
}

// The share of a cell that the waybills fill is the average over the first 20: a 21st that fills its cell
// changes nothing. A quarter of an A4 page, fitted to a cell of layout 4 by the page's width, is 141.07 x
// 199.51 points of 282.14 x 405.44; in layout 1 a page is its own cell.
TEST_F(JobTest, ContentFillIsTheAverageOverTheFirstTwentyWaybills) {
    testutil::PageSpec quarter;
    quarter.marks = {{0, 0, testutil::A4_PORTRAIT_W / 2, testutil::A4_PORTRAIT_H / 2}};
    testutil::PageSpec full;
    full.dark = true;
    testutil::make_pdf(root_ / "quarter.pdf", {quarter});
    testutil::make_pdf(root_ / "full.pdf", {full});
    std::vector<ZipMember> members;
    // Twenty names from q10 to q29, two digits each so that they keep their order, and all before
    // z.pdf. The page that fills its cell is therefore the 21st.
    for (int i = 10; i < 30; ++i)
        members.push_back({"q" + std::to_string(i) + ".pdf", testutil::read_file(root_ / "quarter.pdf")});
    members.push_back({"z.pdf", testutil::read_file(root_ / "full.pdf")});
    const fs::path zip = archive("orders.zip", members);
    const MergeResult four = process_zip(zip, 4);
    EXPECT_FALSE(four.margins_trimmed);
    ASSERT_TRUE(four.content_fill);
    // About 0.246, slightly under a quarter, because an A4 page fitted by width leaves a strip of
    // the cell's height unused.
    EXPECT_NEAR(*four.content_fill, 141.07 * 199.51 / (282.14 * 405.44), 0.001);
    const MergeResult one = process_zip(zip, 1);
    ASSERT_TRUE(one.content_fill);
    // If the 21st waybill were counted, this would be (20 x 0.25 + 1) / 21, about 0.286, well
    // outside the tolerance. The waybills are known in layout 4 only, but the share covers known
    // and new ones alike.
    EXPECT_NEAR(*one.content_fill, 0.25, 0.001);
}

// A waybill is known by its name and content together: changed content under an old name is new,
// and so is old content under another name. C.PDF differs from the recorded c.pdf in case alone
// and is known, which leaves 2 new ones.
TEST_F(JobTest, ChangedContentAndRenamedFilesAreNew) {
    process_zip(
        archive("day1.zip",
                {{"a.pdf", minimal_pdf("a")}, {"b.pdf", minimal_pdf("b")}, {"c.pdf", minimal_pdf("c")}}),
        9);
    MergeResult result = process_zip(archive("day2.zip", {{"a.pdf", minimal_pdf("a changed")},
                                                          {"renamed.pdf", minimal_pdf("b")},
                                                          {"C.PDF", minimal_pdf("c")}}),
                                     9);
    EXPECT_EQ(result.file_count_all, 3);
    EXPECT_EQ(result.file_count_new, 2);
    EXPECT_EQ(result.final_sheets_new, 1);
    EXPECT_THAT(outputs(), ElementsAre("day1_Brenvik_MERGED_9up.pdf", "day2_Brenvik_MERGED_9up.pdf",
                                       "day2_Brenvik_NEW_MERGED_9up.pdf"));
}

TEST_F(JobTest, UnsupportedLayoutsAndCapitalExtensionWorkAsLayoutOne) {
    fs::path zip = archive("ORDERS.ZIP", waybills(2));
    // The folder is not emptied between rounds, so the later outputs get numbers. From the second
    // round on nothing is new in layout 1, so each round writes one file and the total is 4.
    for (int nup : {2, 0, 7, -4}) {
        MergeResult result = process_zip(zip, nup);
        EXPECT_EQ(result.nup, 1) << nup;
        EXPECT_EQ(result.final_sheets_all, 2) << nup;
        EXPECT_THAT(path_to_utf8(result.out_pdf_all.filename()),
                    ::testing::StartsWith("ORDERS_Brenvik_MERGED"));
        EXPECT_EQ(result.out_pdf_all.extension(), ".pdf");
        EXPECT_THAT(path_to_utf8(result.out_pdf_all.filename()), ::testing::Not(HasSubstr("up")));
    }
    EXPECT_EQ(outputs().size(), 4u);
}

TEST_F(JobTest, ACopyCountsOnceAndADifferentWaybillOfTheSameNameIsRecordedOnItsOwn) {
    // x/a.pdf repeats a.pdf in name and content and is dropped. y/A.PDF has the same name but
    // other content and stays. With the three pages of b.pdf that makes 3 waybills and 1 + 1 + 3 =
    // 5 pages.
    MergeResult result = process_zip(archive("orders.zip", {{"a.pdf", minimal_pdf("1")},
                                                            {"x/a.pdf", minimal_pdf("1")},
                                                            {"y/A.PDF", minimal_pdf("3")},
                                                            {"y/z/b.pdf", minimal_pdf("4", 3)},
                                                            {"readme.txt", "hello"}}),
                                     1);
    EXPECT_EQ(result.file_count_all, 3);
    EXPECT_EQ(result.total_pages_all, 5);
    EXPECT_EQ(result.final_sheets_all, 5);
    // The two waybills named a are two entries, each spelled as in its own archive and without its
    // folder.
    EXPECT_EQ(recorded(), (std::multiset<std::string>{"a.pdf@1", "A.PDF@1", "b.pdf@1"}));
    // A history written before keys a waybill by its name and content alone: the same waybill on its
    // own, in a folder of another archive, is not new.
    MergeResult later = process_zip(archive("later.zip", {{"deeper/still/A.PDF", minimal_pdf("3")}}), 1);
    EXPECT_EQ(later.file_count_new, 0);
    // Still three entries: the known waybill updated the one it had and added none.
    EXPECT_EQ(load_waybill_history().size(), 3u);
}

TEST_F(JobTest, EveryDistinctWaybillOfNamesThatMeetReachesTheSheets) {
    testutil::check_name_meetings(root_ / "meetings", native_name_rules());
}

TEST_F(JobTest, FilesThatAreNotTakenAreNamedInArchiveOrder) {
    // What a member contains doesn't matter here: 123456 and the .download file hold real PDFs but
    // lack the ending. sub/.pdf has nothing before its ending and is left out too, while the
    // folder empty/ isn't reported at all.
    MergeResult result = process_zip(archive("orders.zip", {{"a.pdf", minimal_pdf("a")},
                                                            {"batch2.rar", "Rar!"},
                                                            {"b.pdf", minimal_pdf("b")},
                                                            {"123456", minimal_pdf("c")},
                                                            {"empty/", ""},
                                                            {"123457.pdf.download", minimal_pdf("d")},
                                                            {"sub/.pdf", minimal_pdf("e")}}),
                                     4);
    EXPECT_EQ(result.file_count_all, 2);
    EXPECT_THAT(result.not_taken, ElementsAre("batch2.rar", "123456", "123457.pdf.download", "sub/.pdf"));
    EXPECT_EQ(recorded(), (std::multiset<std::string>{"a.pdf@4", "b.pdf@4"}));
}

// An archive from Finder's Compress, with a link stored beside the waybills: only the waybills are merged
// and recorded, the rest is named.
TEST_F(JobTest, MacResourceFilesAndLinksAreNamedAndTheWaybillsMerged) {
    testutil::RawZipEntry link("passwd.pdf", "/etc/passwd");
    // The Unix file mode of a symbolic link, in octal: 0120000 for the link type and 777 for the
    // permissions. The link's name ends in .pdf, so its type alone must keep it out.
    link.unix_mode = 0120777;
    const fs::path zip = work_ / "mac.zip";
    make_raw_zip(zip, {{"orders/1001.pdf", minimal_pdf("1001")},
                       {"__MACOSX/orders/._1001.pdf", std::string("\x00\x05\x16\x07", 4)},
                       link,
                       {"orders/1002.pdf", minimal_pdf("1002")},
                       {"__MACOSX/orders/._1002.pdf", std::string("\x00\x05\x16\x07", 4)}});
    const MergeResult result = process_zip(zip, 1);
    EXPECT_EQ(result.file_count_all, 2);
    EXPECT_EQ(result.total_pages_all, 2);
    EXPECT_THAT(result.not_taken,
                ElementsAre("__MACOSX/orders/._1001.pdf", "passwd.pdf", "__MACOSX/orders/._1002.pdf"));
    EXPECT_EQ(recorded(), (std::multiset<std::string>{"1001.pdf@1", "1002.pdf@1"}));
}

TEST_F(JobTest, ArchivePathIsUsedAsGiven) {
    fs::path zip = archive("orders.zip", waybills(1));
    fs::path old_cwd = fs::current_path();
    fs::current_path(work_);
    MergeResult result;
    // The macro catches anything the job throws, so the current folder is put back even when the
    // job fails.
    EXPECT_NO_THROW(result = process_zip("orders.zip", 1));
    fs::current_path(old_cwd);
    // The result stays relative, as the archive was given, and isn't turned into an absolute path.
    EXPECT_EQ(result.out_pdf_all, fs::path("orders_Brenvik_MERGED.pdf"));
    EXPECT_TRUE(fs::exists(work_ / "orders_Brenvik_MERGED.pdf"));
}

// One path the job must refuse: what to put there beforehand, and the kind of failure expected.
struct RefusalCase {
    std::string title;
    std::string name;  // below the work folder
    enum Kind { missing, file, folder } kind;
    FailureKind failure;
};

// Pairs of cases fix the order of the checks: orders.rar fails as missing when it isn't there, and
// for its name only when it is. The name of 300 characters is over the usual limit of 255, and the
// lookup error this causes still counts as missing, while the looping link counts as unreadable.
TEST_F(JobTest, RefusedPathsLeaveNothingBehind) {
    const std::vector<RefusalCase> cases = {
        {"missing archive", "orders.zip", RefusalCase::missing, FailureKind::archive_missing},
        {"missing archive of another kind", "orders.rar", RefusalCase::missing, FailureKind::archive_missing},
        {"name too long to exist", std::string(300, 'x') + ".zip", RefusalCase::missing,
         FailureKind::archive_missing},
        {"below a folder that loops", "loop/orders.zip", RefusalCase::missing,
         FailureKind::archive_unreadable},
        {"existing archive of another kind", "orders.rar", RefusalCase::file, FailureKind::not_a_zip_name},
        {"backup of an archive", "orders.zip.bak", RefusalCase::file, FailureKind::not_a_zip_name},
        {"no extension", "orders", RefusalCase::file, FailureKind::not_a_zip_name},
        {"folder without the extension", "orders", RefusalCase::folder, FailureKind::not_a_zip_name},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty folder, since some cases use one path first as a file and
        // then as a folder. The link is removed as a link and not followed.
        fs::remove_all(work_);
        fs::create_directories(work_);
        // A link to itself cannot be looked up: the archive's folder cannot be read.
        fs::create_symlink("loop", work_ / "loop");
        fs::path path = work_ / c.name;
        if (c.kind == RefusalCase::file) make_zip(path, waybills(1));
        if (c.kind == RefusalCase::folder) fs::create_directory(path);
        try {
            process_zip(path, 4);
            ADD_FAILURE() << c.title;
        } catch (const JobFailure& e) {
            EXPECT_EQ(e.kind(), c.failure) << c.title;
            // The archive is named exactly as it was given.
            EXPECT_THAT(e.files(), ElementsAre(path_to_utf8(path))) << c.title;
        }
        // Refusal comes before anything is written: there is no output, and not even an empty
        // history file.
        EXPECT_THAT(names_in(work_, "_Brenvik"), ElementsAre()) << c.title;
        EXPECT_FALSE(fs::exists(history_csv_path())) << c.title;
    }
}

// The expected text is not written out here. It is taken from extract_zip on the same archive, so
// the test demands that the job pass the reader's message on unchanged, whatever its wording.
TEST_F(JobTest, UnreadableArchivesFailWithTheReadersMessageAndLeaveNothing) {
    struct Case {
        std::string title;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"not an archive", [](const fs::path& p) { testutil::write_file(p, "plain text"); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"encrypted member",
         [](const fs::path& p) {
             make_raw_zip(p, {{"a.pdf", "123456789012" + minimal_pdf("a"), 0x0001}});
         }},
        {"unsupported method",
         [](const fs::path& p) {
             make_raw_zip(p, {{"a.pdf", minimal_pdf("a"), 0, 6}});
         }},
        {"damaged member",
         [](const fs::path& p) {
             make_raw_zip(p, {{"a.pdf", minimal_pdf("a"), 0, 0, 1u}});
         }},
        {"a bomb: members sharing one member's data",
         [](const fs::path& p) {
             std::vector<testutil::RawZipEntry> entries{{"0.pdf", minimal_pdf("a")}};
             // The other 29 entries carry no data of their own and point at the data of entry 0,
             // so the archive stays small while its members together claim thirty times the
             // content.
             for (std::size_t i = 1; i < 30; ++i) {
                 entries.emplace_back(std::to_string(i) + ".pdf", "");
                 entries.back().data_of = 0;
             }
             make_raw_zip(p, entries);
         }},
    };
    for (const auto& c : cases) {
        fs::path zip = work_ / "orders.zip";
        // remove_all, because the case before may have left a folder under this name and not a
        // file.
        fs::remove_all(zip);
        c.make(zip);
        std::string expected;
        try {
            fs::path probe = root_ / "probe";
            fs::create_directories(probe);
            extract_zip(zip, probe);
        } catch (const JobFailure& e) {
            expected = e.what();
        }
        // Stops here if the reader accepted the archive: message_of also returns an empty text
        // when the job succeeds, and two empty texts would compare as equal.
        ASSERT_FALSE(expected.empty()) << c.title;
        EXPECT_EQ(message_of(zip, 4), expected) << c.title;
        EXPECT_THAT(outputs(), ElementsAre()) << c.title;
        EXPECT_FALSE(fs::exists(history_csv_path())) << c.title;
    }
}

TEST_F(JobTest, ArchiveWithoutPdfDoesNotTouchTheHistory) {
    const std::vector<std::vector<ZipMember>> cases = {
        {{"readme.txt", "x"}, {"scan.pdf.txt", "x"}},
        {{"empty/", ""}},
    };
    // Another language is chosen first, yet the exception's own text is expected in Russian: the
    // stored language doesn't change what what() returns.
    write_language(data_dir(), "kk");
    fs::path empty = work_ / "empty.zip";
    make_raw_zip(empty, {});
    EXPECT_EQ(message_of(empty, 4), "В архиве не найдено PDF-файлов");
    // Both an archive with files of other kinds and one with just an empty folder count as having
    // no PDF.
    for (const auto& members : cases) {
        EXPECT_EQ(message_of(archive("orders.zip", members), 4), "В архиве не найдено PDF-файлов");
        EXPECT_THAT(outputs(), ElementsAre());
        EXPECT_FALSE(fs::exists(history_csv_path()));
    }
}

TEST_F(JobTest, HistoryThatCannotBeSavedOnLoadStopsBeforeAnyOutput) {
    // A folder in place of the temporary file makes every save of the history fail.
    fs::create_directories(app_ / "waybill_history.tmp" / "blocker");
    std::vector<fs::path> merged;
    // Passes the work on to the real merge and just notes the call, so an empty list afterwards
    // proves that the job stopped before merging.
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        merged.push_back(output);
        return merge_selected(pdfs, output, nup);
    });
    std::string message = message_of(archive("orders.zip", waybills(2)), 4);
    // message_of catches the job's exception, so this line is reached on failure too. It must run
    // before the test ends, because the hook refers to the local list.
    set_merge_for_testing({});
    EXPECT_THAT(message, HasSubstr("waybill_history.tmp"));
    EXPECT_THAT(merged, ElementsAre());
    EXPECT_THAT(outputs(), ElementsAre());
    EXPECT_FALSE(fs::exists(history_csv_path()));
}

TEST_F(JobTest, FailedMergeWithReadableHistoryReportsTheMerge) {
    // Fails without writing anything. The job must pass the text on as it is, remove any trace of
    // an output and record none of the waybills.
    set_merge_for_testing([](const std::vector<fs::path>&, const fs::path&, int) -> MergeOutcome {
        throw PdfError("the merge failed");
    });
    std::string message = message_of(archive("orders.zip", waybills(2)), 4);
    set_merge_for_testing({});
    EXPECT_EQ(message, "the merge failed");
    EXPECT_THAT(outputs(), ElementsAre());
    EXPECT_TRUE(recorded().empty());
}

// A double click on the menu starts two runs of one archive in one layout. Here the second runs whole
// while the first is merging: each must write a file of its own and name it.
TEST_F(JobTest, TwoRunsAtOnceWriteTwoFiles) {
    const fs::path zip = archive("orders.zip", waybills(3));
    std::optional<MergeResult> second;
    bool started = false;
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        if (!started) {
            // Set before the inner run starts. That run comes through this same hook, and would
            // otherwise start another run, and so on without end.
            started = true;
            second = process_zip(zip, nup);
        }
        return merge_selected(pdfs, output, nup);
    });
    const MergeResult first = process_zip(zip, 1);
    set_merge_for_testing({});
    ASSERT_TRUE(second);
    // The outer run has fixed its name before its merge begins, so the inner run finds it taken
    // and moves on to (1), although it finishes first.
    EXPECT_EQ(first.out_pdf_all, work_ / "orders_Brenvik_MERGED.pdf");
    EXPECT_EQ(second->out_pdf_all, work_ / "orders_Brenvik_MERGED (1).pdf");
    EXPECT_EQ(testutil::count_pdf_pages(first.out_pdf_all), 3);
    EXPECT_EQ(testutil::count_pdf_pages(second->out_pdf_all), 3);
}

TEST_F(JobTest, BrokenPdfFailsTheMergeWithoutOutput) {
    // One good waybill beside the broken one: the job doesn't go on with the good one alone. The
    // text isn't fixed here, only that there is one.
    std::string message =
        message_of(archive("orders.zip", {{"a.pdf", minimal_pdf("a")}, {"b.pdf", "this is no PDF"}}), 4);
    EXPECT_FALSE(message.empty());
    EXPECT_THAT(outputs(), ElementsAre());
    EXPECT_TRUE(recorded().empty());
}

TEST_F(JobTest, FailedSecondFileRemovesTheFirst) {
    auto members = waybills(3);
    // Makes the first waybill known, so the next job has to write two files, and the second merge
    // can be the one that fails.
    process_zip(archive("seen.zip", {members[0]}), 4);
    std::string before = testutil::read_file(history_csv_path());

    std::vector<fs::path> targets;
    int first_sheets = 0;
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        targets.push_back(output);
        if (targets.size() == 2) {
            // Counted inside the hook, because the finished first file no longer exists once the
            // job has returned.
            first_sheets = testutil::count_pdf_pages(targets[0]);
            throw PdfError("cannot save the new waybills");
        }
        return merge_selected(pdfs, output, nup);
    });
    std::string message = message_of(archive("orders.zip", members), 4);
    set_merge_for_testing({});

    EXPECT_EQ(message, "cannot save the new waybills");
    // The file with all waybills was complete before the second merge began, and is gone again.
    EXPECT_THAT(targets, ElementsAre(work_ / "orders_Brenvik_MERGED_4up.pdf",
                                     work_ / "orders_Brenvik_NEW_MERGED_4up.pdf"));
    EXPECT_EQ(first_sheets, 1);
    EXPECT_THAT(outputs(), ElementsAre("seen_Brenvik_MERGED_4up.pdf"));
    // Compared byte for byte: the failed run changed no stamp, not even that of the waybill it
    // already knew.
    EXPECT_EQ(testutil::read_file(history_csv_path()), before);
}

TEST_F(JobTest, FailedRecordingRemovesEveryOutputAndKeepsTheHistory) {
    auto members = waybills(3);
    // Has to come before the blocker is put in place, since this run must still be able to save
    // the history.
    process_zip(archive("seen.zip", {members[0]}), 4);
    std::string before = testutil::read_file(history_csv_path());
    fs::create_directories(app_ / "waybill_history.tmp" / "blocker");

    // some_new.zip leads to two outputs and all_new.zip to one, so the clearing up is tried for
    // both shapes of a job.
    for (const auto& zip : {archive("some_new.zip", members), archive("all_new.zip", {members[1]})}) {
        EXPECT_THAT(message_of(zip, 4), HasSubstr("waybill_history.tmp")) << zip;
        EXPECT_THAT(outputs(), ElementsAre("seen_Brenvik_MERGED_4up.pdf")) << zip;
        EXPECT_EQ(testutil::read_file(history_csv_path()), before) << zip;
    }
}

// The bytes of a PDF of labelled pages made with `options`, for an archive member.
std::string pdf_bytes(const fs::path& scratch, const testutil::PdfOptions& options, int pages = 1) {
    fs::path file = scratch / "made.pdf";
    testutil::PageSpec spec;
    spec.label = "waybill";
    testutil::make_pdf(file, std::vector<testutil::PageSpec>(pages, spec), options);
    return testutil::read_file(file);
}

// Like message_of, but gives the failure itself, so that its kind and files can be checked.
// Another type of exception isn't caught here. If the job succeeds, the test is marked as failed
// and a placeholder is returned.
JobFailure job_failure_of(const fs::path& zip, int nup) {
    try {
        process_zip(zip, nup);
    } catch (const JobFailure& e) {
        return e;
    }
    ADD_FAILURE() << "process_zip did not fail with a JobFailure for " << zip;
    return JobFailure(FailureKind::unexpected, {}, "");
}

// The day's archive zipped once more, beside a waybill of its own: the waybills inside are merged in the
// order of their file names, named as in a folder of the inner archive's name; an archive two levels deep
// is named.
TEST_F(JobTest, AnArchiveInsideIsTakenAsAFolderOfItsName) {
    const fs::path inner =
        archive("Заказы 16.12.zip", {{"1003.pdf", minimal_pdf("1003")},
                                     {"1001.pdf", minimal_pdf("1001")},
                                     {"older.zip", testutil::read_file(archive("older.zip", waybills(1)))}});
    const fs::path outer = archive("forwarded.zip", {{"1002.pdf", minimal_pdf("1002")},
                                                     {"Заказы 16.12.zip", testutil::read_file(inner)}});
    std::vector<std::string> merged;
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        // The files are read during the merge, because they lie in the job's temporary folder,
        // which is gone when process_zip returns. As all three waybills are new, a single merge
        // runs and each is noted once.
        for (const fs::path& pdf : pdfs) merged.push_back(testutil::read_file(pdf));
        return merge_selected(pdfs, output, nup);
    });
    const MergeResult result = process_zip(outer, 4);
    set_merge_for_testing({});
    EXPECT_EQ(result.file_count_all, 3);
    // 1002.pdf lies in the outer archive, yet it comes between the two from the inner one: the
    // waybills are sorted together and not archive by archive.
    EXPECT_EQ(merged,
              (std::vector<std::string>{minimal_pdf("1001"), minimal_pdf("1002"), minimal_pdf("1003")}));
    EXPECT_THAT(result.not_taken, ElementsAre("Заказы 16.12.zip/older.zip"));
    EXPECT_EQ(recorded(), (std::multiset<std::string>{"1001.pdf@4", "1002.pdf@4", "1003.pdf@4"}));

    // A damaged waybill inside is named by its place.
    const fs::path broken =
        archive("broken.zip",
                {{"1001.pdf", minimal_pdf("1001")},
                 {"inner.zip", testutil::read_file(archive("i.zip", {{"bad.pdf", "%PDF-1.4 broken"}}))}});
    const JobFailure failure = job_failure_of(broken, 1);
    EXPECT_EQ(failure.kind(), FailureKind::waybill_damaged);
    EXPECT_THAT(failure.files(), ElementsAre("inner.zip/bad.pdf"));
}

// Bad waybills among good ones: all of them are named, nothing is merged or written, and the history
// is neither loaded nor saved.
TEST_F(JobTest, BadWaybillsAreAllNamedBeforeAnythingIsWritten) {
    const fs::path scratch = root_ / "made";
    fs::create_directories(scratch);
    // Four waybills bad in different ways stand between two good ones: one needs a password, one
    // has no pages, one has a wrong page count and one lacks its content. A check that stopped at
    // the first bad one would name just b.pdf.
    const std::vector<ZipMember> members = {
        {"a.pdf", minimal_pdf("a")},
        {"b.pdf", pdf_bytes(scratch, testutil::encrypted(PDF_ENCRYPT_AES_256, "secret", ""))},
        {"sub/c.pdf", pdf_bytes(scratch, {}, 0)},
        {"d.pdf", pdf_bytes(scratch, testutil::edited(testutil::put_entries(-1, "/Count -5")))},
        {"e.pdf", pdf_bytes(scratch, testutil::edited(testutil::delete_content_object(0)))},
        {"f.pdf", minimal_pdf("f")},
    };
    std::vector<fs::path> merged;
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        merged.push_back(output);
        return merge_selected(pdfs, output, nup);
    });
    // The first round starts without a history file and the second with one, to show that the
    // failing job neither creates the file nor changes it.
    for (bool earlier_run : {false, true}) {
        SCOPED_TRACE(earlier_run);
        if (earlier_run) process_zip(archive("seen.zip", {members[0]}), 4);
        const std::string history = earlier_run ? testutil::read_file(history_csv_path()) : "";
        // The earlier run has gone through the hook as well, so its merge must be forgotten before
        // counting.
        merged.clear();
        const JobFailure failure = job_failure_of(archive("orders.zip", members), 4);
        EXPECT_EQ(failure.kind(), FailureKind::waybill_damaged);  // the kinds differ
        EXPECT_THAT(failure.files(), ElementsAre("b.pdf", "sub/c.pdf", "d.pdf", "e.pdf"));
        EXPECT_THAT(merged, ElementsAre());
        const std::vector<std::string> before = earlier_run
                                                    ? std::vector<std::string>{"seen_Brenvik_MERGED_4up.pdf"}
                                                    : std::vector<std::string>{};
        EXPECT_EQ(outputs(), before);
        EXPECT_EQ(fs::exists(history_csv_path()), earlier_run);
        if (earlier_run) {
            EXPECT_EQ(testutil::read_file(history_csv_path()), history);
        }
    }
    set_merge_for_testing({});

    // When all the bad waybills need a password, the failure says so, where the mixed case above
    // gives the general kind. The second copy has the same bytes under another name, so it is a
    // waybill of its own and is named too.
    const JobFailure locked =
        job_failure_of(archive("locked.zip", {members[0], members[1], {"x/b2.pdf", members[1].data}}), 1);
    EXPECT_EQ(locked.kind(), FailureKind::waybill_password);
    EXPECT_THAT(locked.files(), ElementsAre("b.pdf", "x/b2.pdf"));
}

// Another program holds the history so that it cannot even be opened, from the start of the run or
// only once the waybills are merged. The run stops naming the history; the history stays as it was
// and is not set aside as unreadable, and no output is left behind.
TEST_F(JobTest, AHistoryThatAnotherProgramHoldsIsNeverSetAside) {
    auto members = waybills(3);
    // With the first waybill known, a job that gets as far as merging writes two files, which is
    // the 2 expected further down.
    process_zip(archive("seen.zip", {members[0]}), 4);
    const std::string before = testutil::read_file(history_csv_path());
    std::vector<fs::path> merged;
    set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
        merged.push_back(output);
        return merge_selected(pdfs, output, nup);
    });
    // The number of reads that succeed before the history is held: with 0 the first read fails,
    // with 1 the job can load the history but fails when it reads it again after merging.
    for (int reads_before_the_hold : {0, 1}) {
        SCOPED_TRACE(reads_before_the_hold);
        merged.clear();
        int reads = 0;
        std::string held_message;
        set_history_reader_for_testing([&](const fs::path& path) {
            // The count goes up with each call, also a failing one, so once the hold begins, all
            // later reads fail too.
            if (reads++ < reads_before_the_hold) return platform::read_whole_file(path);
            // Busy is the error code that stands for a file in use. The job must tell it from
            // damaged content, which would be a reason to set the history aside.
            const fs::filesystem_error held("cannot open the file", path,
                                            std::make_error_code(std::errc::device_or_resource_busy));
            held_message = held.what();
            throw held;
        });
        const JobFailure failure = job_failure_of(archive("orders.zip", members), 4);
        set_history_reader_for_testing({});
        EXPECT_EQ(failure.kind(), FailureKind::file_in_use);
        EXPECT_THAT(failure.files(), ElementsAre(path_to_utf8(history_csv_path())));
        // The system's own text is kept in the failure, next to the kind and the path.
        EXPECT_EQ(failure.original(), held_message);
        // Held from the start, nothing is merged; held later, what was merged is gone again.
        EXPECT_EQ(merged.size(), reads_before_the_hold == 0 ? 0u : 2u);
        EXPECT_THAT(outputs(), ElementsAre("seen_Brenvik_MERGED_4up.pdf"));
        EXPECT_EQ(testutil::read_file(history_csv_path()), before);
        EXPECT_THAT(names_in(app_, "unreadable"), ElementsAre());
        EXPECT_THAT(names_in(app_, ".tmp"), ElementsAre());
    }
    set_merge_for_testing({});
}

// Merges that lose a page, tried in place of the real one: the job sees it in the output, fails,
// deletes what was written and stamps nothing.
TEST_F(JobTest, AMergeThatLosesAPageFailsTheRun) {
    struct Mutation {
        std::string title;
        MergeFunction merge;
    };
    // Needs at least one waybill. The lists it gets here have two, so one is left and the output
    // is a valid PDF that is a page short.
    const auto all_but_last = [](const std::vector<fs::path>& pdfs) {
        return std::vector<fs::path>(pdfs.begin(), pdfs.end() - 1);
    };
    const std::vector<Mutation> mutations = {
        {"drops a waybill and says so",
         [&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
             return merge_selected(all_but_last(pdfs), output, nup);
         }},
        {"drops a waybill and reports every page",
         [&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
             // Writes the short file at the real place, then merges the full list elsewhere and
             // returns that outcome. The report is right, and only the file itself shows the loss.
             merge_selected(all_but_last(pdfs), output, nup);
             return merge_selected(pdfs, root_ / "unseen.pdf", nup);
         }},
        {"reports the pages but writes no file",
         [&](const std::vector<fs::path>& pdfs, const fs::path&, int nup) {
             // Writes outside the work folder, so the missing output can't be hidden by a file
             // among the outputs.
             return merge_selected(pdfs, root_ / "unseen.pdf", nup);
         }},
    };
    auto members = waybills(3);
    process_zip(archive("seen.zip", {members[0]}), 1);
    const std::string before = testutil::read_file(history_csv_path());
    for (const auto& mutation : mutations) {
        for (const char* zip : {"all_new.zip", "some_new.zip"}) {
            SCOPED_TRACE(mutation.title + ", " + zip);
            const bool some_new = std::string(zip) == "some_new.zip";
            const fs::path archive_path =
                archive(zip, some_new ? members : std::vector<ZipMember>(members.begin() + 1, members.end()));
            // In the archive with some new waybills only the merge of the new ones loses a page.
            int calls = 0;
            set_merge_for_testing([&](const std::vector<fs::path>& pdfs, const fs::path& output, int nup) {
                // The count goes up only for the archive with some new waybills, as && stops early
                // otherwise. There call 1 is the file with all the waybills and merges properly,
                // and call 2 goes to the mutation.
                return some_new && ++calls == 1 ? merge_selected(pdfs, output, nup)
                                                : mutation.merge(pdfs, output, nup);
            });
            const JobFailure failure = job_failure_of(archive_path, 1);
            set_merge_for_testing({});
            EXPECT_EQ(failure.kind(), FailureKind::output_check_failed);
            const std::string out =
                some_new ? "some_new_Brenvik_NEW_MERGED.pdf" : "all_new_Brenvik_MERGED.pdf";
            // The failure names the file that lost the page. For some_new.zip that is the second
            // one, and the first, though complete, must be gone as well.
            EXPECT_THAT(failure.files(), ElementsAre(path_to_utf8(work_ / out)));
            EXPECT_THAT(outputs(), ElementsAre("seen_Brenvik_MERGED.pdf"));
            EXPECT_EQ(testutil::read_file(history_csv_path()), before);
        }
    }
}

}  // namespace
}  // namespace brenvik
