#pragma once

#include <filesystem>
#include <functional>

#include "merge/archive_job.h"

namespace brenvik {

using ArchiveJob = std::function<MergeResult(const std::filesystem::path& zip_path, int nup)>;

// Shows the "please wait" window, runs `job` (process_zip unless given) on this thread while the window
// stands still on the screen, and removes the window again whether the job succeeds or throws. The job's
// result or failure comes back unchanged.
MergeResult process_zip_with_wait(const std::filesystem::path& zip_path, int nup);
MergeResult process_zip_with_wait(const std::filesystem::path& zip_path, int nup, const ArchiveJob& job);

}  // namespace brenvik
