/*
 * Carries out the steps of a run, mostly by passing each call to a free function that does the
 * work. The pickers share one invisible frame, made on first need and dropped after the simple
 * choice, before progress or an error is shown, and at destruction. The install and remove modes
 * each use a frame of their own for the length of the call.
 */
#include "program/program_steps.h"

#include <wx/app.h>
#include <wx/frame.h>

#include "shell/context_menu.h"
#include "shell/workplace.h"
#include "ui/choice_window.h"
#include "ui/error_window.h"
#include "ui/language_window.h"
#include "ui/progress_window.h"
#include "ui/result_window.h"

namespace brenvik {

namespace {

// The message boxes of the install and remove modes belong to an invisible main window of their own,
// like the windows of every other step; it goes when the mode ends.
int with_invisible_owner(int (*mode)(Dialogs&, platform::Registry&)) {
    auto* root = new wxFrame(nullptr, wxID_ANY, wxString());
    int status = 1;
    try {
        // Goes out of scope before the frame is destroyed, also when the mode throws, so the
        // dialogs do not outlive their owner.
        WxDialogs dialogs(root);
        status = mode(dialogs, platform::system_registry());
    } catch (...) {
        root->Destroy();
        throw;
    }
    // A failure while clearing up must not replace the mode's status.
    try {
        root->Destroy();
        // Destroy only queues a frame for deletion; the idle pass lets it happen before the mode
        // returns.
        wxTheApp->ProcessIdle();
    } catch (...) {
    }
    return status;
}

}  // namespace

ProgramSteps::ProgramSteps() = default;

ProgramSteps::~ProgramSteps() {
    drop_picker_root();
}

int ProgramSteps::install_mode() {
    return with_invisible_owner(run_install_mode);
}

int ProgramSteps::uninstall_mode() {
    return with_invisible_owner(run_uninstall_mode);
}

void ProgramSteps::first_run_language_prompt() {
    ask_language_on_first_run();
}

void ProgramSteps::workplace_check(std::string_view lang) {
    set_up_workplace_if_needed(lang);
}

void ProgramSteps::show_progress_until(const std::function<bool()>& job_finished,
                                       const JobProgress& progress) {
    // The picker's main window has done its part once the merge starts.
    drop_picker_root();
    // Qualified because the bare name would find this method instead of the free function.
    brenvik::show_progress_until(job_finished, &progress);
}

void ProgramSteps::show_done(const MergeResult& result) {
    brenvik::show_done(result);
}

void ProgramSteps::show_error_dialog(std::string_view title, const FailureWords& words,
                                     std::exception_ptr exc, std::string_view extra) {
    drop_picker_root();
    brenvik::show_error_dialog(title, words, exc, extra);
}

std::optional<int> ProgramSteps::simple_choice() {
    std::optional<int> choice = brenvik::simple_choice(picker_root());
    // If the choice throws, the frame stays until a later step or the destructor drops it.
    drop_picker_root();
    return choice;
}

// The reference ends with the next drop_picker_root, so it must be fetched again after a step that
// calls it.
Dialogs& ProgramSteps::dialogs() {
    if (!picker_dialogs_) picker_dialogs_ = std::make_unique<WxDialogs>(picker_root());
    return *picker_dialogs_;
}

wxFrame* ProgramSteps::picker_root() {
    if (!picker_root_) picker_root_ = new wxFrame(nullptr, wxID_ANY, wxString());
    return picker_root_;
}

void ProgramSteps::drop_picker_root() {
    // The dialogs go first because they were built on the frame.
    picker_dialogs_.reset();
    if (!picker_root_) return;
    try {
        picker_root_->Destroy();
    } catch (...) {
    }
    // Cleared even if Destroy threw, so the next picker_root makes a new frame.
    picker_root_ = nullptr;
}

}  // namespace brenvik
