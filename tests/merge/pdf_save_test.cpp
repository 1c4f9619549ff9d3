#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "merge/job_failure.h"
#include "merge/merger.h"
#include "platform/utf8_path.h"
#include "support/mounts.h"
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
// Files that only look alike, and one a save under way is still writing, stay.
TEST_F(SaveTest, RemovesTheTemporaryFilesOfAnEarlierStoppedSaveOfTheSameFile) {
    const fs::path out = dir_ / "out";
    fs::create_directories(out);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"x.pdf.123-4.tmp", "x.pdf.123-5.tmp", "y.pdf.1-1.tmp", "x.pdf.12a-1.tmp",
                             "x.pdf.tmp", "x.pdf.1-1.tmp.bak"}) {
        testutil::write_file(out / name, "partial");
        fs::last_write_time(out / name, old);
    }
    fs::last_write_time(out / "x.pdf.123-5.tmp", fs::file_time_type::clock::now());
    merge_selected({source_}, out / "x.pdf", 1);
    EXPECT_THAT(testutil::file_names(out), ElementsAre("x.pdf", "x.pdf.1-1.tmp.bak", "x.pdf.123-5.tmp",
                                                       "x.pdf.12a-1.tmp", "x.pdf.tmp", "y.pdf.1-1.tmp"));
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
