#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "merge/job_failure.h"

namespace brenvik {

// The kind of job failure a file-system error stands for when it is one the user can act on:
// no permission or a read-only medium, a full disk, a path too long, a file held by another program.
std::optional<FailureKind> failure_kind_of(const std::error_code& error);

// Throws a JobFailure of that kind naming `file` (the file as the user knows it) with `original` as
// the message; does nothing for other errors, so the caller goes on with its own failure.
void throw_if_known(const std::error_code& error, const std::filesystem::path& file,
                    const std::string& original);

}  // namespace brenvik
