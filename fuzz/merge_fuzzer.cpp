// The merge of PDF bytes in layouts 1 and 4, by the plain rule and trimmed to what prints with cut guides:
// every input ends in an output file or a failure of the PDF library (or of the waybill checks).
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "merge/job_failure.h"
#include "merge/merger.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path run = brenvik::fuzz::fresh_folder("merge");
    const fs::path pdf = run / "waybill.pdf";
    brenvik::fuzz::write_bytes(pdf, data, size);
    for (const bool trim : {false, true}) {
        const brenvik::SheetOptions options{trim, trim};
        for (int nup : {1, 4}) {
            try {
                brenvik::merge_selected({pdf}, run / ("out" + std::to_string(nup) + ".pdf"), nup, {}, nullptr,
                                        options);
            } catch (const brenvik::PdfError&) {
            } catch (const brenvik::JobFailure&) {
            }
        }
    }
    return 0;
}
