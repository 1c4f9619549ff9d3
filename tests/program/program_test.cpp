// The built program as a user meets it: started with an archive or without arguments, its windows
// found and closed on a display of its own, its files checked afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "platform/file_lock.h"
#include "program/desktop_session.h"
#include "program/x_display.h"
#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testutil::build_folder;
using testutil::WindowInfo;

fs::path example_archive() {
    return fs::path(BRENVIK_SOURCE_DIR) / "examples" / "orders.zip";
}

// A program folder of its own (the history and the logs live beside the executable), a home folder
// with the saved language and a folder for the archive.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path exe = build_folder() / "Brenvik";
        ASSERT_TRUE(fs::exists(exe)) << "build the program first: " << exe;
        fs::create_directories(app);
        fs::copy_file(exe, app / "Brenvik");
        for (const char* folder : {"assets", "help"}) {
            if (fs::exists(build_folder() / folder)) {
                fs::copy(build_folder() / folder, app / folder, fs::copy_options::recursive);
            }
        }
        fs::create_directories(work);
        if (const char* home = std::getenv("HOME")) old_home = home;
        setenv("HOME", (dir / "home").c_str(), 1);
    }

    void TearDown() override {
        testutil::stop_process(pid);
        if (old_home) setenv("HOME", old_home->c_str(), 1);
    }

    void save_language(const std::string& lang) { write_language(data_dir(), lang); }

    void start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {(app / "Brenvik").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        pid = testutil::spawn_process(argv);
    }

    std::optional<WindowInfo> wait_for(const std::string& title) {
        return testutil::wait_for_window(pid, title);
    }

    // Closes the window through its close box and returns the exit status.
    std::optional<int> close_and_wait(const WindowInfo& win) {
        testutil::request_window_close(win.id);
        const std::optional<int> status = testutil::wait_for_exit(pid, 60s);
        if (status) pid = 0;
        return status;
    }

    std::string error_log() const {
        const fs::path log = app / "logs" / "error.log";
        return fs::exists(log) ? testutil::read_file(log) : std::string();
    }

    std::vector<std::string> pdf_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) {
            if (entry.path().extension() == ".pdf") names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testutil::TempDir dir;
    fs::path app = dir / "app";
    // The archive waits in the home folder's Downloads, where a browser saves it.
    fs::path work = dir / "home" / "Downloads";
    pid_t pid = 0;
    std::optional<std::string> old_home;
};

void expect_centred(const WindowInfo& win) {
    const auto [screen_width, screen_height] = testutil::screen_size();
    // The whole window, frame included, in the middle of the screen, all of which is the work area here.
    EXPECT_EQ(win.x, std::max(0, (screen_width - win.outer_width) / 2));
    EXPECT_EQ(win.y, std::max(0, (screen_height - win.outer_height) / 2));
}

// The window as the screen shows it while the job runs: the light background of a drawn window, and
// dark text in both bands where its two texts stand (the title and the two lines of the hint below).
void expect_texts_painted(const WindowInfo& win) {
    const std::vector<unsigned char> grey =
        testutil::screen_grey(win.inner_x, win.inner_y, win.width, win.height);
    ASSERT_FALSE(grey.empty()) << "the screen could not be read";
    const auto count = [&](int top, int bottom, auto test) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < win.width; ++x) n += test(grey[static_cast<std::size_t>(y) * win.width + x]);
        }
        return n;
    };
    const auto light = [](unsigned char g) { return g > 200; };
    const auto dark = [](unsigned char g) { return g < 110; };
    EXPECT_GT(count(0, win.height, light), win.width * win.height / 2) << "the window is not drawn";
    EXPECT_GT(count(15, 50, dark), 100) << "no title text";
    EXPECT_GT(count(50, win.height, dark), 200) << "no hint text";
}

