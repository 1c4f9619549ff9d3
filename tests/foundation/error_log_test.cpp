/*
 * Checks how a failure is turned into log text and how the log file grows and is cut. Entries are
 * formatted in memory with a fixed time and compared line by line; traces are made from exceptions
 * thrown in known functions, whose names are then looked for. A caught exception_ptr carries the
 * failure from the throw to the formatting, which are separate steps. The LogFolder tests write
 * real files under a temporary program folder. The trace tests need a build whose binaries hold
 * function names and source paths.
 */
#include "foundation/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/trace.h"
#include "platform/app_path.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

// Built on local_days, so no time zone shifts it. Single-digit parts show the padding, and the 250
// ms must be dropped: the entry reads 2026-03-05 07:08:09.
LogTime fixed_time() {
    using namespace std::chrono;
    return local_days{2026y / 3 / 5} + 7h + 8min + 9s + 250ms;
}

// Splits at each CR LF and reports text left over after the last one. "a\r\nb\r\n" gives {"a",
// "b"} and start ends at 6, the size of the text.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

// Checks both directions, an LF without a CR before it and a CR without an LF after it. The tests
// on i come first so that no index leaves the text.
bool only_crlf_line_ends(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    }
    return true;
}

// Not inlined, so that the throw has a frame of its own with this name in the trace.
[[gnu::noinline]] void fail_deep_inside(const std::string& message) {
    throw std::runtime_error(message);
}

[[gnu::noinline]] void start_failing_work(const std::string& message) {
    fail_deep_inside(message);
    asm volatile("");  // keeps the call from becoming a tail jump, so this frame stays on the stack
}

// The exception_ptr keeps the exception alive after the handler ends. If work does not throw, the
// result is null, which the formatter treats as an entry without a failure.
std::exception_ptr caught(void (*work)(const std::string&), const std::string& message) {
    try {
        work(message);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Points the program folder at a fresh temporary folder for each test. The empty path in TearDown
// lifts the override again before dir is destroyed.
class LogFolder : public ::testing::Test {
protected:
    void SetUp() override { platform::set_app_dir_for_testing(dir.path()); }
    void TearDown() override { platform::set_app_dir_for_testing({}); }
    fs::path log() const { return dir / "logs" / "error.log"; }
    TempDir dir;
};

// The empty line in front is one of the five. Without extra text and failure their headings are
// left out altogether.
TEST(ErrorEntry, WithoutExtraAndFailureHasFiveLines) {
    EXPECT_EQ(format_error_entry("Не удалось", nullptr, "", fixed_time()),
              "\r\n===== ERROR 2026-03-05 07:08:09 =====\r\nApp: Brenvik 2.00\r\nTitle: Не удалось\r\n"
              "===== END ERROR =====\r\n");
}

TEST(ErrorEntry, FailedMergeRunHasExtraExceptionAndTraceInOrder) {
    const auto exc = caught(start_failing_work, "Архив повреждён");
    const std::string entry =
        format_error_entry("Ошибка при создании PDF.", exc, "ZIP: C:\\in\\a.zip\nNUP: 4", fixed_time());
    EXPECT_TRUE(only_crlf_line_ends(entry));
    const auto lines = crlf_lines(entry);
    // Ten head lines plus the three at the end make 13, the least that the index arithmetic below
    // needs. The number of frames in between depends on the build, so the entry is checked from
    // both ends.
    ASSERT_GE(lines.size(), 13u);
    const std::vector<std::string> head = {"",
                                           "===== ERROR 2026-03-05 07:08:09 =====",
                                           "App: Brenvik 2.00",
                                           "Title: Ошибка при создании PDF.",
                                           "Extra:",
                                           "ZIP: C:\\in\\a.zip",
                                           "NUP: 4",
                                           "Exception:",
                                           "Архив повреждён",
                                           "Traceback:"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    EXPECT_EQ(lines[lines.size() - 3], "std::runtime_error: Архив повреждён");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "===== END ERROR =====");
}

// The heading stays even with nothing to put under it, so the lines after it keep their places.
// The last line of the trace is then the type alone, without a colon.
TEST(ErrorEntry, EmptyMessageLeavesAnEmptyLine) {
    const auto lines = crlf_lines(format_error_entry("T", caught(fail_deep_inside, ""), "", fixed_time()));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4], "Exception:");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Traceback:");
    EXPECT_EQ(lines[lines.size() - 3], "std::runtime_error");
}

