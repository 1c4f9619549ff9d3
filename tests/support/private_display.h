#pragma once
// Test programs that start other processes, and a private X display for the windows of a test program
// and the processes it starts, so that window tests can run side by side.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brenvik::testutil {

inline pid_t spawn_process(const std::vector<std::string>& argv, int stdout_fd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
    return pid;
}

// The exit status, or nothing when the process is still running after `limit`.
inline std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Whether the process has ended, leaving its status to be collected by wait_for_exit.
inline bool has_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

inline void stop_process(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Asks the process to end, so that it can tidy up after itself (an X server removes its lock and socket
// files), and stops it when it has not ended after a few seconds.
inline void end_process(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_for_exit(pid, std::chrono::seconds(5))) stop_process(pid);
}

// Standard output of a shell command.
inline std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

// Whether a window manager has taken over the display: it names itself on the root window.
inline bool window_manager_running() {
    return shell_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
           std::string::npos;
}

// Xvfb on a free display number; DISPLAY points at it for this process and its children. When
// BRENVIK_TEST_WINDOW_MANAGER names a window manager (openbox), it runs on the display too, as on a
// seller's desktop. The screen is `size` pixels (WIDTHxHEIGHT) large.
//
// The server never resets. By default an X server resets whenever its last client leaves, and in doing
// so drops every connection it has accepted but not yet set up: a program starting while a short-lived
// client (xwininfo, xprop, import) leaves the display then finds its connection closed at once and
// cannot open the display ("the desktop's windowing system could not be started").
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& size = "800x600") {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        pid_ = spawn_process({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                              "-nolisten", "tcp", "-noreset"});
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        const char* manager = std::getenv("BRENVIK_TEST_WINDOW_MANAGER");
        if (!manager || !*manager) return;
        try {
            start_window_manager(manager);
        } catch (...) {
            // Left running, the server would hold the test's output open and keep ctest waiting.
            stop_process(manager_pid_);
            stop_process(pid_);
            throw;
        }
    }
    ~PrivateDisplay() {
        stop_process(manager_pid_);
        end_process(pid_);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    // Started once: a manager that ends before it takes over the display fails the test, with what it
    // printed in the test's output.
    void start_window_manager(const std::string& manager) {
        manager_pid_ = spawn_process({manager});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window_manager_running()) {
            if (has_ended(manager_pid_))
                throw std::runtime_error(manager + " ended before it took over the display");
            if (std::chrono::steady_clock::now() >= end)
                throw std::runtime_error(manager + " did not take over the display");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    pid_t pid_ = 0;
    pid_t manager_pid_ = 0;
};

}  // namespace brenvik::testutil
