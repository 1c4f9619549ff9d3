#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik::platform {

struct ProcessResult {
    int exit_code = -1;
    std::string output;  // standard output and error output, interleaved as they came
    bool timed_out = false;
};

// A child process that could not be started; what() is the system's description.
class ProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts `program` (found on the search path when it has no folder) with exactly `args`, without a
// console window, and waits for it at most `time_limit`. When the time is up the process (with
// whatever it started) is ended and `timed_out` is set. Throws ProcessStartError when it cannot start.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds time_limit) = 0;
};

ProcessRunner& system_process_runner();

// The most physical memory this process has held so far, in KiB.
long peak_memory_kb();

// One argument as the Microsoft C runtime and CommandLineToArgvW read it back: unchanged when it
// needs no quotes, otherwise in double quotes with backslashes doubled where they precede a quote.
std::string quote_windows_argument(std::string_view arg);

// The whole command line: the program (in plain quotes when it holds a blank) and the quoted arguments.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace brenvik::platform
