// ZIP extraction from archive bytes: every input ends in a complete extraction or a JobFailure (or
// a file-system refusal of a name), and nothing is written outside the extraction folder.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "merge/job_failure.h"
#include "merge/zip_extract.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brenvik::fuzz::check;
    const fs::path run = brenvik::fuzz::fresh_folder("zip");
    const fs::path zip = run / "in.zip";
    const fs::path out = run / "out";
    fs::create_directory(out);
    brenvik::fuzz::write_bytes(zip, data, size);
    // Small limits: one input writes a few MB at most.
    const brenvik::UnpackLimits limits{1000, 8 << 20, 100, 1 << 20};
    try {
        brenvik::extract_zip(zip, out, limits);
    } catch (const brenvik::JobFailure& failure) {
        check(!failure.original().empty(), "a failure without the reader's message");
    } catch (const fs::filesystem_error&) {
        // A name longer than the file system takes.
    }
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(run)) beside.insert(entry.path().filename().string());
    check(beside == std::set<std::string>{"in.zip", "out"}, "something was written beside the folder");
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        check(!entry.is_symlink(), "a link in the extraction folder");
    }
    return 0;
}
