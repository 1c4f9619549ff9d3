/*
 * Exercises whole-file reads and writes, replacement through a temporary file, the search for free
 * names and the sorting of system errors into kinds. The file tests work on real files in a
 * temporary folder of their own. What the atomic writer leaves behind is read back through the
 * testutil helpers, so it does not depend on the platform's own reader. The name tests occupy one
 * name after another, so the order of their statements matters.
 */
#include "platform/file_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using brenvik::testutil::TempDir;
using testing::ElementsAre;
using testing::HasSubstr;

namespace brenvik::platform {
namespace {

TEST(WholeFiles, AreWrittenEmptiedAppendedAndReadByteForByte) {
    TempDir dir;
    const fs::path file = dir / "a.bin";
    // The length is given because a C string would end at the NUL: 3 + 2 + 1 + 3 + 1 makes ten
    // bytes. The CR LF and the lone LF would reveal a translation of line ends.
    const std::string bytes("one\r\n\0two\n", 10);
    write_whole_file(file, bytes);
    EXPECT_EQ(read_whole_file(file), bytes);
    append_to_file(file, "three");
    EXPECT_EQ(read_whole_file(file), bytes + "three");
    write_whole_file(file, "");
    EXPECT_EQ(read_whole_file(file), "");
    // Appending to a file that does not exist creates it.
    append_to_file(dir / "new.log", "first");
    EXPECT_EQ(read_whole_file(dir / "new.log"), "first");
}

TEST(WholeFiles, FailuresNameTheFileWithTheSystemsReason) {
    TempDir dir;
    // The parent folder is missing too, and neither writing nor appending may create it.
    const fs::path missing = dir / "no folder" / "a.txt";
    try {
        write_whole_file(missing, "x");
        ADD_FAILURE() << "written into a missing folder";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), missing);
        EXPECT_EQ(file_error_kind(e.code()), FileErrorKind::not_found);
    }
    EXPECT_THROW(append_to_file(missing, "x"), fs::filesystem_error);
    try {
        read_whole_file(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), missing);
        EXPECT_EQ(file_error_kind(e.code()), FileErrorKind::not_found);
    }
}

class WriteAtomically : public testing::Test {
protected:
    // Declared first, because members are initialised in order of declaration and both paths below
    // are built from it.
    TempDir dir_;
    fs::path target_ = dir_ / "data.csv";
    // Lies beside the target, so a leftover would show up in the folder listings of the tests.
    fs::path temporary_ = dir_ / "data.tmp";
};

TEST_F(WriteAtomically, ReplacesTheContentThroughTheTemporaryFile) {
    testutil::write_file(target_, "old");
    write_file_atomically(target_, temporary_, "new");
    EXPECT_EQ(testutil::read_file(target_), "new");
    EXPECT_THAT(testutil::file_names(dir_.path()), ElementsAre("data.csv"));

    // In this form the caller does the writing and is handed the path of the file to fill.
    write_file_atomically(target_, temporary_,
                          [](const fs::path& file) { testutil::write_file(file, "written"); });
    EXPECT_EQ(testutil::read_file(target_), "written");
    EXPECT_THAT(testutil::file_names(dir_.path()), ElementsAre("data.csv"));
}

TEST_F(WriteAtomically, AFailedWriteKeepsTheOldContentAndRemovesTheTemporaryFile) {
    testutil::write_file(target_, "old");
    // Throws once half the content is on disk, so there is a temporary file to clean up and an old
    // target to preserve.
    const auto fail = [](const fs::path& file) {
        testutil::write_file(file, "half");
        throw std::runtime_error("stopped half-way");
    };
    EXPECT_THROW(write_file_atomically(target_, temporary_, fail), std::runtime_error);
    EXPECT_EQ(testutil::read_file(target_), "old");
    EXPECT_THAT(testutil::file_names(dir_.path()), ElementsAre("data.csv"));
}

TEST_F(WriteAtomically, AFailedReplaceIsReportedAsSuchNamingBothFiles) {
    // A folder with content stands where the file should go.
    testutil::write_file(target_ / "keep.txt", "x");
    try {
        write_file_atomically(target_, temporary_, "new");
        ADD_FAILURE() << "replaced a folder";
    } catch (const FileNotReplaced& e) {
        // The temporary file could be written and only putting it in the target's place failed, so
        // the error carries the source first and the destination second.
        EXPECT_EQ(e.path1(), temporary_);
        EXPECT_EQ(e.path2(), target_);
        EXPECT_THAT(e.what(), HasSubstr("cannot replace the file"));
    }
    EXPECT_EQ(testutil::read_file(target_ / "keep.txt"), "x");
    EXPECT_FALSE(fs::exists(temporary_));
}