// The LF that ends the extra text is kept, so an empty line stands between "z" and the closing
// line.
TEST(ErrorEntry, LineEndsInsideTextsBecomeCrLf) {
    const std::string entry = format_error_entry("a\nb", nullptr, "x\r\ny\rz\n", fixed_time());
    EXPECT_TRUE(only_crlf_line_ends(entry));
    EXPECT_NE(entry.find("Title: a\r\nb\r\nExtra:\r\nx\r\ny\r\nz\r\n\r\n===== END"), std::string::npos)
        << entry;
}

// CR LF counts as one line end, read from the left: "\r\r\n" is a lone CR and a pair, "\n\r" is an
// LF and a lone CR, and both become two line ends.
TEST(ToCrLf, ConvertsEveryKindOfLineEnd) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},           {"abc", "abc"},       {"a\nb", "a\r\nb"},         {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"a\r\r\nb", "a\r\n\r\nb"}, {"a\n\r", "a\r\n\r\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_crlf(in), out) << in;
}

TEST(FailureTrace, RunsFromTheOuterCallToTheThrowSite) {
    const std::string trace = failure_trace(caught(start_failing_work, "boom"));
    const auto outer = trace.find("start_failing_work");
    const auto inner = trace.find("fail_deep_inside");
    ASSERT_NE(outer, std::string::npos) << trace;
    ASSERT_NE(inner, std::string::npos) << trace;
    EXPECT_LT(outer, inner) << trace;
    EXPECT_NE(trace.find("tests/foundation/error_log_test.cpp:"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("\nstd::runtime_error: boom\n")) << trace;
    EXPECT_EQ(trace.find("Throw site not recorded"), std::string::npos) << trace;
}

// A job fails on a thread of its own and its failure is logged on the thread that shows it: the trace
// still runs to where it was thrown.
TEST(FailureTrace, AFailureThrownOnAnotherThreadKeepsItsThrowSite) {
    std::exception_ptr exc;
    std::thread job([&exc] { exc = caught(start_failing_work, "boom"); });
    // The join has to come before exc is read, as the other thread writes it.
    job.join();
    const std::string trace = failure_trace(exc);
    EXPECT_NE(trace.find("fail_deep_inside"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Throw site not recorded"), std::string::npos) << trace;
}

// The throw happens inside the standard library, so the trace has to reach back to the caller: the
// test's own name is in that frame. The expected wording is the library's own.
TEST(FailureTrace, KeepsTheLibrarysMessage) {
    std::exception_ptr exc;
    try {
        (void)fs::file_size("/no/such/folder/file.pdf");
    } catch (...) {
        exc = std::current_exception();
    }
    const std::string trace = failure_trace(exc);
    EXPECT_NE(
        trace.find("filesystem_error: filesystem error: cannot get file size: No such file or directory "
                   "[/no/such/folder/file.pdf]\n"),
        std::string::npos)
        << trace;
    EXPECT_NE(trace.find("KeepsTheLibrarysMessage"), std::string::npos) << trace;
}

// An int has no message, so the type name stands in for the whole last line.
TEST(FailureTrace, NamesFailuresThatAreNoStandardException) {
    std::exception_ptr exc;
    try {
        throw 42;
    } catch (...) {
        exc = std::current_exception();
    }
    EXPECT_EQ(failure_kind(exc), "int");
    EXPECT_EQ(failure_message(exc), "");
    EXPECT_TRUE(failure_trace(exc).ends_with("\nint\n"));
}

// make_exception_ptr builds the exception without a throw in this code, so the trace opens by
// saying so and lists the calls of whoever asks for it, here this test.
TEST(FailureTrace, WithoutARecordedThrowShowsTheHandlersCalls) {
    const auto exc = std::make_exception_ptr(std::logic_error("never thrown"));
    const std::string trace = failure_trace(exc);
    EXPECT_TRUE(trace.starts_with("Throw site not recorded")) << trace;
    EXPECT_NE(trace.find("WithoutARecordedThrowShowsTheHandlersCalls"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("std::logic_error: never thrown\n")) << trace;
}

TEST_F(LogFolder, FirstEntryCreatesTheLogAndLaterOnesAppend) {
    EXPECT_EQ(write_error_log("first"), log());
    const std::string one = read_file(log());
    EXPECT_TRUE(one.starts_with("\r\n===== ERROR ")) << one;
    EXPECT_EQ(write_error_log("second", caught(fail_deep_inside, "x"), "extra"), log());
    const std::string two = read_file(log());
    // The old content must still be there byte for byte at the front, which shows that the second
    // entry was appended.
    ASSERT_TRUE(two.starts_with(one));
    EXPECT_TRUE(two.substr(one.size()).starts_with("\r\n===== ERROR ")) << "one empty line between entries";
    EXPECT_NE(two.find("Title: second\r\nExtra:\r\nextra\r\nException:\r\nx\r\nTraceback:\r\n"),
              std::string::npos);
    EXPECT_TRUE(only_crlf_line_ends(two));
}

// A plain file named "logs" blocks the folder. logs_dir() throws, but write_error_log() swallows
// the failure and still returns the path; the blocking file is left as it was.
TEST_F(LogFolder, LogThatCannotBeCreatedStillGivesItsPath) {
    write_file(dir / "logs", "a file where the folder should be");
    EXPECT_THROW(logs_dir(), fs::filesystem_error);
    EXPECT_EQ(write_error_log("lost", caught(fail_deep_inside, "x"), "extra"), log());
    EXPECT_EQ(read_file(dir / "logs"), "a file where the folder should be");
}

TEST_F(LogFolder, AppendThatReachesTheCapExactlyIsKept) {
    // The entry's size does not depend on the time, because the date and time have a fixed width,
    // so a fixed time gives the size of the real entry too.
    const std::size_t entry = format_error_entry("new", nullptr, "", fixed_time()).size();
    for (std::size_t extra_bytes : {0u, 1u}) {
        // The tail of an older entry, so that a cut lands inside it.
        const std::string old = std::string(LOG_MAX_BYTES - entry + extra_bytes - 2, 'x') + "\r\n";
        // The old content is LOG_MAX_BYTES - entry + extra_bytes long, its CR LF included.
        // Appending the entry lands exactly on the cap for 0 and one byte over it for 1.
        write_file(log(), old);
        write_error_log("new");
        const std::string after = read_file(log());
        if (extra_bytes == 0) {
            EXPECT_EQ(after.size(), LOG_MAX_BYTES);
            EXPECT_TRUE(after.starts_with(old));
        } else {
            // One byte too many cuts the old text. The remaining tail starts at the first entry
            // heading, so the CR LF that opens an entry is lost too: two bytes less.
            EXPECT_EQ(after.size(), entry - 2);
            EXPECT_TRUE(after.starts_with("===== ERROR ")) << after.substr(0, 40);
            EXPECT_TRUE(after.ends_with("Title: new\r\n===== END ERROR =====\r\n"));
        }
    }
}

// With a limit of 100, the cut moves forward to a heading only if one begins after the start of
// the tail. In the third case the tail is "bb\n===== ERROR " and 85 letters; "bb\n" is dropped and
// 97 bytes stay. A heading at the very start of the tail, and content of exactly 100 bytes, are
// kept whole.
TEST_F(LogFolder, TrimKeepsTheTailWhenItHoldsNoWholeEntry) {
    struct Case {
        std::string content;
        std::string kept;
    };
    const std::string tail_without_marker = std::string(100, 'y');
    const std::string marker_at_start = "\n===== ERROR " + std::string(87, 'z');
    const std::vector<Case> cases = {
        {std::string(50, 'a') + tail_without_marker, tail_without_marker},
        {std::string(50, 'a') + marker_at_start, marker_at_start},
        {std::string(20, 'a') + "bb\n===== ERROR " + std::string(85, 'q'),
         "===== ERROR " + std::string(85, 'q')},
        {std::string(100, 'w'), std::string(100, 'w')},
    };
    for (const Case& c : cases) {
        write_file(log(), c.content);
        trim_log_file(log(), 100);
        EXPECT_EQ(read_file(log()), c.kept);
    }
}

// Neither a missing file nor a folder in the file's place may throw, since trimming is a side task
// of logging.
TEST_F(LogFolder, TrimOfSomethingUnreadableDoesNothing) {
    EXPECT_NO_THROW(trim_log_file(dir / "missing.log", 10));
    fs::create_directories(dir / "folder.log");
    EXPECT_NO_THROW(trim_log_file(dir / "folder.log", 0));
    EXPECT_TRUE(fs::is_directory(dir / "folder.log"));
}

}  // namespace
}  // namespace brenvik
