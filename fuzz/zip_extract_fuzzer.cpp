// ZIP extraction from archive bytes: every input ends in a complete extraction or a JobFailure, and
// nothing is written but one file for each PDF member, in the extraction folder, under a name of the
// program's own; each member's name stays inside the folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "merge/job_failure.h"
#include "merge/zip_extract.h"

namespace fs = std::filesystem;

namespace {

// Every part between the slashes is a name: none empty, "." or "..".
bool stays_inside(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brenvik::fuzz::check;
    const fs::path run = brenvik::fuzz::fresh_folder("zip");
    const fs::path zip = run / "in.zip";
    const fs::path out = run / "out";
    fs::create_directory(out);
    brenvik::fuzz::write_bytes(zip, data, size);
    // Small limits: one input writes a few MB at most.
    const brenvik::UnpackLimits limits{1000, 8 << 20, 100, 1 << 20};
    brenvik::ArchiveContents contents;
    try {
        contents = brenvik::extract_zip(zip, out, limits);
    } catch (const brenvik::JobFailure& failure) {
        check(!failure.original().empty(), "a failure without the reader's message");
    }
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(run)) beside.insert(entry.path().filename().string());
    check(beside == std::set<std::string>{"in.zip", "out"}, "something was written beside the folder");
    std::set<fs::path> written;
    for (const auto& entry : fs::directory_iterator(out)) {
        check(entry.is_regular_file() && !entry.is_symlink(), "something other than a file was written");
        written.insert(entry.path());
    }
    std::set<fs::path> listed;
    for (const brenvik::PdfMember& pdf : contents.pdfs) {
        listed.insert(pdf.file);
        check(brenvik::is_pdf_name(brenvik::member_file_name(pdf.name)), "a member taken that is no PDF");
        check(stays_inside(pdf.name), "a name that leaves the folder");
    }
    // After a failure some files may be written and not yet listed.
    check(contents.pdfs.size() == listed.size(), "two members share a file");
    check(contents.pdfs.empty() || listed == written, "written files that are not listed");
    return 0;
}