TEST(FreeName, TakesThePathItselfOrTheFirstFreeNumber) {
    TempDir dir;
    const fs::path target = dir / "orders_Brenvik_MERGED_4up.pdf";
    EXPECT_EQ(free_name(target), target);

    testutil::write_file(target, "x");
    EXPECT_EQ(free_name(target), dir / "orders_Brenvik_MERGED_4up (1).pdf");

    testutil::write_file(dir / "orders_Brenvik_MERGED_4up (1).pdf", "x");
    EXPECT_EQ(free_name(target), dir / "orders_Brenvik_MERGED_4up (2).pdf");

    // A folder, or a link to nowhere, takes a name as much as a file does.
    fs::create_directory(dir / "orders_Brenvik_MERGED_4up (2).pdf");
    // fs::exists follows links and says false for this one, so a search relying on it would hand
    // out (3).
    fs::create_symlink(dir / "missing", dir / "orders_Brenvik_MERGED_4up (3).pdf");
    EXPECT_EQ(free_name(target), dir / "orders_Brenvik_MERGED_4up (4).pdf");

    // A gap is filled: (1) is taken again once it is free.
    fs::remove(dir / "orders_Brenvik_MERGED_4up (1).pdf");
    EXPECT_EQ(free_name(target), dir / "orders_Brenvik_MERGED_4up (1).pdf");

    // Only the last extension follows the number; a name without one gets the number at its end.
    testutil::write_file(dir / "a.tar.gz", "x");
    EXPECT_EQ(free_name(dir / "a.tar.gz"), dir / "a.tar (1).gz");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(free_name(dir / "folder"), dir / "folder (1)");

    // Another numbering: "-2", "-3", ...
    const Numbering dashed{"-", "", 2};
    // The numbering holds the text before the number, the text after it and the first number to
    // try. With aside.csv and aside-2.csv taken, the search arrives at aside-3.csv.
    EXPECT_EQ(free_name(dir / "aside.csv", dashed), dir / "aside.csv");
    testutil::write_file(dir / "aside.csv", "x");
    testutil::write_file(dir / "aside-2.csv", "x");
    EXPECT_EQ(free_name(dir / "aside.csv", dashed), dir / "aside-3.csv");
}

// Two runs that ask for a name one after the other never get the same one, though neither has
// written anything yet.
TEST(ReserveFreeName, TakesTheNameItHandsOut) {
    TempDir dir;
    const fs::path target = dir / "orders_Brenvik_MERGED.pdf";
    // The reservation is an empty file under the name itself. That is what sends the next call for
    // the same target on to (1), and the folder at (2) then sends the third call to (3).
    EXPECT_EQ(reserve_free_name(target), target);
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(reserve_free_name(target), dir / "orders_Brenvik_MERGED (1).pdf");
    fs::create_directory(dir / "orders_Brenvik_MERGED (2).pdf");
    EXPECT_EQ(reserve_free_name(target), dir / "orders_Brenvik_MERGED (3).pdf");

    std::error_code error;
    // False alone does not tell a taken name from a real failure; the error code does.
    EXPECT_FALSE(create_new_file(target, error));
    EXPECT_FALSE(error) << "a name taken is no failure";
    // A missing parent folder counts as a failure and not as a taken name, so the search throws
    // instead of trying further numbers.
    EXPECT_THROW(reserve_free_name(dir / "missing" / "x.pdf"), fs::filesystem_error);
}

TEST(FileErrorKinds, ErrnoValuesHaveTheirKinds) {
    // These codes belong to the generic category, whose values are errno numbers.
    const auto kind = [](std::errc e) { return file_error_kind(std::make_error_code(e)); };
    EXPECT_EQ(kind(std::errc::no_such_file_or_directory), FileErrorKind::not_found);
    EXPECT_EQ(kind(std::errc::permission_denied), FileErrorKind::access_denied);
    EXPECT_EQ(kind(std::errc::read_only_file_system), FileErrorKind::read_only);
    EXPECT_EQ(kind(std::errc::no_space_on_device), FileErrorKind::disk_full);
    EXPECT_EQ(kind(std::errc::filename_too_long), FileErrorKind::name_too_long);
    EXPECT_EQ(kind(std::errc::device_or_resource_busy), FileErrorKind::in_use);
    EXPECT_EQ(kind(std::errc::invalid_argument), FileErrorKind::other);
    // The same errno under the system category must give the same kind.
    EXPECT_EQ(file_error_kind(std::error_code(ENOSPC, std::system_category())), FileErrorKind::disk_full);
    // A default code means no error and has no kind of its own, so it ends up with the
    // unclassified ones.
    EXPECT_EQ(file_error_kind(std::error_code()), FileErrorKind::other);
}

}  // namespace
}  // namespace brenvik::platform