TEST_F(ProgramRun, ArchiveFromTheCommandLineShowsProgressThenResultAndEndsWithZero) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        save_language(lang);
        fs::remove_all(work);
        fs::create_directories(work);
        fs::remove(app / "waybill_history.csv");
        fs::copy_file(example_archive(), work / "orders.zip");

        std::optional<WindowInfo> progress;
        {
            // Holding the history's lock keeps the job waiting, so the progress window can be looked at.
            platform::FileLock hold(app / "waybill_history.lock");
            start({(work / "orders.zip").string(), "4"});
            progress = wait_for(t("merging_title", lang));
            ASSERT_TRUE(progress) << "no progress window";
            EXPECT_EQ(progress->width, 420);
            EXPECT_EQ(progress->height, 150);
            expect_centred(*progress);
            expect_texts_painted(*progress);
            // Nothing is written yet; only the output's name is taken, by an empty file.
            EXPECT_EQ(pdf_files(), std::vector<std::string>{"orders_Brenvik_MERGED_4up.pdf"});
            EXPECT_EQ(fs::file_size(work / "orders_Brenvik_MERGED_4up.pdf"), 0u);
        }
        const std::optional<WindowInfo> result = wait_for("Brenvik");
        ASSERT_TRUE(result) << "no result window";
        EXPECT_TRUE(testutil::windows_titled(t("merging_title", lang)).empty());
        expect_centred(*result);

        // Every waybill is new, so the one file holds all of them: six waybills on two 4-up sheets.
        ASSERT_EQ(pdf_files(), std::vector<std::string>{"orders_Brenvik_MERGED_4up.pdf"});
        EXPECT_EQ(testutil::count_pdf_pages(work / "orders_Brenvik_MERGED_4up.pdf"), 2);
        const std::string history = testutil::read_file(app / "waybill_history.csv");
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "waybill_000" + std::to_string(i) + ".pdf;";
            EXPECT_NE(history.find(name), std::string::npos) << name;
        }

        EXPECT_EQ(close_and_wait(*result), 0);
        // A failed run would leave an entry titled in the language of the run.
        EXPECT_EQ(error_log().find(t("error_pdf_failed", lang)), std::string::npos) << error_log();
    }
}

// Without a desktop to show windows on, the start ends with status 1, says why (in the system's
// language, the saved one being unknown then) and leaves an entry in the error log.
TEST_F(ProgramRun, WithoutADesktopTheStartEndsWithOneAndALogEntry) {
    save_language("ru");
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    start({(work / "orders.zip").string(), "4"});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const std::optional<int> status = testutil::wait_for_exit(pid, 60s);
    ASSERT_TRUE(status);
    pid = 0;
    EXPECT_EQ(*status, 1);
    const std::string log = error_log();
    EXPECT_NE(log.find("Title: Не удалось запустить программу"), std::string::npos) << log;
    EXPECT_NE(log.find("the desktop's windowing system could not be started"), std::string::npos) << log;
    EXPECT_TRUE(pdf_files().empty());
}

TEST_F(ProgramRun, MissingArchiveEndsInTheErrorWindowWithOneAndALogEntry) {
    save_language("ru");
    const fs::path missing = work / "missing.zip";
    start({missing.string(), "2"});
    const std::optional<WindowInfo> error = wait_for("Brenvik");
    ASSERT_TRUE(error) << "no error window";
    expect_centred(*error);
    EXPECT_EQ(close_and_wait(*error), 1);

    const std::string log = error_log();
    EXPECT_NE(log.find("Title: Ошибка при создании PDF."), std::string::npos) << log;
    EXPECT_NE(log.find("ZIP: " + missing.string() + "\r\nNUP: 2"), std::string::npos) << log;
    // The window words the failure; the log keeps the system's own message about the file.
    EXPECT_NE(log.find(missing.string() + ": No such file or directory"), std::string::npos) << log;
    EXPECT_TRUE(pdf_files().empty());
}

TEST_F(ProgramRun, WithoutArgumentsAClosedPickerEndsQuietlyWithZero) {
    save_language("kk");
    start({});
    const std::optional<WindowInfo> picker = wait_for(t("choose_zip", "kk"));
    ASSERT_TRUE(picker) << "no archive picker";
    EXPECT_EQ(close_and_wait(*picker), 0);
    EXPECT_TRUE(pdf_files().empty());
    EXPECT_FALSE(fs::exists(app / "waybill_history.csv"));
}

