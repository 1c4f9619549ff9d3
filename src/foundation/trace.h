#pragma once

#include <exception>
#include <string>

namespace brenvik {

// The kind of a failure: the demangled type of the thrown object ("std::runtime_error").
std::string failure_kind(const std::exception_ptr& exc);

// The failure's own message: what() for standard exceptions, empty for anything else.
std::string failure_message(const std::exception_ptr& exc);

// Where a failure arose, for the error log: one line per call from the outermost one to the point
// where it was thrown, then "kind: message". Ends with a line end. Never throws.
// The throw site is known for the program's recent exceptions, thrown on any of its threads (recorded at
// every throw); for others the stack of the caller stands in for it.
std::string failure_trace(const std::exception_ptr& exc);

}  // namespace brenvik
