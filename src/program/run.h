#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dialogs.h"
#include "foundation/failure_text.h"
#include "merge/archive_job.h"
#include "merge/job_progress.h"

namespace brenvik {

// Exit statuses of the process.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_NO_PDF_LIBRARY = 10;

// The windows and modes a run passes through. The program supplies the real windows; tests script them.
class RunSteps {
public:
    virtual ~RunSteps() = default;

    virtual int install_mode() = 0;
    virtual int uninstall_mode() = 0;
    // Asks for the language only when none has been saved.
    virtual void first_run_language_prompt() = 0;
    virtual void workplace_check(std::string_view lang) = 0;
    // The progress window: shown, and answering the system, until `job_finished` returns true; it shows
    // the job's `progress` meanwhile.
    virtual void show_progress_until(const std::function<bool()>& job_finished,
                                     const JobProgress& progress) = 0;
    // The archive job, run on a thread of its own while the progress window stands, telling `progress` how
    // far it is. The program runs process_zip with the sheet options saved in the settings; tests may run a
    // job of their own.
    virtual MergeResult archive_job(const std::filesystem::path& zip_path, int nup, JobProgress& progress);
    virtual void show_done(const MergeResult& result) = 0;
    virtual void show_error_dialog(std::string_view title, const FailureWords& words, std::exception_ptr exc,
                                   std::string_view extra) = 0;
    // The layout choice window; nothing when it was closed.
    virtual std::optional<int> simple_choice() = 0;
    // The archive picker and the other desktop services.
    virtual Dialogs& dialogs() = 0;
};

// The sheet options saved in the settings of the data folder; the plain rule when the data folder cannot be
// had, for the sheets are made all the same.
SheetOptions saved_sheet_options();

// Where the archive picker opens: the folder of the last archive merged while it is still there, else
// the user's Downloads folder, where web browsers save the marketplace's archives; empty (the system's
// choice) when neither is there.
std::filesystem::path archive_picker_folder();

// Chooses the run mode from the arguments (without the program name) and returns the exit status.
int run_program(const std::vector<std::string>& args, RunSteps& steps);

// The normal start: language prompt, workplace check, then the merge run or the interactive start.
int run_main(const std::vector<std::string>& args, RunSteps& steps);

// The archive picker, the layout choice and the merge run; failures end in the error window.
void run_interactive_start(RunSteps& steps);

// The job while the progress window stands, then the result window. On failure the error window has been
// shown and false is returned. The failure report names the layout as `nup_as_given`, or else as `nup`.
bool merge_run(const std::string& zip_argument, int nup, RunSteps& steps,
               const std::string& nup_as_given = {});

}  // namespace brenvik
