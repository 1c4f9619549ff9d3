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
#include <tuple>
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

// Whether a window manager has taken over the display: it names itself on the root window.
inline bool window_manager_running() {
    return shell_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
           std::string::npos;
}

// Xvfb on a free display number; DISPLAY points at it for this process and its children. When
// BRENVIK_TEST_WINDOW_MANAGER names a window manager (openbox), it runs on the display too, as on a
// seller's desktop. The screen is `size` pixels (WIDTHxHEIGHT) large.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& size = "800x600") {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        pid_ = spawn_process(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24", "-nolisten", "tcp"});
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
            stop_process(pid_);
            throw;
        }
    }
    ~PrivateDisplay() {
        stop_process(manager_pid_);
        stop_process(pid_);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    // A manager that gave up at once (under load it has failed to open the fresh display) is started
    // again until the time is up.
    void start_window_manager(const std::string& manager) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window_manager_running() && std::chrono::steady_clock::now() < end) {
            if (manager_pid_ == 0 || has_ended(manager_pid_)) {
                stop_process(manager_pid_);
                manager_pid_ = spawn_process({manager});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!window_manager_running()) throw std::runtime_error(manager + " did not take over the display");
    }

    pid_t pid_ = 0;
    pid_t manager_pid_ = 0;
};

struct WindowInfo {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int inner_x = 0;  // the top-left corner of the inside, on the screen
    int inner_y = 0;
};

// The window that holds `id` directly below the root: the window manager's frame around it, or the
// window itself on a display without one.
inline unsigned long outermost_window(unsigned long id) {
    for (int depth = 0; depth < 10; ++depth) {
        const std::string tree = shell_output("xwininfo -children -id " + std::to_string(id));
        const std::size_t root = tree.find("Root window id: ");
        const std::size_t parent = tree.find("Parent window id: ");
        if (root == std::string::npos || parent == std::string::npos) break;
        const unsigned long root_id = std::stoul(tree.substr(root + 16), nullptr, 16);
        const unsigned long parent_id = std::stoul(tree.substr(parent + 18), nullptr, 16);
        if (parent_id == root_id || parent_id == 0) break;
        id = parent_id;
    }
    return id;
}

inline std::pair<int, int> absolute_corner(unsigned long id) {
    const std::string text = shell_output("xwininfo -id " + std::to_string(id));
    int x = 0;
    int y = 0;
    const std::size_t at_x = text.find("Absolute upper-left X:");
    const std::size_t at_y = text.find("Absolute upper-left Y:");
    if (at_x != std::string::npos) std::sscanf(text.c_str() + at_x, "Absolute upper-left X: %d", &x);
    if (at_y != std::string::npos) std::sscanf(text.c_str() + at_y, "Absolute upper-left Y: %d", &y);
    return {x, y};
}

// The window's inner size, and its place as the placement rules mean it: the top-left corner of the
// whole window on the screen, the window manager's frame included.
inline WindowInfo window_info(unsigned long id) {
    WindowInfo info;
    info.id = id;
    const std::string text = shell_output("xwininfo -id " + std::to_string(id));
    std::sscanf(text.c_str() + text.find("Width:"), "Width: %d", &info.width);
    std::sscanf(text.c_str() + text.find("Height:"), "Height: %d", &info.height);
    std::tie(info.x, info.y) = absolute_corner(outermost_window(id));
    std::tie(info.inner_x, info.inner_y) = absolute_corner(id);
    return info;
}

// Shown, and a window of its own rather than a popup: a toolkit's menus and completion lists bypass the
// window manager (override-redirect) and may carry the program's name as their title.
inline bool is_shown_window(unsigned long id) {
    const std::string text = shell_output("xwininfo -id " + std::to_string(id));
    return text.find("IsViewable") != std::string::npos &&
           text.find("Override Redirect State: yes") == std::string::npos;
}

// The shown top-level windows whose whole title is `title`. xwininfo reads titles in any script, which
// xdotool's search does not.
inline std::vector<unsigned long> windows_titled(const std::string& title) {
    // Below the root, or inside a window manager's frame.
    std::istringstream tree(shell_output("xwininfo -root -tree"));
    const std::string quoted = "\"" + title + "\":";
    std::vector<unsigned long> found;
    for (std::string line; std::getline(tree, line);) {
        const std::size_t start = line.find("0x");
        if (start == std::string::npos || line.find(quoted) == std::string::npos) continue;
        const unsigned long id = std::stoul(line.substr(start), nullptr, 16);
        if (is_shown_window(id)) found.push_back(id);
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

// The grey levels (0 black to 255 white) of a rectangle of the screen as it is shown, row after row;
// empty when the screen could not be read.
inline std::vector<unsigned char> screen_grey(int x, int y, int width, int height) {
    char name[] = "/tmp/brenvik-screen-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                             "+" + std::to_string(y);
    shell_output("import -window root -crop " + crop + " +repage -colorspace gray -depth 8 gray:" + name);
    std::vector<unsigned char> pixels;
    if (FILE* file = std::fopen(name, "rb")) {
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            pixels.push_back(static_cast<unsigned char>(c));
        std::fclose(file);
    }
    std::remove(name);
    if (pixels.size() != static_cast<std::size_t>(width) * height) return {};
    return pixels;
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
