#pragma once
// Driving the real program as a user would, on a private display: small helpers around the command-line
// tools that look at it (xwininfo, xdotool, import).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/private_display.h"

namespace brenvik::testutil {

struct WindowInfo {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int inner_x = 0;  // the top-left corner of the inside, on the screen
    int inner_y = 0;
    int outer_width = 0;  // with the window manager's frame
    int outer_height = 0;

    bool operator==(const WindowInfo&) const = default;
};

// The folder of the running test program, where the build puts the programs it starts.
inline std::filesystem::path build_folder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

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
    // A window that is gone has no size: xwininfo names none.
    if (text.find("Width:") == std::string::npos || text.find("Height:") == std::string::npos) return info;
    std::sscanf(text.c_str() + text.find("Width:"), "Width: %d", &info.width);
    std::sscanf(text.c_str() + text.find("Height:"), "Height: %d", &info.height);
    const unsigned long outermost = outermost_window(id);
    std::tie(info.x, info.y) = absolute_corner(outermost);
    std::tie(info.inner_x, info.inner_y) = absolute_corner(id);
    const std::string frame = shell_output("xwininfo -id " + std::to_string(outermost));
    info.outer_width = info.width;
    info.outer_height = info.height;
    if (frame.find("Width:") != std::string::npos && frame.find("Height:") != std::string::npos) {
        std::sscanf(frame.c_str() + frame.find("Width:"), "Width: %d", &info.outer_width);
        std::sscanf(frame.c_str() + frame.find("Height:"), "Height: %d", &info.outer_height);
    }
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
// The window once it has reached its place and size: mapped, a window may still be moved by the window
// manager and laid out again by the toolkit, later the busier the machine. Still means the same for half a
// second; after ten seconds it is taken as it is.
inline WindowInfo settled_window_info(unsigned long id) {
    WindowInfo last = window_info(id);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto still_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const WindowInfo now = window_info(id);
        if (now.width == 0) break;  // closed meanwhile: as it was last seen
        if (now != last) {
            last = now;
            still_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still_since >= std::chrono::milliseconds(500)) {
            break;
        }
    }
    return last;
}

inline std::optional<WindowInfo> wait_for_window(pid_t pid, const std::string& title,
                                                 std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<unsigned long> found = windows_titled(title);
        if (!found.empty()) return settled_window_info(found.front());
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
