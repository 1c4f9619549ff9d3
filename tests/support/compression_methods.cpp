#include "support/compression_methods.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <optional>
#include <string>
#include <vector>

#include "merge/job_failure.h"
#include "merge/zip_extract.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;

namespace brenvik::testutil {

namespace {

// What bzip2 -9 makes of BZIP2_TEXT; written by Python's bz2 module, so that no writer of the build
// under test is trusted to make it.
const std::string BZIP2_TEXT = [] {
    std::string text;
    for (int i = 0; i < 4; ++i) text += "bzip2 waybill: method 12\n";
    return text;
}();
const std::string BZIP2_DATA(
    "\x42\x5A\x68\x39\x31\x41\x59\x26\x53\x59\xAF\xCD\xED\x3B\x00\x00\x15\xD9\x80\x00\x10\x40\x00\x30\x10\x36"
    "\x66\xC4\xB0\x20\x00\x50\xA6\x4C\x4C\x83\x23\x02\xAA\x8C\x9A\x68\x31\x33\x52\x65\x4A\x12\x38\x28\x60\xB1"
    "\x93\x47\x66\x4C\x9A\x30\x41\xD1\x05\x88\x24\x41\x32\x0A\x9F\x8B\xB9\x22\x9C\x28\x48\x57\xE6\xF6\x9D"
    "\x80",
    78);
constexpr std::uint32_t BZIP2_CRC = 0x41B76E9Du;

struct MethodCase {
    std::string title;
    RawZipEntry member;
    std::optional<std::string> content;  // nothing: refused as member_unsupported
};

RawZipEntry declared(RawZipEntry entry, std::uint32_t size) {
    entry.unpacked_size = size;
    return entry;
}

}  // namespace

void check_compression_methods(const fs::path& folder) {
    const std::string text = "stored waybill";
    const std::vector<MethodCase> cases = {
        {"stored", {"stored.pdf", text, 0, ZIP_CM_STORE}, text},
        {"deflate",
         declared({"deflated.pdf", deflate_raw(text), 0, ZIP_CM_DEFLATE, crc_of(text)},
                  static_cast<std::uint32_t>(text.size())),
         text},
        {"bzip2",
         declared({"Накладная bzip2.pdf", BZIP2_DATA, 0x0800, ZIP_CM_BZIP2, BZIP2_CRC},
                  static_cast<std::uint32_t>(BZIP2_TEXT.size())),
         BZIP2_TEXT},
        {"LZMA", declared({"lzma.pdf", "\x09\x14\x05\x00]\x00\x00\x80\x00", 0, ZIP_CM_LZMA}, 10), {}},
        {"xz",
         declared({"xz.pdf",
                   "\xFD"
                   "7zXZ\x00\x00",
                   0, ZIP_CM_XZ},
                  10),
         {}},
        {"zstd", declared({"zstd.pdf", "\x28\xB5\x2F\xFD", 0, 93}, 10), {}},
    };
    fs::create_directories(folder);
    const fs::path zip = folder / "methods.zip";
    const fs::path dest = folder / "out";
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(dest);
        fs::create_directory(dest);
        make_raw_zip(zip, {{"first.pdf", "first"}, c.member});
        if (c.content) {
            const ArchiveContents contents = extract_zip(zip, dest);
            ASSERT_EQ(contents.pdfs.size(), 2u);
            EXPECT_EQ(contents.pdfs[1].name, c.member.name_bytes);
            EXPECT_EQ(read_file(contents.pdfs[1].file), *c.content);
            continue;
        }
        try {
            extract_zip(zip, dest);
            ADD_FAILURE() << "no failure";
        } catch (const JobFailure& e) {
            EXPECT_EQ(e.kind(), FailureKind::member_unsupported);
            EXPECT_THAT(e.files(), ::testing::ElementsAre(c.member.name_bytes));
        }
    }
}

}  // namespace brenvik::testutil
