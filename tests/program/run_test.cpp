/*
 * Runs run_program against scripted steps that open no windows, and checks the order of the steps,
 * the exit status, the words handed to the error window and the settings left behind. The fixture
 * first points the home and program folders at temporary ones and saves Russian as the language; a
 * test then sets how the steps answer, runs the program and reads what they recorded. Records pile
 * up over several runs in one test unless it clears them. The closing tests leave the steps aside
 * and check how a PDF library that fails to start is reported.
 */
#include "program/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "foundation/settings.h"
#include "platform/app_path.h"
#include "program/pdf_library.h"
#include "support/fake_dialogs.h"
#include "support/no_memory.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using namespace brenvik;
using brenvik::testutil::FakeDialogs;
using brenvik::testutil::TempDir;

namespace {

// Records the steps of a run; the job is the real archive job unless told to fail.
class ScriptedSteps : public RunSteps {
public:
    // Step names in the order they were called. The job adds none: it runs beside the progress
    // window, so a push from it would race with the one in show_progress_until.
    std::vector<std::string> log;
    FakeDialogs desktop;
    // While this is empty the language prompt is logged but saves nothing, so the language written
    // by SetUp stays.
    std::optional<std::string> language_to_choose;
    // Empty stands for a choice window closed without an answer.
    std::optional<int> layout_choice;
    bool job_fails = false;
    bool result_window_fails = false;
    struct ErrorWindow {
        std::string title, what, advice, extra;
        // Tells only whether an exception came along; the exception itself is not kept.
        bool has_failure = false;
    };
    std::vector<ErrorWindow> errors;
    // Path and layout as the job received them, after run_program has parsed the arguments. A job
    // told to fail is recorded too.
    std::vector<std::pair<std::string, int>> jobs;

