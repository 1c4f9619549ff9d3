#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "merge/job_failure.h"

namespace brenvik {

class Dialogs;

// A caught failure as the job's kinds see it: a JobFailure as it is; a file-system or system
// error by its code, naming the file it names; std::bad_alloc and the PDF library's lack of memory
// as lack of memory; anything else
// as unexpected. The original message is the failure's own.
JobFailure as_job_failure(std::exception_ptr failure);

// The words for a failure, in two parts: what happened, with the files it names, and what to do.
struct FailureWords {
    std::string what;
    std::string advice;
    bool operator==(const FailureWords&) const = default;
};

// The words the error window shows for a caught failure, in `lang`. `archive` is the archive of the run,
// named when a failure about it names no file. A failure without words of its own has its original
// message as what happened and no advice: nothing is hidden.
FailureWords failure_words(std::exception_ptr failure, std::string_view lang, std::string_view archive = {});

// The same words as one text: what happened, a blank line and the advice.
std::string failure_text(std::exception_ptr failure, std::string_view lang, std::string_view archive = {});

// Called while a failure of a window's action is handled: logs it under `log_title` and shows its words
// in the language in force.
void report_failure(std::string_view log_title, Dialogs& dialogs);

}  // namespace brenvik
