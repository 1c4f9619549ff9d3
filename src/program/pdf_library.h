#pragma once
// Making the PDF library ready before anything else of a start, and telling when it cannot be.

#include <mupdf/fitz.h>

#include <string>
#include <string_view>

namespace brenvik {

inline constexpr std::string_view STARTUP_FAILED_TITLE = "Не удалось запустить программу";

// Empty when the PDF library can be started with `alloc` (the library's default allocator when null);
// otherwise the one "ERROR: ..." line that names the library and the cause.
std::string pdf_library_problem(const fz_alloc_context* alloc = nullptr);

// Tells that the PDF library could not be made ready: the `problem` line on standard output, as ever,
// then, since a Windows program has no console, in the error log and in a message box of the system's
// own, in the seller's language. Returns the exit status, EXIT_NO_PDF_LIBRARY.
int report_pdf_library_problem(const std::string& problem);

}  // namespace brenvik