// The picker answered by typing the path of the archive, which lies in the home folder, as "~/..."; then
// the layout choice window. The file dialog completes what is typed: at a part that several folders
// begin with (the /tmp/brenvik-... folders of other tests running beside this one) it opens a list of
// them that takes the keys typed next, and the path arrived cut. Below the test's own home every part
// typed is the only one it begins.
std::optional<WindowInfo> pick_archive(pid_t pid, const fs::path& archive) {
    const std::optional<WindowInfo> picker = testutil::wait_for_window(pid, t("choose_zip", "ru"));
    if (!picker) return std::nullopt;
    const fs::path home = std::getenv("HOME");
    testutil::type_into(picker->id, "~/" + archive.lexically_relative(home).string());
    testutil::press_key(picker->id, "Return");
    return testutil::wait_for_window(pid, "Brenvik");
}

TEST_F(ProgramRun, WithoutArgumentsTheChosenArchiveAndLayoutAreMerged) {
    save_language("ru");
    fs::copy_file(example_archive(), work / "orders.zip");
    start({});
    const std::optional<WindowInfo> choice = pick_archive(pid, work / "orders.zip");
    ASSERT_TRUE(choice) << "no layout choice window";
    EXPECT_EQ(choice->width, 320);
    // As high as its content with the fonts of the test machine, no empty band under the option boxes.
    EXPECT_EQ(choice->height, 282);
    expect_centred(*choice);

    // The buttons 1, 4, 6, 9 stand one under the other below the question, 42 pixels apart with the
    // fonts of the test machine; the third one's middle is 150 pixels below the window's top.
    testutil::click_at(choice->inner_x + choice->width / 2, choice->inner_y + 150);
    // The result window bears the same title: it is looked for once the choice window has gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::ranges::count(testutil::windows_titled("Brenvik"), choice->id) > 0 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const std::optional<WindowInfo> result = testutil::wait_for_window(pid, "Brenvik");
    ASSERT_TRUE(result) << "no result window";
    EXPECT_EQ(pdf_files(), std::vector<std::string>{"orders_Brenvik_MERGED_6up.pdf"});
    EXPECT_EQ(close_and_wait(*result), 0);
}

TEST_F(ProgramRun, ClosingTheLayoutChoiceWritesNothingAndEndsWithZero) {
    save_language("ru");
    fs::copy_file(example_archive(), work / "orders.zip");
    start({});
    const std::optional<WindowInfo> choice = pick_archive(pid, work / "orders.zip");
    ASSERT_TRUE(choice) << "no layout choice window";
    EXPECT_EQ(close_and_wait(*choice), 0);
    EXPECT_TRUE(pdf_files().empty());
    EXPECT_FALSE(fs::exists(app / "waybill_history.csv"));
}

// The first start closes the language window by its close box, which saves the system's language; the
// progress window that follows shows its texts, and the result window still closes by its own.
TEST_F(ProgramRun, AfterAFirstStartTheProgressWindowIsDrawnAndTheResultWindowClosesByItsCloseBox) {
    fs::copy_file(example_archive(), work / "orders.zip");
    std::optional<WindowInfo> language;
    {
        // Holding the history's lock keeps the job waiting, so the progress window can be looked at.
        platform::FileLock hold(app / "waybill_history.lock");
        start({(work / "orders.zip").string(), "4"});
        language = wait_for("Brenvik");
        ASSERT_TRUE(language) << "no language window";
        testutil::request_window_close(language->id);
        const std::optional<WindowInfo> progress = wait_for(t("merging_title", "ru"));
        ASSERT_TRUE(progress) << "no progress window";
        expect_texts_painted(*progress);
    }
    for (int i = 0; i < 600 && !fs::exists(work / "orders_Brenvik_MERGED_4up.pdf"); ++i)
        std::this_thread::sleep_for(100ms);
    const std::optional<WindowInfo> result = wait_for("Brenvik");
    ASSERT_TRUE(result) << "no result window";
    EXPECT_NE(result->id, language->id);
    EXPECT_EQ(read_language(data_dir()), "ru");
    EXPECT_EQ(close_and_wait(*result), 0);
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The desktop settings service is absent on the test display; keep GTK from complaining about it.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    brenvik::testutil::PrivateDisplay display;
    return RUN_ALL_TESTS();
}
