#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "merge/job_failure.h"
#include "merge/merger.h"
#include "merge/pdf_context.h"
#include "platform/utf8_path.h"
#include "support/mounts.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testutil::TempDir;

class SaveTest : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path source_ = dir_ / "a.pdf";
    void SetUp() override { testutil::write_file(source_, testutil::minimal_pdf("a")); }
};

// A save that was stopped half-way leaves its temporary file; the next save of that file removes it.
// Files that only look alike, another file's temporary files, and one a save under way is still writing,
// stay.
TEST_F(SaveTest, RemovesTheTemporaryFilesOfAnEarlierStoppedSaveOfTheSameFile) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const std::string abandoned = temporary_sibling(out / "x.pdf").filename().string();
    const std::string running = temporary_sibling(out / "x.pdf").filename().string();
    const std::string other = temporary_sibling(out / "y.pdf").filename().string();
    ASSERT_NE(abandoned, running);
    const std::string alike = abandoned.substr(0, abandoned.size() - 4) + ".tmp.bak";
    const std::string longer = "~" + abandoned;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : {abandoned, running, other, alike, longer}) {
        testutil::write_file(out / name, "partial");
        fs::last_write_time(out / name, old);
    }
    fs::last_write_time(out / running, fs::file_time_type::clock::now());
    merge_selected({source_}, out / "x.pdf", 1);
    std::vector<std::string> expected = {"x.pdf", running, other, alike, longer};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testutil::file_names(out), expected);
}

// The temporary file fits wherever the merged file's name fits: never longer than that name.
TEST_F(SaveTest, TheTemporaryFileIsNoLongerThanTheMergedFilesName) {
    for (const std::string& stem : std::vector<std::string>{"a", "заказы", std::string(200, 'x')}) {
        const fs::path output = dir_ / utf8_to_path(stem + "_Brenvik_MERGED.pdf");
        EXPECT_LE(temporary_sibling(output).filename().native().size(), output.filename().native().size())
            << stem;
        EXPECT_EQ(temporary_sibling(output).parent_path(), dir_.path());
    }
    // A name as long as the file system takes: the save works.
    const std::string longest = std::string(255 - std::string("_Brenvik_MERGED.pdf").size(), 'z');
    const fs::path output = dir_ / (longest + "_Brenvik_MERGED.pdf");
    merge_selected({source_}, output, 1);
    EXPECT_EQ(testutil::count_pdf_pages(output), 1);
}

// The user knows the output file, never its temporary sibling.
TEST_F(SaveTest, AFailedSaveNamesTheOutputFileAndLeavesNoTemporaryFile) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    // A folder in place of the output: the finished file cannot take its place.
    fs::create_directories(out / "x.pdf" / "inside");
    try {
        merge_selected({source_}, out / "x.pdf", 1);
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(path_to_utf8(out / "x.pdf")));
        EXPECT_THAT(e.what(), Not(HasSubstr(".tmp")));
    }
    EXPECT_THAT(testutil::file_names(out), ElementsAre("x.pdf"));
}

TEST_F(SaveTest, AFullDiskNamesTheOutputFile) {
    const fs::path out = dir_ / "small";
    fs::create_directories(out);
    testutil::Mount mount = testutil::Mount::memory(out, "16k");
    if (!mount.mounted()) GTEST_SKIP() << "this machine does not allow mounting";
    testutil::fill_up(out / "filler");
    try {
        merge_selected({source_}, out / "x.pdf", 1);
        ADD_FAILURE() << "the save did not fail";
    } catch (const JobFailure& e) {
        EXPECT_EQ(e.kind(), FailureKind::disk_full);
        EXPECT_THAT(e.files(), ElementsAre(path_to_utf8(out / "x.pdf")));
        EXPECT_THAT(e.what(), Not(HasSubstr(".tmp")));
    }
    EXPECT_THAT(testutil::file_names(out), ElementsAre("filler"));
}

}  // namespace
}  // namespace brenvik
