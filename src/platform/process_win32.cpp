/*
 * Runs a child whose two output streams share one pipe, in a loop that alternates between draining
 * the pipe and a short wait on the process. The child is created suspended, put into a job and
 * only then resumed, so what it starts belongs to the job too. The run finishes when the process
 * exits, not when output ends, and a last drain picks up the remainder.
 */
#include "platform/process.h"

#include "platform/win32_text.h"

#include <psapi.h>

namespace brenvik::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one handle. Both null and INVALID_HANDLE_VALUE count as empty, since CreateFileW reports
// failure with the latter.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset(HANDLE h = nullptr) {
        if (h_ && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
        h_ = h;
    }
    HANDLE get() const { return h_; }
    // For calls that fill in a handle. The old one is not closed, so the object must be empty.
    HANDLE* out() { return &h_; }

private:
    HANDLE h_ = nullptr;
};

// Uses the last error, so it must directly follow the failed call.
[[noreturn]] void fail_start(const std::string& program) {
    throw ProcessStartError(program + ": " + system_message(::GetLastError()));
}

// Reads what the pipe holds without blocking; false once every writer has closed it.
bool read_available(HANDLE pipe, std::string& output) {
    for (;;) {
        DWORD available = 0;
        // Peeking returns at once on an empty pipe, where ReadFile would wait for data.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char buffer[4096];
        DWORD got = 0;
        // Asks for no more than is there: 10000 waiting bytes arrive as 4096, 4096 and 1808.
        DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
        if (!::ReadFile(pipe, buffer, wanted, &got, nullptr) || got == 0) return false;
        output.append(buffer, got);
    }
}

// A job that takes the child and everything it starts, so a time-out ends them all.
HANDLE make_job() {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last job handle ends whatever is still inside, so processes left behind by the
    // child end when the run returns, even after a normal exit.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

class WindowsRunner final : public ProcessRunner {
public:
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds time_limit) override {
        // Makes both pipe ends inheritable; the read end loses the flag again below, as the child
        // needs only the write end.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Handle read_end, write_end;
        if (!::CreatePipe(read_end.out(), write_end.out(), &inherit, 0)) fail_start(program);
        ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
        Handle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        OPEN_EXISTING, 0, nullptr));

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = null_input.get();
        startup.hStdOutput = write_end.get();
        startup.hStdError = write_end.get();
        // CreateProcessW may modify the command line in place, so it gets a writable string.
        std::wstring command = widen(windows_command_line(program, args));
        PROCESS_INFORMATION info{};
        auto deadline = Clock::now() + time_limit;
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                              nullptr, &startup, &info))
            fail_start(program);
        Handle process(info.hProcess), thread(info.hThread);
        Handle job(make_job());
        // Without a job the run goes on, but a time-out then ends only the child itself.
        bool in_job = job.get() && ::AssignProcessToJobObject(job.get(), process.get());
        ::ResumeThread(thread.get());
        // While this copy stays open, the pipe cannot report that its writers are gone.
        write_end.reset();

        ProcessResult result;
        bool pipe_open = true;
        for (;;) {
            // Draining on each round also keeps a child with much output from stalling on a full
            // pipe.
            if (pipe_open) pipe_open = read_available(read_end.get(), result.output);
            // Exit is tested before the deadline, so a child that has just ended counts as
            // finished.
            if (::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) break;
            if (Clock::now() >= deadline) {
                // Termination is asynchronous, hence the wait of at most 5000 ms below. Output
                // read so far is kept and exit_code stays -1.
                if (in_job) ::TerminateJobObject(job.get(), 1);
                ::TerminateProcess(process.get(), 1);
                ::WaitForSingleObject(process.get(), 5000);
                result.timed_out = true;
                return result;
            }
        }
        if (pipe_open) read_available(read_end.get(), result.output);
        DWORD code = 0;
        ::GetExitCodeProcess(process.get(), &code);
        result.exit_code = static_cast<int>(code);
        return result;
    }
};

}  // namespace

ProcessRunner& system_process_runner() {
    static WindowsRunner runner;
    return runner;
}

// The peak working set: the most of the process's memory that was resident at once.
long peak_memory_kb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    // The counter is in bytes: 52428800 gives 51200.
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace brenvik::platform
