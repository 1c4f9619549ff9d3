/*
 * Runs the interactive start on a local ProgramSteps, destroyed once it returns.
 */
#include "ui/interactive_start.h"

#include "app/startup.h"
#include "ui/program_steps.h"

namespace brenvik {

void run_gui() {
    ProgramSteps steps;
    run_interactive_start(steps);
}

}  // namespace brenvik