    int install_mode() override {
        log.push_back("install");
        return 0;
    }
    // Returns something other than install_mode does, so a test can see that the status of the
    // chosen mode becomes that of the program.
    int uninstall_mode() override {
        log.push_back("uninstall");
        return 1;
    }
    void first_run_language_prompt() override {
        log.push_back("language");
        if (language_to_choose) write_language(data_dir(), *language_to_choose);
    }
    void workplace_check(std::string_view lang) override { log.push_back("workplace " + std::string(lang)); }
    // Returns only once the job is reported finished, so a job that never ends would hang the test
    // here.
    void show_progress_until(const std::function<bool()>& job_finished, const JobProgress&) override {
        log.push_back("progress");
        while (!job_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MergeResult archive_job(const fs::path& zip_path, int nup, JobProgress& progress) override {
        jobs.emplace_back(zip_path.string(), nup);
        // The message has two lines, which shows that the error window gets the whole of it, line
        // break included.
        if (job_fails) throw std::runtime_error("job failed\nsecond line");
        return process_zip(zip_path, nup, &progress);
    }
    // Logs before it throws, so a failing window leaves "done" followed by "error".
    void show_done(const MergeResult&) override {
        log.push_back("done");
        if (result_window_fails) throw std::runtime_error("window failed");
    }
    // Title and extra arrive as views and are copied into strings, because the tests read them
    // after the run, when the text behind the views may be gone.
    void show_error_dialog(std::string_view title, const FailureWords& words, std::exception_ptr exc,
                           std::string_view extra) override {
        log.push_back("error");
        errors.push_back({std::string(title), words.what, words.advice, std::string(extra), exc != nullptr});
    }
    std::optional<int> simple_choice() override {
        log.push_back("choice");
        return layout_choice;
    }
    Dialogs& dialogs() override { return desktop; }
};

// Settings, history and outputs of every test live in folders of their own.
class Startup : public ::testing::Test {
protected:
    TempDir home, program, work;
    ScriptedSteps steps;
    std::string saved_home;

    void SetUp() override {
        if (const char* h = std::getenv("HOME")) saved_home = h;
        setenv("HOME", home.path().c_str(), 1);
        platform::set_app_dir_for_testing(program.path());
        // Has to follow the change of HOME: the saved language lives in the home folder, and an
        // earlier write would land in the settings of whoever runs the tests.
        write_language(data_dir(), "ru");
    }
    // Runs before the temporary folders are destroyed with the fixture, so neither setting is left
    // pointing at a deleted folder.
    void TearDown() override {
        setenv("HOME", saved_home.c_str(), 1);
        platform::set_app_dir_for_testing({});
    }
};

using Steps = std::vector<std::string>;

}  // namespace

TEST_F(Startup, InstallAndUninstallSwitchesComeFirstAndIgnoreLetterCase) {
    EXPECT_EQ(run_program({"--INSTALL"}, steps), 0);
    EXPECT_EQ(run_program({"--install", "extra"}, steps), 0);
    EXPECT_EQ(run_program({"--UnInstall"}, steps), 1);
    // No "language" or "workplace" entry: the switches are handled before the first step of an
    // ordinary run.
    EXPECT_EQ(steps.log, (Steps{"install", "install", "uninstall"}));
}

TEST_F(Startup, ArchiveRunGoesThroughLanguageWorkplaceProgressAndResult) {
    // No archive of that name: the job refuses it, but every step before it ran in order.
    steps.language_to_choose = "kk";
    // The blanks around the 9 are dropped on the way, as the "NUP: 9" below shows.
    EXPECT_EQ(run_program({(work / "missing.zip").string(), " 9 "}, steps), 1);
    // SetUp saved "ru" and the prompt then saves "kk". The workplace check gets "kk", so the
    // language is read after the prompt, not before it.
    EXPECT_EQ(steps.log, (Steps{"language", "workplace kk", "progress", "error"}));
    ASSERT_EQ(steps.errors.size(), 1u);
    EXPECT_EQ(steps.errors[0].title, "PDF жасау кезінде қате шықты.");
    EXPECT_EQ(steps.errors[0].what, "ZIP файлы табылмады:\n" + (work / "missing.zip").string());
    EXPECT_EQ(steps.errors[0].advice, "");
    EXPECT_EQ(steps.errors[0].extra, "ZIP: " + (work / "missing.zip").string() + "\nNUP: 9");
    EXPECT_TRUE(steps.errors[0].has_failure);
}

TEST_F(Startup, UnsupportedLayoutIsPassedOnAndShownAsParsed) {
    steps.job_fails = true;
    EXPECT_EQ(run_program({"a.zip", "2"}, steps), 1);
    ASSERT_EQ(steps.jobs.size(), 1u);
    // The number reaches the job unchanged; run_program does not turn an unsupported layout away
    // itself.
    EXPECT_EQ(steps.jobs[0].second, 2);
    EXPECT_EQ(steps.errors.at(0).title, "Ошибка при создании PDF.");
    EXPECT_EQ(steps.errors.at(0).what, "job failed\nsecond line");
    EXPECT_EQ(steps.errors.at(0).extra, "ZIP: a.zip\nNUP: 2");
}

TEST_F(Startup, ALayoutTooLargeForAnyLayoutIsMergedAsOneAndReportedAsGiven) {
    steps.job_fails = true;
    // Each pair is the argument and the number the error window shows. The 20 digits exceed even
    // an unsigned 64-bit integer, so the shown value cannot come from a plain conversion; the
    // blanks and the plus sign go, while a minus stays. "007" is in range and becomes 7, and "x"
    // holds no number and becomes 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1000001", "1000001"},
        {" +99999999999999999999 ", "99999999999999999999"},
        {"-7000000", "-7000000"},
        {"007", "7"},
        {"x", "1"}};
    for (const auto& [argument, shown] : cases) {
        // The same steps serve every round, so old records must go, or at(0) would read the first
        // round's error again.
        steps.errors.clear();
        steps.jobs.clear();
        EXPECT_EQ(run_program({"a.zip", argument}, steps), 1);
        ASSERT_EQ(steps.jobs.size(), 1u);
        EXPECT_EQ(steps.jobs[0].second, argument == "007" ? 7 : 1) << argument;
        EXPECT_EQ(steps.errors.at(0).extra, "ZIP: a.zip\nNUP: " + shown) << argument;
    }
}

// The error window names the archive of the run and says what to do, apart from what happened.
TEST_F(Startup, AnArchiveWithoutWaybillsIsNamedWithTheAdvice) {
    const fs::path zip = work / "заказы" / "orders.zip";
    fs::create_directories(zip.parent_path());
    // The archive is readable but holds no PDF, so the real job gets past opening it and fails for
    // want of waybills.
    testutil::make_zip(zip, {{"readme.txt", "Kaspi"}});
    write_language(data_dir(), "kk");
    EXPECT_EQ(run_program({zip.string(), "4"}, steps), 1);
    ASSERT_EQ(steps.errors.size(), 1u);
    EXPECT_EQ(steps.errors[0].what, "Мұрағатта жүкқұжаттардың PDF файлдары табылмады:\n" + zip.string());
    EXPECT_EQ(steps.errors[0].advice,
              "Kaspi жүкқұжаттары бар мұрағат таңдалғанын тексеріңіз, қажет болса оны қайта жүктеп алып, "
              "біріктіруді қайта іске қосыңыз.");
}

TEST_F(Startup, HelpSwitchIsJustAnArchiveName) {
    EXPECT_EQ(run_program({"--help"}, steps), 1);
    // Without a second argument the layout is 1.
    EXPECT_EQ(steps.jobs.at(0), (std::pair<std::string, int>{"--help", 1}));
    EXPECT_EQ(steps.errors.at(0).what, "ZIP-файл не найден:\n--help");
    EXPECT_EQ(steps.errors.at(0).extra, "ZIP: --help\nNUP: 1");
}

TEST_F(Startup, FailingResultWindowCountsAsAFailedRun) {
    // A real archive run would need an archive; the failure of the window after the job is what matters.
    steps.job_fails = false;
    // Skips the real job and returns a result carrying the requested layout, so nothing but the
    // result window can fail.
    struct Succeeding : ScriptedSteps {
        MergeResult archive_job(const fs::path&, int nup, JobProgress&) override {
            MergeResult r;
            r.nup = nup;
            return r;
        }
    } ok;
    EXPECT_EQ(run_program({"a.zip", "4"}, ok), 0);
    EXPECT_EQ(ok.log, (Steps{"language", "workplace ru", "progress", "done"}));
    EXPECT_EQ(read_last_layout(data_dir()), 4) << "the layout choice offers it first next time";
    ok.result_window_fails = true;
    ok.log.clear();
    // The job succeeded, yet the status is 1, because an exception from show_done is reported like
    // one from the job.
    EXPECT_EQ(run_program({"a.zip", "4"}, ok), 1);
    EXPECT_EQ(ok.log, (Steps{"language", "workplace ru", "progress", "done", "error"}));
    EXPECT_EQ(ok.errors.at(0).what, "window failed");
}

// The program's own job makes the sheets as the settings say: the plain rule until the seller asks for more.
TEST_F(Startup, TheJobMakesTheSheetsAsTheSettingsSay) {
    // Puts the base class's job back in place of the scripted one and keeps the result instead of
    // logging it.
    struct ProgramJob : ScriptedSteps {
        std::optional<MergeResult> shown;
        MergeResult archive_job(const fs::path& zip_path, int nup, JobProgress& progress) override {
            return RunSteps::archive_job(zip_path, nup, progress);
        }
        void show_done(const MergeResult& result) override { shown = result; }
    } program_steps;
    const fs::path zip = work / "orders.zip";
    testutil::make_zip(zip, {{"a.pdf", testutil::minimal_pdf("a")}});
    EXPECT_EQ(run_program({zip.string(), "4"}, program_steps), 0);
    ASSERT_TRUE(program_steps.shown);
    // The two values swap together: without the flag margins stay and content fill is on, with the
    // flag margins are trimmed and content fill is off.
    EXPECT_FALSE(program_steps.shown->margins_trimmed);
    EXPECT_TRUE(program_steps.shown->content_fill);

    write_flag(data_dir(), TRIM_MARGINS_FLAG, true);
    // Emptied so that a second run which never reached show_done could not pass on the first run's
    // result.
    program_steps.shown.reset();
    EXPECT_EQ(run_program({zip.string(), "4"}, program_steps), 0);
    ASSERT_TRUE(program_steps.shown);
    EXPECT_TRUE(program_steps.shown->margins_trimmed);
    EXPECT_FALSE(program_steps.shown->content_fill);
    EXPECT_EQ(saved_sheet_options(), (SheetOptions{true, false}));
}

TEST_F(Startup, CancelledPickerEndsQuietly) {
    EXPECT_EQ(run_program({}, steps), 0);
    // No "choice" entry: the layout is asked for only after an archive has been picked.
    EXPECT_EQ(steps.log, (Steps{"language", "workplace ru"}));
    ASSERT_EQ(steps.desktop.file_questions.size(), 1u);
    EXPECT_EQ(steps.desktop.file_questions[0].title, "Выберите ZIP-архив с накладными");
    EXPECT_EQ(steps.desktop.file_questions[0].filter_label, "ZIP-архивы (*.zip)");
    EXPECT_EQ(steps.desktop.file_questions[0].filter_pattern, "*.zip");

    write_language(data_dir(), "kk");
    run_program({}, steps);
    // The fake desktop keeps the questions of both runs, so the Kazakh one is at index 1.
    ASSERT_EQ(steps.desktop.file_questions.size(), 2u);
    EXPECT_EQ(steps.desktop.file_questions[1].title, "Жүкқұжаттары бар ZIP-мұрағатты таңдаңыз");
    EXPECT_EQ(steps.desktop.file_questions[1].filter_label, "ZIP-мұрағаттар (*.zip)");
}

// The picker opens in the Downloads folder until an archive has been merged, then in that archive's folder
// for as long as it is there; with neither, where the system likes.
TEST_F(Startup, ThePickerOpensWhereTheLastArchiveWasElseInTheDownloads) {
    const fs::path downloads = home / "Downloads";
    // With no file to choose, the run ends at the picker and merges nothing, so asking does not
    // disturb the remembered folder. The list of questions grows with each run, hence back() for
    // the latest.
    auto picker_folder = [&] {
        steps.desktop.chosen_files.clear();
        run_program({}, steps);
        return steps.desktop.file_questions.back().folder;
    };
    EXPECT_EQ(picker_folder(), fs::path()) << "no Downloads folder yet";
    fs::create_directories(downloads);
    EXPECT_EQ(picker_folder(), downloads);

    const fs::path orders = work / "Заказы 16.12";
    fs::create_directories(orders);
    testutil::make_zip(orders / "orders.zip", {{"a.pdf", testutil::minimal_pdf("a")}});
    // Together with the layout below this answers both questions, so the run goes through to a
    // merged archive.
    steps.desktop.chosen_files = {orders / "orders.zip"};
    steps.layout_choice = 4;
    run_program({}, steps);
    EXPECT_EQ(read_last_archive_folder(data_dir()), orders);
    EXPECT_EQ(picker_folder(), orders);

    // A run from the menu counts as well; a failed one does not.
    const fs::path other = work / "other";
    fs::create_directories(other);
    testutil::make_zip(other / "orders.zip", {{"a.pdf", testutil::minimal_pdf("a")}});
    EXPECT_EQ(run_program({(other / "orders.zip").string(), "1"}, steps), 0);
    EXPECT_EQ(picker_folder(), other);
    // The missing archive is named in the earlier folder on purpose: if a failed run were
    // remembered, the picker would move back there from `other`.
    EXPECT_EQ(run_program({(orders / "missing.zip").string(), "1"}, steps), 1);
    EXPECT_EQ(picker_folder(), other);

    fs::remove_all(other);
    EXPECT_EQ(picker_folder(), downloads) << "the remembered folder is gone";
}

TEST_F(Startup, ClosedLayoutChoiceEndsQuietly) {
    // The file need not exist: the closed choice ends the run before a job could open it.
    steps.desktop.chosen_files = {fs::path("orders.zip")};
    EXPECT_EQ(run_program({}, steps), 0);
    EXPECT_EQ(steps.log, (Steps{"language", "workplace ru", "choice"}));
}

TEST_F(Startup, InteractiveFailureShowsTheErrorWindowAndStillEndsWithZero) {
    steps.desktop.chosen_files = {work / "orders.txt"};
    steps.layout_choice = 6;
    testutil::write_file(work / "orders.txt", "not an archive");
    // A failure after the picker ends with 0, whereas the same kind of failure with an archive
    // given as an argument ends with 1.
    EXPECT_EQ(run_program({}, steps), 0);
    EXPECT_EQ(steps.log, (Steps{"language", "workplace ru", "choice", "progress", "error"}));
    EXPECT_EQ(steps.errors.at(0).what, "Выберите ZIP-архив с накладными");
    EXPECT_EQ(steps.errors.at(0).extra, "ZIP: " + (work / "orders.txt").string() + "\nNUP: 6");
    EXPECT_EQ(read_last_layout(data_dir()), std::nullopt) << "a failed run is no layout to offer";
}

// The job runs while the progress window answers, and the window reads the record the job fills: here
// the job tells its count, then waits for the window to have been asked twice whether it is done and to
// have read the count. Run one after the other, neither would ever finish.
TEST_F(Startup, TheJobRunsWhileTheProgressWindowAnswersAndShowsItsProgress) {
    // `mutex` guards `asked` and `count_read`, which the window writes and the job waits on.
    // `job_saw_window` is read only after run_program has returned.
    struct Concurrent : ScriptedSteps {
        std::mutex mutex;
        std::condition_variable changed;
        int asked = 0;
        int count_read = 0;
        bool job_saw_window = false;

        void show_progress_until(const std::function<bool()>& job_finished,
                                 const JobProgress& progress) override {
            log.push_back("progress");
            // Longer than the job's own wait of 10 seconds, so a job that waits in vain gives up
            // first and the test fails on `job_saw_window` rather than on the exception below.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < give_up) {
                {
                    std::lock_guard lock(mutex);
                    ++asked;
                    // Between set_total(3) and set_done(2) the window may still read 0 here; the
                    // job then keeps waiting and a later round reads 2.
                    if (progress.total() == 3) count_read = progress.done();
                }
                changed.notify_all();
                // Called without the lock held, as the job needs the mutex to wake and finish.
                if (job_finished()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            throw std::runtime_error("the job did not end while the window stood");
        }
        MergeResult archive_job(const fs::path&, int nup, JobProgress& progress) override {
            progress.set_total(3);
            progress.set_done(2);
            std::unique_lock lock(mutex);
            // Waiting releases the mutex, so the window can go on counting. `asked` is raised
            // before each question, so a count of 2 means the first was already answered with "not
            // finished". When the time runs out the result is that of the condition, here false.
            job_saw_window = changed.wait_for(lock, std::chrono::seconds(10),
                                              [this] { return asked >= 2 && count_read == 2; });
            MergeResult r;
            r.nup = nup;
            return r;
        }
    } steps;
    EXPECT_EQ(run_program({"a.zip", "4"}, steps), 0);
    EXPECT_TRUE(steps.job_saw_window);
    EXPECT_EQ(steps.log, (Steps{"language", "workplace ru", "progress", "done"}));
}

namespace {

// A log that does not exist reads as an empty string, so the searches in it fail with a message
// instead of an exception.
std::string read_log(const fs::path& folder) {
    std::ifstream in(folder / "logs" / "error.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Startup, APdfLibraryThatCannotStartIsPrintedLoggedAndEndsWithTen) {
    EXPECT_EQ(pdf_library_problem(), "");
    // The allocator handed in makes the start fail, which the ordinary call above does not; an
    // empty string means the library started.
    const std::string problem = pdf_library_problem(&testutil::NO_MEMORY);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(problem.rfind("ERROR: MuPDF", 0), 0u) << problem;

    testing::internal::CaptureStdout();
    const int status = report_pdf_library_problem(problem);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), problem + "\n");
    EXPECT_EQ(status, EXIT_NO_PDF_LIBRARY);
    const std::string log = read_log(program.path());
    EXPECT_NE(log.find("Title: Не удалось запустить программу"), std::string::npos) << log;
    EXPECT_NE(log.find(problem), std::string::npos) << log;
}

TEST_F(Startup, APdfLibraryProblemIsStillPrintedWhenTheLogCannotBeWritten) {
    // A plain file under the folder's name keeps the log from being created even for root, whom
    // folder permissions would not stop.
    testutil::write_file(program.path() / "logs", "a file where the log's folder belongs");
    testing::internal::CaptureStdout();
    EXPECT_EQ(report_pdf_library_problem("ERROR: MuPDF could not be started: x"), EXIT_NO_PDF_LIBRARY);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: MuPDF could not be started: x\n");
}

}  // namespace
