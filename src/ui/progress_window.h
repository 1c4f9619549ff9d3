#pragma once

#include <functional>

#include "merge/job_progress.h"

namespace brenvik {

// Shows the "please wait" window and handles its events until `finished` returns true, asking it every
// few hundredths of a second, then removes the window; a close request is refused meanwhile. The window
// is drawn with its texts before `finished` is first asked. On the same beat it shows the job's
// `progress`: a bar and "N of M" waybills, the bar pulsing while the number is not known (also without a
// record), and another hint while the job waits for another run's hold on the history. A failure of the
// window or of `finished` reaches the caller after the window is gone.
void show_progress_until(const std::function<bool()>& finished, const JobProgress* progress = nullptr);

}  // namespace brenvik
