// Every window of the program, read back from the screen as text: at 100 % and at 150 % display
// scaling (GTK's font scale, as a desktop set to 150 % gives it), in both languages, each text the window
// has to show must be there whole, and the window wholly on the screen. The largest windows also on small
// screens at 150 %. What the toolkit reports about sizes is not asked: only the pixels on the screen
// count, read by OCR (tests/support/ocr_check.py), and where the display has the window.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "program/desktop_session.h"
#include "support/temp_dir.h"
#include "ui/window_gallery.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Room for the largest window at 150 %, as on a full HD screen set to that scale.
constexpr int WIDE_SCREEN[] = {1920, 1080};
// Screens of old or small laptops, where the largest windows have to give way.
constexpr int SMALL_SCREENS[][2] = {{1024, 768}, {800, 600}};
// The windows that are largest at 150 %.
constexpr std::string_view LARGEST_WINDOWS[] = {"result_new", "preview"};

struct Row {
    std::string window;
    std::string lang;
    int percent;
    int screen_width = WIDE_SCREEN[0];
    int screen_height = WIDE_SCREEN[1];

    std::string screen() const { return std::to_string(screen_width) + "x" + std::to_string(screen_height); }
    // Screens on which the largest windows give way and scroll a part: at 150 % on 1024x768 too, where
    // buttons of the system's height leave the result window's details less room.
    bool smallest_screen() const { return screen_width <= 1024; }
};

// For the test's name in failure messages.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.window << " " << row.lang << " " << row.percent << " % on " << row.screen();
}

std::vector<Row> table() {
    std::vector<Row> rows;
    for (const std::string_view window : testutil::GALLERY_WINDOWS) {
        for (const std::string_view lang : LANGUAGES) {
            for (const int percent : {100, 150})
                rows.push_back({std::string(window), std::string(lang), percent});
        }
    }
    for (const std::string_view window : LARGEST_WINDOWS) {
        for (const std::string_view lang : LANGUAGES) {
            for (const auto& screen : SMALL_SCREENS)
                rows.push_back({std::string(window), std::string(lang), 150, screen[0], screen[1]});
        }
    }
    return rows;
}

// What the window must show whole. On the smallest screen the result window's details scroll: their
// first lines show, the rest are a scroll away.
std::vector<std::string> texts_shown_whole(const Row& row) {
    std::vector<std::string> texts = testutil::gallery_texts(row.window, row.lang);
    if (row.smallest_screen()) std::erase(texts, testutil::gallery_scrolling_text(row.window, row.lang));
    return texts;
}

// The gallery, stopped when the test ends however it ends. Stopped by a signal, it cannot remove the
// folders it made, so it makes them in one of the test's (its temporary folder), removed after it.
class Gallery {
public:
    // The gallery beside this test program, built with it.
    static fs::path gallery_program() { return testutil::build_folder() / "window_gallery"; }

    Gallery(const Row& row) {
        setenv("GDK_DPI_SCALE", row.percent == 150 ? "1.5" : "1", 1);
        pid_ = testutil::spawn_process(
            {"env", "TMPDIR=" + folders_.path().string(), gallery_program().string(), row.window, row.lang});
    }
    ~Gallery() { testutil::stop_process(pid_); }
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;
    pid_t pid() const { return pid_; }

private:
    testutil::TempDir folders_;  // declared first: removed once the gallery has ended
    pid_t pid_ = 0;
};

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A screenshot of the window once it has been drawn: two looks a moment apart show the same pixels, and
// more than a background of one colour. Plain pixel files are compared, which carry no time stamp; the
// last one is kept as `png`.
bool screenshot_when_still(unsigned long window, const fs::path& png) {
    const fs::path raw = png.parent_path() / "look.ppm";
    const std::string grab = "import -window " + std::to_string(window) + " ppm:'" + raw.string() + "'";
    const std::string colours = "identify -format %k '" + raw.string() + "'";
    std::string previous;
    for (int look = 0; look < 40; ++look) {
        std::this_thread::sleep_for(250ms);
        testutil::shell_output(grab);
        const std::string now = file_bytes(raw);
        if (!now.empty() && now == previous && std::atoi(testutil::shell_output(colours).c_str()) > 1) {
            testutil::shell_output("convert '" + raw.string() + "' '" + png.string() + "'");
            fs::remove(raw);
            return fs::exists(png);
        }
        previous = now;
    }
    return false;
}

// The OCR check's status and what it printed.
std::pair<int, std::string> check_texts(const std::string& lang, const fs::path& png,
                                        const std::vector<std::string>& texts) {
    const fs::path expected = png.parent_path() / "expected.txt";
    {
        std::ofstream out(expected, std::ios::binary);
        for (const std::string& text : texts) out << text << '\0';
    }
    const fs::path status_file = png.parent_path() / "status";
    const std::string output = testutil::shell_output(
        "python3 '" BRENVIK_SOURCE_DIR "/tests/support/ocr_check.py' " + lang + " '" + png.string() + "' '" +
        expected.string() + "' 2>&1; echo $? > '" + status_file.string() + "'");
    return {std::atoi(file_bytes(status_file).c_str()), output};
}

// The build under the sanitizers shows every window and checks where it stands, but reads no text
// (BRENVIK_READ_WINDOW_TEXT=0): what OCR reads, the plain build has read from the same pixels.
bool read_window_text() {
    const char* read = std::getenv("BRENVIK_READ_WINDOW_TEXT");
    return !read || std::string(read) != "0";
}

class WindowText : public ::testing::TestWithParam<Row> {};

TEST_P(WindowText, ShowsEveryTextWhole) {
    const Row& row = GetParam();
    testutil::PrivateDisplay display(row.screen());
    Gallery gallery(row);
    const std::optional<testutil::WindowInfo> window =
        testutil::wait_for_window(gallery.pid(), testutil::gallery_title(row.window, row.lang));
    ASSERT_TRUE(window) << "the gallery showed no window " << row.window;

    // Kept when the check fails, for a look at what was read.
    char name[] = "/tmp/brenvik-ocr-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path folder = name;
    const fs::path png = folder / (row.window + "_" + row.lang + "_" + std::to_string(row.percent) + ".png");
    ASSERT_TRUE(screenshot_when_still(window->id, png))
        << "the window was never still long enough: " << folder;

    // Where the window stands once it is still, its frame included.
    const testutil::WindowInfo placed = testutil::window_info(window->id);
    EXPECT_GE(placed.x, 0);
    EXPECT_GE(placed.y, 0);
    EXPECT_LE(placed.inner_x + placed.width, row.screen_width)
        << "the window reaches past the screen's right edge";
    EXPECT_LE(placed.inner_y + placed.height, row.screen_height)
        << "the window reaches past the screen's bottom";

    if (read_window_text()) {
        const auto [status, output] = check_texts(row.lang, png, texts_shown_whole(row));
        EXPECT_EQ(status, 0) << output << "\nThe screenshot and the expected texts are kept in " << folder;
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Gallery, WindowText, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             const Row& row = info.param;
                             const std::string name =
                                 row.window + "_" + row.lang + "_" + std::to_string(row.percent);
                             return row.screen_width == WIDE_SCREEN[0] ? name : name + "_" + row.screen();
                         });

}  // namespace
}  // namespace brenvik
