/*
 * Runs a child with fork and exec in its own process group and collects both its output streams
 * through one pipe. A second pipe tells whether exec worked: end of file means success, an int is
 * the errno. The runner reads that first, then drains the output to its end, then polls for the
 * exit status. One deadline bounds the last two steps, and when it passes the group is killed.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/process.h"

namespace brenvik::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    // Close-on-exec keeps these descriptors out of the new program and lets a successful exec
    // close the error pipe. Copies made by dup2 lack the flag, so the standard streams survive.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProcessStartError(std::strerror(errno));
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(char* const argv[], int output_fd, int error_fd) {
    ::setpgid(0, 0);
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    ::dup2(output_fd, 1);
    ::dup2(output_fd, 2);
    ::execvp(argv[0], argv);
    // Reached only when execvp failed; saved first because write may change errno.
    int code = errno;
    ssize_t ignored = ::write(error_fd, &code, sizeof code);
    (void)ignored;
    ::_exit(127);
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative timeout as endless, so a passed deadline becomes 0.
    return left < 0 ? 0 : static_cast<int>(left);
}

// Reads until end of output or the deadline; false when the deadline came first.
bool read_output(int fd, Clock::time_point deadline, std::string& output) {
    char buffer[4096];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of output needs every copy of the write end closed, including those inherited by
        // processes the child started.
        if (n <= 0) return true;
        output.append(buffer, static_cast<size_t>(n));
    }
}

// Waits for the child until the deadline; nothing when it is still running then.
std::optional<int> wait_child(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A death by signal becomes 128 plus the signal number, as in shells: SIGKILL (9) gives
        // 137.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        // Tested after waitpid, so a child that has already ended is reported even past the
        // deadline.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class PosixRunner final : public ProcessRunner {
public:
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds time_limit) override {
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of `words`, which must therefore be complete by now
        // and stay unchanged until exec.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        Fd output_read, output_write, error_read, error_write;
        make_pipe(output_read, output_write);
        make_pipe(error_read, error_write);
        auto deadline = Clock::now() + time_limit;
        pid_t pid = ::fork();
        if (pid < 0) throw ProcessStartError(std::strerror(errno));
        if (pid == 0) exec_child(argv.data(), output_write.get(), error_write.get());
        ::setpgid(pid, pid);  // also here, so the group exists before any kill
        // If the parent kept its write ends, neither pipe would reach end of file.
        output_write.reset();
        error_write.reset();

        int code = 0;
        ssize_t got;
        do got = ::read(error_read.get(), &code, sizeof code);
        while (got < 0 && errno == EINTR);
        // The child is about to exit after a failed exec; waiting for it leaves no zombie.
        if (got == static_cast<ssize_t>(sizeof code)) {
            ::waitpid(pid, nullptr, 0);
            throw ProcessStartError(program + ": " + std::strerror(code));
        }

        ProcessResult result;
        bool finished = read_output(output_read.get(), deadline, result.output);
        // A child can close its output and keep running, so its exit is awaited separately.
        std::optional<int> status = finished ? wait_child(pid, deadline) : std::nullopt;
        // The negative pid addresses the whole group. The result keeps the output read so far, and
        // exit_code stays -1.
        if (!status) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            result.timed_out = true;
            return result;
        }
        result.exit_code = *status;
        return result;
    }
};

}  // namespace

ProcessRunner& system_process_runner() {
    static PosixRunner runner;
    return runner;
}

// Linux counts the peak resident size in KiB.
long peak_memory_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace brenvik::platform
