#pragma once

#include <memory>

#include "program/run.h"
#include "ui/wx_dialogs.h"

class wxFrame;

namespace brenvik {

// The program's real windows and modes for each step of a run.
class ProgramSteps : public RunSteps {
public:
    ProgramSteps();
    ~ProgramSteps() override;
    ProgramSteps(const ProgramSteps&) = delete;
    ProgramSteps& operator=(const ProgramSteps&) = delete;

    int install_mode() override;
    int uninstall_mode() override;
    void first_run_language_prompt() override;
    void workplace_check(std::string_view lang) override;
    void show_progress_until(const std::function<bool()>& job_finished, const JobProgress& progress) override;
    void show_done(const MergeResult& result) override;
    void show_error_dialog(std::string_view title, const FailureWords& words, std::exception_ptr exc,
                           std::string_view extra) override;
    std::optional<int> simple_choice() override;
    // Owned by the invisible main window of the archive picker and the layout choice.
    Dialogs& dialogs() override;

private:
    wxFrame* picker_root();
    void drop_picker_root();

    wxFrame* picker_root_ = nullptr;
    std::unique_ptr<WxDialogs> picker_dialogs_;
};

}  // namespace brenvik
