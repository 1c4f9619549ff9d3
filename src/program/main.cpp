// The Brenvik program: chooses the run mode from the command line and ends with status 0, 1 or 10.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/program_name.h"
#include "foundation/error_log.h"
#include "foundation/failure_text.h"
#include "foundation/settings.h"
#include "platform/command_line.h"
#include "program/pdf_library.h"
#include "program/program_steps.h"
#include "program/run.h"
#include "ui/controls.h"

namespace {

// A failure before any window of the run could show it. A Windows program has no console, so there it is
// shown in a message box of the system's own; the error log keeps the original message.
void report_startup_failure(const std::exception_ptr& failure) {
    // The saved language may be what failed, so the words follow the system's language.
    const std::string words = brenvik::failure_text(failure, brenvik::system_language());
    const std::string original = brenvik::as_job_failure(failure).original();
    std::cerr << "Brenvik: " << words << (original != words ? "\n" + original : "") << std::endl;
    try {
        brenvik::write_error_log(brenvik::STARTUP_FAILED_TITLE, failure);
    } catch (...) {
        // The log's folder may be what failed; the words are shown all the same.
    }
    brenvik::platform::show_startup_failure(std::string(brenvik::APP_TITLE), words);
}

int start_program(int argc, char** argv) {
    const std::vector<std::string> args = brenvik::platform::program_arguments(argc, argv);
    brenvik::GuiSession session(argc, argv);
    brenvik::ProgramSteps steps;
    return brenvik::run_program(args, steps);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string problem = brenvik::pdf_library_problem();
    if (!problem.empty()) return brenvik::report_pdf_library_problem(problem);
    try {
        return start_program(argc, argv);
    } catch (...) {
        // Only the start-up steps outside the merge run get here (no display, settings not writable).
        report_startup_failure(std::current_exception());
    }
    return brenvik::EXIT_FAILED;
}
