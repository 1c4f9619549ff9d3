#pragma once
// A private X display for driving the real program as a user would, and small helpers around the
// command-line tools that look at it (xdotool). Each test program gets its own display, so windows of
// tests running at the same time cannot get in the way of clicks and key presses.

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
#include <sstream>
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

// Xvfb on a free display number; DISPLAY points at it for this process and its children.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        pid_ = spawn_process(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~PrivateDisplay() { stop_process(pid_); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    pid_t pid_ = 0;
};

struct WindowInfo {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline WindowInfo window_info(unsigned long id) {
    WindowInfo info;
    info.id = id;
    const std::string text = shell_output("xdotool getwindowgeometry " + std::to_string(id));
    std::sscanf(text.c_str() + text.find("Position:"), "Position: %d,%d", &info.x, &info.y);
    std::sscanf(text.c_str() + text.find("Geometry:"), "Geometry: %dx%d", &info.width, &info.height);
    return info;
}

// The shown top-level windows whose whole title is `title`. xwininfo reads titles in any script, which
// xdotool's search does not.
inline std::vector<unsigned long> windows_titled(const std::string& title) {
    std::istringstream tree(shell_output("xwininfo -root -children"));
    const std::string quoted = "\"" + title + "\":";
    std::vector<unsigned long> found;
    for (std::string line; std::getline(tree, line);) {
        const std::size_t start = line.find("0x");
        if (start == std::string::npos || line.find(quoted) == std::string::npos) continue;
        const unsigned long id = std::stoul(line.substr(start), nullptr, 16);
        if (shell_output("xwininfo -id " + std::to_string(id)).find("IsViewable") != std::string::npos) {
            found.push_back(id);
        }
    }
    return found;
}

// Waits until such a window is shown; nothing when the process ends first or the time runs out.
inline std::optional<WindowInfo> wait_for_window(pid_t pid, const std::string& title,
                                                 std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<unsigned long> found = windows_titled(title);
        if (!found.empty()) {
            // Give the window a moment to reach its final place after it was mapped.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return window_info(found.front());
        }
        if (has_ended(pid)) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

inline std::pair<int, int> screen_size() {
    int width = 0;
    int height = 0;
    std::sscanf(shell_output("xdotool getdisplaygeometry").c_str(), "%d %d", &width, &height);
    return {width, height};
}

inline void click_at(int x, int y) {
    shell_output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

inline void type_into(unsigned long window, const std::string& text) {
    const std::string id = std::to_string(window);
    shell_output("xdotool windowfocus --sync " + id + " && xdotool type --delay 20 '" + text + "'");
}

inline void press_key(unsigned long window, const std::string& key) {
    shell_output("xdotool windowfocus --sync " + std::to_string(window) + " && xdotool key " + key);
}

}  // namespace brenvik::testutil
