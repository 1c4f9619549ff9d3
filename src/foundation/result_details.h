#pragma once

#include <string>
#include <string_view>

#include "merge/archive_job.h"

namespace brenvik {

// The summary of a finished run as the result window shows it, one fact per line, in `lang`.
std::string build_details(const MergeResult& result, std::string_view lang);

}  // namespace brenvik
