// Stands in for Brenvik.exe on a machine where the PDF library cannot be made ready: the program's own
// start-up step, with an allocator that has no memory to give, then the program's own report of it.
#include "program/pdf_library.h"
#include "support/no_memory.h"

int main() {
    const std::string problem = brenvik::pdf_library_problem(&brenvik::testutil::NO_MEMORY);
    return problem.empty() ? 0 : brenvik::report_pdf_library_problem(problem);
}
