/*
 * Checks how Windows command lines are quoted, how child processes are run and how peak memory is
 * measured. The quoting tests compare plain strings and start nothing. The runner tests go through
 * the run helper to start small Unix tools, then look at the exit code, the captured output and
 * the time-out flag.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace brenvik::platform;
using namespace std::chrono_literals;

namespace {

struct QuoteCase {
    std::string arg;
    std::string quoted;
};

class WindowsQuoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(WindowsQuoting, QuotesOneArgument) {
    EXPECT_EQ(quote_windows_argument(GetParam().arg), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsQuoting,
                         testing::Values(QuoteCase{"plain", "plain"}, QuoteCase{"", "\"\""},
                                         QuoteCase{"two words", "\"two words\""},
                                         QuoteCase{"tab\there", "\"tab\there\""},
                                         QuoteCase{"C:\\dir\\file", "C:\\dir\\file"},
                                         QuoteCase{"C:\\my dir\\", "\"C:\\my dir\\\\\""},
                                         QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                         QuoteCase{"a\\\"b", "\"a\\\\\\\"b\""},
                                         QuoteCase{"a\\\\b c", "\"a\\\\b c\""},
                                         QuoteCase{"end\\\\", "end\\\\"}, QuoteCase{"\"", "\"\\\"\""},
                                         QuoteCase{"Мой 'файл'", "\"Мой 'файл'\""}, QuoteCase{"%1", "%1"}));

TEST(WindowsCommandLine, QuotesProgramPlainlyAndEachArgument) {
    // The empty argument has to appear as a pair of quotes, or the program would receive one
    // argument fewer.
    EXPECT_EQ(windows_command_line("powershell", {"-Command", "a 'b'", ""}),
              "powershell -Command \"a 'b'\" \"\"");
    EXPECT_EQ(windows_command_line("C:\\Program Files\\x.exe", {"1"}), "\"C:\\Program Files\\x.exe\" 1");
}

ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit = 10s) {
    return system_process_runner().run(program, args, limit);
}

TEST(ProcessRunner, PassesEveryArgumentExactly) {
    // printf reuses its format for each further argument, so every one comes back bracketed on its
    // own line, the empty one as []. The format itself is args[0], which is why the loop below
    // starts at 1.
    std::vector<std::string> args = {"[%s]\n",        "two words",    "",       "quote \" and 'apostrophe'",
                                     "back\\slash\\", "Кириллица ёЁ", "$HOME *"};
    ProcessResult result = run("printf", args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    std::string expected;
    for (size_t i = 1; i < args.size(); ++i) expected += "[" + args[i] + "]\n";
    EXPECT_EQ(result.output, expected);
}

TEST(ProcessRunner, CapturesBothStreamsAndTheExitCode) {
    ProcessResult result = run("sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.output, "out\nerr\n");
    EXPECT_FALSE(result.timed_out);
}

TEST(ProcessRunner, CapturesOutputLargerThanAPipeBuffer) {
    // The output exceeds the 64 KiB a Linux pipe holds by default. A runner that waited for the
    // exit before reading would hang, with the child blocked in its write.
    ProcessResult result = run("sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, std::string(300000, 'x'));
}

TEST(ProcessRunner, EndsAChildThatOutlivesTheTimeLimitWithWhatItStarted) {
    auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the output stream. If only the shell were ended, reading to
    // the end of the output could last the full 30 seconds.
    ProcessResult result = run("sh", {"-c", "echo started; sleep 30 & sleep 30"}, 300ms);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.output, "started\n");
    EXPECT_LT(elapsed, 10s) << "the runner waited for the child instead of ending it";
}

TEST(ProcessRunner, ReportsAProgramThatCannotStart) {
    try {
        run("brenvik-no-such-program", {});
        FAIL() << "expected ProcessStartError";
    } catch (const ProcessStartError& e) {
        EXPECT_NE(std::string(e.what()).find("brenvik-no-such-program"), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(PeakMemory, CountsMemoryTheProcessHasTouched) {
    constexpr std::size_t size = std::size_t{64} << 20;
    // Filled with zeros, so every page of it has been resident at once; the compiler must keep it.
    std::vector<char> block(size);
    asm volatile("" : : "r"(block.data()) : "memory");
    // 64 << 20 is 67108864 bytes, so the peak must be at least 65536 KB.
    EXPECT_GE(peak_memory_kb(), static_cast<long>(size / 1024));
}
